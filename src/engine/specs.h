#ifndef SPECS_H
#define SPECS_H

// Replaces the factor specifications by those the tokens of the token
// document show: one per column, the factors in order of appearance.
void ScanTokensForSpecs();

// True when every factor specification is valid; otherwise reports the first
// invalid group. Either way the factor specification dialog shows the group
// examined last.
bool ValidateFactorSpecs();

// Writes the factor specifications as a table into the results document.
void ListFactorSpecs();

#endif
