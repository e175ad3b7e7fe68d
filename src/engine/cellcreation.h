#ifndef CELLCREATION_H
#define CELLCREATION_H

#include <QChar>
#include <QString>

struct Cell;

// Creates the cells in memory from the token and condition documents and
// writes the creation report and the cell file. The cell document must exist
// and be empty; no cells may be in memory.
void CreateCells();

// Recodes every token line of the token document and counts it into the
// cells. False when a token was refused (see RefuseNonFactorRecoded): the
// cells then hold only part of the tokens.
bool RecodeTokensIntoCells();

// Counts one recoded token (dependent value first, then one character per
// group) into gTotalsByValue, the groups' factors and the sorted cell list.
void Process1Token(QString recoded);

// Counts one token with the dependent value value into counts.
void CountDependent(int* counts, QChar value);

// A new unlinked cell of that code with one token of value counted.
Cell* NewCell(const QString& code, QChar value);

#endif
