#ifndef TOKENCHECK_H
#define TOKENCHECK_H

#include <QString>

// Checks every token of the token document against the factor
// specifications, fills blanks and defaults, and writes the completed tokens
// back. Stops at the first bad character with a warning and selects it.
// Callers keep the result in gTokensChecked.
bool CheckTokenFile();

// Checks one token line in place: 0 when good, else the first bad column
// (1-based, also the bad character's position in the line). modified is set
// when the line changed and never cleared.
int CheckToken(QString& line, bool& modified);

// Asks for the fill character that replaces a blank in a token column.
void AskFillCharacter();

// The possible values of the dependent variable: its column's legal factors,
// then the values of its rules (NIL and "/" left out), each once.
QString ApplicationValueCandidates();

// Lets the user choose the application values among the candidates of the
// parsed conditions. False when the caller must stop: too few candidates, or
// the user closed the dialog without choosing.
bool ChooseApplicationValues();

#endif
