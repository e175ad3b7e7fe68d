#ifndef CROSSTAB_H
#define CROSSTAB_H

#include "engine/cells.h"

#include <QChar>
#include <QSize>
#include <QString>
#include <vector>

class QPainter;

// Labels the totals of a cross-tabulation.
extern const QChar gSigma;

// Token counts of a cross-tabulation: row 0 the totals over all application
// values, row k the k-th value; column 0 the totals over the horizontal
// group's factors, column c its c-th factor. It has a column for every factor
// of the horizontal group, however many there are.
class CrossTabTable
{
public:
    explicit CrossTabTable(int factorColumns = 0);

    int columns() const { return mColumns; }
    // Makes room for factorColumns factors and sets every count to zero.
    void reset(int factorColumns);

    int& at(int row, int column) { return mCounts[size_t(row) * mColumns + column]; }
    int at(int row, int column) const { return mCounts[size_t(row) * mColumns + column]; }

private:
    int mColumns = 1;
    std::vector<int> mCounts;
};

// The command: asks for the two groups and the form of the output, then
// writes the text report into the results document or draws the picture.
void CrossTabulate();

// The group with the given number among the groups in memory, or null.
Group* GroupByNumber(int number);

// Counts the cells whose vertical factor (at group v) is vGroup's i-th
// factor (1-based) by the horizontal group h's factors.
void CountCrossTabFactor(int h, int v, CrossTabTable& table, const Group* hGroup,
                         const Group* vGroup, int i);
// Counts every cell with a factor in both groups.
void CountCrossTabAll(int h, int v, CrossTabTable& table, const Group* hGroup,
                      const Group* vGroup);

// A count's rounded percentage of its column total in four characters, or
// "  --" when that total is 0.
QString CrossTabPercentText(const CrossTabTable& table, int row, int column);
// The same without padding, as the picture shows it.
QString CrossTabPercent(const CrossTabTable& table, int row, int column);

// The text report of groups h (horizontally) and v (vertically), appended to
// the results document in one piece. False (after a message) when a group is
// not in memory.
bool WriteCrossTabulation(int h, int v, CrossTabTable& table);
void WriteCrossTabBlock(QChar label, bool totals, const Group* hGroup, const CrossTabTable& table);

// The picture size for the groups' factor counts, the number of application
// values and the trailer lines, at scale s; cw and lh are the character width
// and the line height of the scaled font.
QSize CrossTabPictureSize(int nH, int nV, int trailerLines, int cw, int lh, int scale);

// The size of the pixmap that holds a picture of the given size at
// fullScale when it is drawn at the smaller scale instead.
QSize CrossTabPixmapSize(const QSize& size, int fullScale, int scale);
// The scale, from fullScale down to 1, at which a picture of the given size
// at fullScale is drawn: the largest whose pixmap stays within the memory
// bound and the side limit; 0 when not even scale 1 fits.
int CrossTabDrawingScale(const QSize& size, int fullScale);

// Draws the cross-tabulation into a new picture document, scale times the
// size at which it is shown; a picture too large for that is drawn at the
// largest smaller scale that fits, coarser but shown at the same size. False
// (after a message) when a group is not in memory or the picture is too large
// to draw even at the size it is shown.
bool DrawCrossTabulation(int h, int v, CrossTabTable& table, int scale);

#endif
