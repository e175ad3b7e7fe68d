#ifndef SCATTERGRAM_H
#define SCATTERGRAM_H

#include <QPixmap>
#include <QRect>

class QPainter;
class QString;
struct Cell;

// The picture's size and the square plot area inside it.
const int kScatterWidth = 290;
const int kScatterHeight = 380;

// Draws the observed proportion of every combined cell against its expected
// probability into a new picture document, and stores each cell's dot
// position in it (kOffPicture for a cell without tokens).
void DrawScattergram(Cell* head);

// Makes the picture document and draws everything but the dots; plot gets the
// plot area.
QPixmap DrawScattergramFrame(QRect* plot);

// A value in plot pixels to the dot's offset: 5 pixels past the exact point.
int ScatterPixels(double v);

// One dot per position, sized by the tokens of every cell that lands there.
void DrawScatterPoints(QPainter& painter, Cell* head);
void DrawScatterDot(QPainter& painter, int x, int y, int n);
void DrawVerticalText(QPainter& painter, int x, int y, const QString& text);

#endif
