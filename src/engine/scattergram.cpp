/*
 * Draws a scattergram of each cell's observed proportion, counts[0] over both counts, against its
 * expected probability. DrawScattergram first has DrawScattergramFrame create the picture document
 * and draw the border, icon, cell title, trailer and axes. It then stores each cell's dot position
 * in dotX and dotY, which DrawScatterPoints reads to merge cells that share a pixel. The finished
 * pixmap goes into the picture document.
 */
#include "engine/scattergram.h"

#include "app/pmapp.h"
#include "documents/pictdoc.h"
#include "documents/textdoc.h"
#include "engine/cellfiles.h"
#include "engine/cells.h"
#include "framework/velkwin.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>

#include <cmath>
#include <vector>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("Scattergram", text);
}

// The grey square frames the plot area. The black diagonal marks where the observed proportion
// equals the expected probability.
void DrawAxes(QPainter& p)
{
    p.setPen(QPen(QColor(0xa0, 0xa0, 0xa4), 0));
    p.drawRect(19, 109, 251, 251);
    p.setPen(QPen(Qt::black, 0));
    p.drawLine(20, 359, 269, 110);
    p.drawText(6, 115, QStringLiteral("1"));
    const QString probability = tr("Probability");
    // Centres the 11 letters of the label, 10 pixels apart, in the 249-pixel height of the plot.
    DrawVerticalText(p, 6, 110 + (249 - 10 * 11) / 2, probability);
    p.drawText(6, 373, QStringLiteral("0"));
    p.drawText(269, 373, QStringLiteral("1"));
    p.drawText(QRect(QPoint(20, 373), QPoint(269, 376)),
               Qt::TextSingleLine | Qt::TextDontClip | Qt::TextExpandTabs | Qt::AlignLeft
                   | Qt::AlignBottom,
               tr("Applications/Total"));
}

} // namespace

int ScatterPixels(double v)
{
    // Works out to int(v + 5), truncated: v = 124.5 gives 129.
    return int((v * 0.1 + 0.5) * 10);
}

void DrawScatterDot(QPainter& painter, int x, int y, int n)
{
    // A cell whose counts sum to zero or less still gets the smallest dot, 2 pixels square.
    if (n < 1)
        n = 1;
    // For example, n = 9 gives a side of 4, filling x-2 to x+1.
    const int side = int(std::rint(std::sqrt(double(n)))) + 1;
    painter.fillRect(x - side / 2, y - side / 2, side, side, Qt::black);
}

void DrawVerticalText(QPainter& painter, int x, int y, const QString& text)
{
    for (int i = 0; i < text.size(); ++i)
        painter.drawText(x, y + 10 * i, QString(text.at(i)));
}

void DrawScatterPoints(QPainter& painter, Cell* head)
{
    // Cells that land on one pixel make one dot sized by all their tokens; a
    // hash finds them without comparing every pair.
    QHash<quint64, int> slot;
    std::vector<QPoint> dots;
    std::vector<int> tokens;
    for (Cell* c = head; c; c = c->next) {
        if (c->dotX == kOffPicture || c->dotY == kOffPicture)
            continue;
        // Casting through quint32 keeps a negative y from spreading sign bits into the x half of
        // the key.
        const quint64 key = (quint64(quint32(c->dotX)) << 32) | quint32(c->dotY);
        const int n = c->counts[0] + c->counts[1];
        auto found = slot.constFind(key);
        if (found != slot.constEnd()) {
            tokens[*found] += n;
            continue;
        }
        // Remembers where this pixel's dot is stored, so later cells at the same pixel add their
        // tokens to it.
        slot.insert(key, int(dots.size()));
        dots.emplace_back(c->dotX, c->dotY);
        tokens.push_back(n);
    }
    for (size_t i = 0; i < dots.size(); ++i)
        DrawScatterDot(painter, dots[i].x(), dots[i].y(), tokens[i]);
}

QPixmap DrawScattergramFrame(QRect* plot)
{
    PictDoc::newPicture(tr("Scattergram"), kScatterWidth, kScatterHeight, true);
    QPixmap pixmap(kScatterWidth, kScatterHeight);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    if (PictDoc* doc = pictDoc())
        p.setFont(doc->window->font());
    p.setPen(QPen(Qt::black, 2));
    // A 2-pixel pen is centred on the outline: inset by one to keep both
    // pixels inside the picture.
    p.drawRect(QRectF(1, 1, kScatterWidth - 2, kScatterHeight - 2));
    p.setPen(QPen(Qt::black, 0));

    const QPixmap icon(runtimeImagePath(QStringLiteral("CellDoc.png")));
    if (!icon.isNull())
        p.drawPixmap(5, 5, icon);
    // Cells kept after their cell window closed have no title or trailer to show.
    if (gDoc[sell]) {
        p.drawText(50, 30, QLatin1Char('"') + gDoc[sell]->title() + QLatin1Char('"'));
        int y = 57;
        for (const QString& line : CellTrailerLines()) {
            p.drawText(22, y, line);
            y += 15;
        }
    }
    DrawAxes(p);
    p.end();
    *plot = QRect(QPoint(20, 110), QPoint(269, 359));
    return pixmap;
}

void DrawScattergram(Cell* head)
{
    QRect plot;
    QPixmap pixmap = DrawScattergramFrame(&plot);
    const int w = plot.right() - plot.left() + 1;
    for (Cell* c = head; c; c = c->next) {
        const double a = c->counts[0];
        const double n = a + c->counts[1];
        // A cell without tokens has no proportion. It is marked off the picture, so
        // DrawScatterPoints skips it.
        if (n <= 0) {
            c->dotX = kOffPicture;
            c->dotY = kOffPicture;
            continue;
        }
        // For example, a = 1 and n = 2 gives 125 plot pixels, then 130, so dotX is 150.
        c->dotX = plot.left() + ScatterPixels(w * a / n);
        // Screen y grows downward, so a higher expected probability places the dot further up from
        // the bottom edge at 359.
        c->dotY = plot.bottom() - ScatterPixels(w * c->expected);
    }
    QPainter p(&pixmap);
    DrawScatterPoints(p, head);
    p.end();
    if (PictDoc* doc = pictDoc())
        doc->setPixmap(pixmap);
    tilePictureAndResults();
}
