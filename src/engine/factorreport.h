#ifndef FACTORREPORT_H
#define FACTORREPORT_H

// Writes the token counts and percentages of every factor of every group, per
// application value, to the results document; flags knock-outs and singleton
// groups (setting gKnockoutFound) and recomputes gTokenTotal.
void WriteFactorInfo();

// One line of length hyphens in the results document.
void WriteRuleLine(int length);

#endif
