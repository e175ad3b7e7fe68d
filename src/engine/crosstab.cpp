#include "engine/crosstab.h"

#include "app/pmapp.h"
#include "dialogs/crosstabdlg.h"
#include "documents/docwriter.h"
#include "documents/pictdoc.h"
#include "engine/cellfiles.h"
#include "framework/textutil.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

#include <cmath>

const QChar gSigma(0x2211);

namespace {

const QChar kNotApplicable = QLatin1Char('/');
const QColor kGray(0xa0, 0xa0, 0xa4);
// Larger pictures cannot be drawn reliably (nor shown or saved by most
// viewers).
const int kMaxPictureSide = 32767;
// The most memory the picture's pixmap may take. Two groups of a hundred
// factors each would take gigabytes at the full scale; such a picture is
// drawn coarser instead (CrossTabDrawingScale).
const qint64 kMaxPictureBytes = qint64(512) * 1024 * 1024;
// A pixmap pixel takes at most four bytes (32-bit colour).
const qint64 kBytesPerPixel = 4;

QString tr(const char* text)
{
    return QCoreApplication::translate("CrossTab", text);
}

// The 1-based column of the cell's factor at group h, or 0 when the cell has
// no factor of hGroup there ("/" or a character that is none of its factors).
int factorColumn(const Cell* cell, int h, const Group* hGroup)
{
    const QChar ch = charAt(cell->code, h - 1);
    if (ch == kNotApplicable || ch.isNull())
        return 0;
    const int c = hGroup->factors.indexOf(ch) + 1;
    return c <= hGroup->factorCount ? c : 0;
}

// Counts the cells in column order; vertical == 0 takes every vertical factor.
void countCells(int h, int v, CrossTabTable& table, const Group* hGroup, const Group* vGroup,
                int vertical)
{
    table.reset(hGroup->factorCount);
    for (const Cell* cell = gCells; cell; cell = cell->next) {
        const int row = factorColumn(cell, v, vGroup);
        if (row == 0 || (vertical != 0 && row != vertical))
            continue;
        const int c = factorColumn(cell, h, hGroup);
        if (c == 0)
            continue;
        for (int k = 1; k <= gAppValueCount; ++k) {
            const int n = cell->counts[k - 1];
            table.at(k, c) += n;
            table.at(0, c) += n;
            table.at(k, 0) += n;
            table.at(0, 0) += n;
        }
    }
}

bool groupsPresent(int h, int v, Group** hGroup, Group** vGroup)
{
    *hGroup = GroupByNumber(h);
    *vGroup = GroupByNumber(v);
    if (*hGroup && *vGroup)
        return true;
    showMessage(tr("Group #%1 is not among the groups in memory.").arg(*hGroup ? v : h));
    return false;
}

QString cellFileTitle()
{
    // Cells can outlive their cell window when it is closed directly: then
    // there is no title to name and no trailer to copy.
    return gDoc[sell] ? gDoc[sell]->title() : QString();
}

QString valueLabel(int k)
{
    const QChar value = charAt(gAppValues, k - 1);
    return value == QLatin1Char(' ') ? QStringLiteral("-") : QString(value);
}

// ---- The picture ----

struct Canvas
{
    QPainter& painter;
    int cw;     // width of "0"
    int lh;     // line height
    int width;  // of the whole pixmap
    int scale;
};

void drawRightAligned(const QString& text, QPainter& painter, int x, int y)
{
    painter.drawText(x - painter.fontMetrics().horizontalAdvance(text), y, text);
}

void drawCountAndPercent(int row, int column, const CrossTabTable& table, const Canvas& canvas,
                         int& x, int y)
{
    x += 6 * canvas.cw;
    drawRightAligned(QString::number(table.at(row, column)), canvas.painter, x, y);
    x += 4 * canvas.cw;
    drawRightAligned(CrossTabPercent(table, row, column), canvas.painter, x, y);
}

void drawBlock(QChar label, bool totals, const Group* hGroup, const CrossTabTable& table,
               const Canvas& canvas, int& y)
{
    QPainter& p = canvas.painter;
    const int cw = canvas.cw;
    const int lh = canvas.lh;
    const int nH = hGroup->factorCount;
    // The totals block is set off by a black line, the others by gray ones.
    p.setPen(QPen(totals ? QColor(Qt::black) : kGray, 0));
    p.drawLine(cw, y + lh / 2, canvas.width - 2 * canvas.scale, y + lh / 2);
    p.setPen(QPen(Qt::black, 0));
    y += 2 * lh;
    for (int k = 1; k <= gAppValueCount; ++k) {
        if (k == 1)
            p.drawText(cw, y, QString(label));
        p.drawText(3 * cw, y, valueLabel(k));
        int x = 4 * cw;
        for (int c = 1; c <= nH; ++c)
            drawCountAndPercent(k, c, table, canvas, x, y);
        drawCountAndPercent(k, 0, table, canvas, x, y);
        y += lh;
    }
    p.drawText(cw, y, QString(gSigma));
    int x = 10 * cw;
    for (int c = 1; c <= nH; ++c) {
        drawRightAligned(QString::number(table.at(0, c)), p, x, y);
        x += 10 * cw;
    }
    drawRightAligned(QString::number(table.at(0, 0)), p, x, y);
}

QFont pictureFont(int scale)
{
    QFont font = QApplication::font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else
        font.setPixelSize(font.pixelSize() * scale);
    return font;
}

} // namespace

CrossTabTable::CrossTabTable(int factorColumns)
{
    reset(factorColumns);
}

void CrossTabTable::reset(int factorColumns)
{
    mColumns = qMax(0, factorColumns) + 1;
    mCounts.assign(size_t(kMaxAppValues + 1) * mColumns, 0);
}

Group* GroupByNumber(int number)
{
    for (Group* g = gGroups; g; g = g->next) {
        if (g->number == number)
            return g;
    }
    return nullptr;
}

void CountCrossTabFactor(int h, int v, CrossTabTable& table, const Group* hGroup,
                         const Group* vGroup, int i)
{
    countCells(h, v, table, hGroup, vGroup, i);
}

void CountCrossTabAll(int h, int v, CrossTabTable& table, const Group* hGroup, const Group* vGroup)
{
    countCells(h, v, table, hGroup, vGroup, 0);
}

QString CrossTabPercent(const CrossTabTable& table, int row, int column)
{
    const int total = table.at(0, column);
    if (total == 0)
        return QStringLiteral("--");
    // Halves go to the even neighbour (12.5 gives 12), as the C library rounds.
    return QString::number(int(std::nearbyint(100.0 * table.at(row, column) / total)));
}

QString CrossTabPercentText(const CrossTabTable& table, int row, int column)
{
    return CrossTabPercent(table, row, column).rightJustified(4, QLatin1Char(' '));
}

void WriteCrossTabBlock(QChar label, bool totals, const Group* hGroup, const CrossTabTable& table)
{
    const int nH = hGroup->factorCount;
    QString text = QStringLiteral("   ");
    const QString rule = totals ? QStringLiteral("+---------") : QStringLiteral("+ - - - - ");
    for (int c = 0; c <= nH; ++c)
        text += rule;
    text += QLatin1Char('\n');
    for (int k = 1; k <= gAppValueCount; ++k) {
        if (k == 1)
            text += QString(label) + QLatin1Char(' ') + charAt(gAppValues, 0);
        else
            text += QStringLiteral("  ") + valueLabel(k);
        for (int c = 1; c <= nH; ++c)
            text += QLatin1Char(':') + NumberField(table.at(k, c), 5) + CrossTabPercentText(table, k, c);
        text += QLatin1Char('|') + NumberField(table.at(k, 0), 5) + CrossTabPercentText(table, k, 0)
                + QLatin1Char('\n');
    }
    text += QStringLiteral("  ") + gSigma;
    for (int c = 1; c <= nH; ++c)
        text += QLatin1Char(':') + NumberField(table.at(0, c), 5) + QStringLiteral("    ");
    text += QLatin1Char('|') + NumberField(table.at(0, 0), 5) + QLatin1Char('\n');
    DocWriter out(rslt);
    out.write(text);
}

bool WriteCrossTabulation(int h, int v, CrossTabTable& table)
{
    Group* hGroup = nullptr;
    Group* vGroup = nullptr;
    if (!groupsPresent(h, v, &hGroup, &vGroup))
        return false;
    DocWriter out(rslt);
    out.writeHeader(QStringLiteral("CROSS TABULATION"));
    out.write(QString(gHeaderChar) + QStringLiteral("  Cell file:  ") + cellFileTitle()
              + QLatin1Char('\n'));
    for (const QString& line : CellTrailerLines())
        out.writeLine(line);

    QString heading = QStringLiteral("\nGroup #%1 -- horizontally.\nGroup #%2 -- vertically.\n\n   ")
                          .arg(QString::number(h), QString::number(v));
    for (int c = 1; c <= hGroup->factorCount; ++c)
        heading += QStringLiteral("     ") + charAt(hGroup->factors, c - 1) + QStringLiteral("   %");
    heading += QStringLiteral("     ") + gSigma + QStringLiteral("   %\n");
    out.write(heading);

    for (int i = 1; i <= vGroup->factorCount; ++i) {
        CountCrossTabFactor(h, v, table, hGroup, vGroup, i);
        WriteCrossTabBlock(charAt(vGroup->factors, i - 1), false, hGroup, table);
    }
    CountCrossTabAll(h, v, table, hGroup, vGroup);
    WriteCrossTabBlock(gSigma, true, hGroup, table);
    out.write(QStringLiteral("\n"));
    return true;
}

QSize CrossTabPixmapSize(const QSize& size, int fullScale, int scale)
{
    return QSize(int(qint64(size.width()) * scale / fullScale),
                 int(qint64(size.height()) * scale / fullScale));
}

int CrossTabDrawingScale(const QSize& size, int fullScale)
{
    for (int scale = fullScale; scale >= 1; --scale) {
        const QSize pixmap = CrossTabPixmapSize(size, fullScale, scale);
        if (pixmap.width() <= kMaxPictureSide && pixmap.height() <= kMaxPictureSide
            && qint64(pixmap.width()) * pixmap.height() * kBytesPerPixel <= kMaxPictureBytes)
            return scale;
    }
    return 0;
}

QSize CrossTabPictureSize(int nH, int nV, int trailerLines, int cw, int lh, int scale)
{
    const qint64 width = qint64(10 * qint64(nH) + 15) * cw;
    // Room for the three trailer lines that cell files carry; a longer
    // trailer makes the picture taller by its extra lines.
    const qint64 extra = qMax(0, trailerLines - 3);
    const qint64 height = ((gAppValueCount + 2) * (qint64(nV) + 1) + 8 + extra) * lh + 40 * scale
                          + lh / 2;
    return QSize(int(qMin<qint64>(width, INT_MAX)), int(qMin<qint64>(height, INT_MAX)));
}

bool DrawCrossTabulation(int h, int v, CrossTabTable& table, int scale)
{
    Group* hGroup = nullptr;
    Group* vGroup = nullptr;
    if (!groupsPresent(h, v, &hGroup, &vGroup))
        return false;
    const int s = scale;
    const int nH = hGroup->factorCount;
    const int nV = vGroup->factorCount;
    const QFont font = pictureFont(s);
    // Metrics of the kind of device that draws, not of the screen.
    const QPixmap probe(1, 1);
    const QFontMetrics metrics(font, &probe);
    const int cw = metrics.horizontalAdvance(QLatin1Char('0'));
    const int lh = metrics.ascent() + metrics.descent() + 1;
    const QStringList trailer = CellTrailerLines();
    const QSize size = CrossTabPictureSize(nH, nV, int(trailer.size()), cw, lh, s);
    const int W = size.width();
    const int H = size.height();

    // The pixmap is made only once its size is known to fit.
    const int drawingScale = CrossTabDrawingScale(size, s);
    const QSize pixmapSize = CrossTabPixmapSize(size, s, qMax(1, drawingScale));
    QPixmap pixmap;
    if (drawingScale > 0)
        pixmap = QPixmap(pixmapSize);
    if (pixmap.isNull()) {
        showMessage(tr("The cross tabulation is too large to draw as a picture (%1 by %2 pixels).")
                        .arg(QString::number(pixmapSize.width()), QString::number(pixmapSize.height())));
        return false;
    }

    // Shown at the same size whatever the scale it is drawn at.
    PictDoc::newPicture(tr("Cross Tabulation"), W / s, H / s, false);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    // A picture too large to draw at the full scale keeps its layout and is
    // drawn coarser: everything below stays in the coordinates of that scale.
    if (drawingScale < s)
        p.scale(double(drawingScale) / s, double(drawingScale) / s);
    p.setFont(font);
    p.setPen(QPen(Qt::black, 2 * s));
    // The frame's pen is centred on its outline: inset by half of it so that
    // the whole width shows inside the picture.
    p.drawRect(QRectF(s, s, W - 2 * s, H - 2 * s));
    p.setPen(QPen(Qt::black, 0));

    const QPixmap icon(runtimeImagePath(QStringLiteral("CellDoc.png")));
    if (!icon.isNull())
        p.drawPixmap(QRect(5 * s, 5 * s, icon.width() * s, icon.height() * s), icon);
    if (gDoc[sell])
        p.drawText(50 * s, 30 * s, QLatin1Char('"') + cellFileTitle() + QLatin1Char('"'));

    int y = 40 * s + lh;
    for (const QString& line : trailer) {
        p.drawText(cw, y, line);
        y += lh;
    }
    y += lh;
    p.drawText(cw, y, tr("Group #%1 -- horizontally.").arg(h));
    y += lh;
    p.drawText(cw, y, tr("Group #%1 -- vertically.").arg(v));

    y += lh;
    int x = 4 * cw + cw / 2;
    p.setPen(QPen(kGray, 0));
    for (int c = 1; c <= nH; ++c) {
        p.drawLine(x, y, x, H - 2 * s);
        x += 10 * cw;
    }
    p.setPen(QPen(Qt::black, 0));
    p.drawLine(x, y, x, H - 2 * s);

    y += lh;
    x = 9 * cw;
    for (int c = 1; c <= nH; ++c) {
        p.drawText(x, y, QString(charAt(hGroup->factors, c - 1)));
        x += 4 * cw;
        p.drawText(x, y, QStringLiteral("%"));
        x += 6 * cw;
    }
    p.drawText(x, y, QString(gSigma));
    x += 4 * cw;
    p.drawText(x, y, QStringLiteral("%"));

    const Canvas canvas{p, cw, lh, W, s};
    for (int i = 1; i <= nV; ++i) {
        CountCrossTabFactor(h, v, table, hGroup, vGroup, i);
        drawBlock(charAt(vGroup->factors, i - 1), false, hGroup, table, canvas, y);
    }
    CountCrossTabAll(h, v, table, hGroup, vGroup);
    drawBlock(gSigma, true, hGroup, table, canvas, y);
    p.end();

    if (PictDoc* doc = pictDoc())
        doc->setPixmap(pixmap);
    return true;
}

void CrossTabulate()
{
    int h = 0;
    int v = 0;
    bool wantPicture = false;
    CrossTabDlg dialog;
    if (dialog.exec(&h, &v, &wantPicture) != QDialog::Accepted)
        return;
    // An open request while the dialog ran can have replaced the cells.
    if (!CellsPresent())
        return;
    CrossTabTable table;
    if (wantPicture)
        DrawCrossTabulation(h, v, table, 4);
    else
        WriteCrossTabulation(h, v, table);
}
