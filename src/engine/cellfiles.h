#ifndef CELLFILES_H
#define CELLFILES_H

#include <QString>
#include <QStringList>

// A cell file: the application values, the groups with their factors, every
// cell as a counts line and a code line, the end line "  -1" and a dated
// trailer naming the token and condition files the cells came from.

// A group may hold at most this many factors, in memory and in a cell file.
const int kMaxFactors = 200;

// The value in decimal, right-aligned in at least width characters.
QString NumberField(int value, int width);

// The cell-file text of the cells in memory.
QString CellFileText();
// Appends it to the cell document.
void WriteCells();

// Replaces the cells in memory by those of the cell document. On failure the
// stages' partial results stay in memory; the caller clears them.
bool ParseCellDocument();

// The stages of ParseCellDocument; each reads from lines at pos and advances it.
bool ReadCellHeader(const QStringList& lines, int& pos);
bool ReadCellGroups(const QStringList& lines, int& pos);
bool ReadCellRecords(const QStringList& lines, int& pos);

// Line paragraph (0-based) of the cell document when it begins with the
// bullet, otherwise a null string.
QString CellTrailerLine(int paragraph);
// The trailer lines at the end of the cell document (none when it is short or
// has no trailer).
QStringList CellTrailerLines();

#endif
