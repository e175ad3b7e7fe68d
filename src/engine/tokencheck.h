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

// Refuses a token whose column holds a character outside the Basic
// Multilingual Plane (or half of one): the whole character is selected in the
// token window and a warning names it with its group, token and line. column
// is the position in the line, the "(" being 0; lineNumber counts from 1.
void ReportNonFactorInToken(const QString& line, int column, int tokenNumber, int lineNumber);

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
