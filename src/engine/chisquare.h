#ifndef CHISQUARE_H
#define CHISQUARE_H

const int kChiLevelCount = 15;
const int kChiRowCount = 10;

// The significance levels that index the table, 1.0 down to 0.001.
extern double gChiLevels[kChiLevelCount];
// Chi-square critical values [level][degrees of freedom - 1], and the normal
// deviates in the last row.
extern double gChiTable[kChiLevelCount][kChiRowCount];

// Fills both tables; called once at start-up.
void InitChiTable();

// The probability that a chi-square variable with df degrees of freedom is at
// least chi: read from the table for 1 to 9 degrees, approximated through the
// normal distribution for more.
double ChiSquareSignificance(double chi, int df);

#endif
