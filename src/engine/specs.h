#ifndef SPECS_H
#define SPECS_H

#include <QString>

// Replaces the factor specifications by those the tokens of the token
// document show: one per column, the factors in order of appearance.
void ScanTokensForSpecs();

// True when every factor specification is valid; otherwise reports the first
// invalid group. Either way the factor specification dialog shows the group
// examined last.
bool ValidateFactorSpecs();

// Writes the factor specifications as a table into the results document.
void ListFactorSpecs();

// Why a group's default factor or legal factors hold a character that cannot
// be a factor (one outside the Basic Multilingual Plane, or half of one), or
// a null string. Stored as one QChar per factor, it would become two halves
// that no file can hold. A file's line may hold it across the default and
// the legal factors: afterDefault is what followed the default there, so
// that the character is named whole.
QString NonFactorFailure(const QString& defaultFactor, const QString& legalFactors,
                         const QString& afterDefault);

#endif
