#ifndef PLACEMENT_H
#define PLACEMENT_H

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QFont;
class QWidget;

// Windows are placed by their frames: the rectangle with the border and the
// title bar that the window manager adds. A window's frame is known only once
// the window manager has framed it, some time after it is first shown; until
// then the margins of another framed window of ours stand in for its own.

// The content rectangle of a window whose frame is frame.
QRect contentForFrame(const QRect& frame, const QMargins& margins);

// Where a window with a frame of frameSize goes below the frame above: its
// top-left corner on the left and bottom coordinates of above, moved only as
// far as needed to keep the whole frame inside the area.
QPoint placeBelow(const QRect& above, const QSize& frameSize, const QRect& area);

// The margins of a window's frame; zero while it is not framed.
QMargins frameMarginsOf(const QWidget* window);

// The frame margins of a framed window of ours, or zero when none is framed.
QMargins knownFrameMargins();

// A window's frame rectangle: its own once it is framed, else its position
// (where the frame will go) and its size grown by the known margins.
QRect frameRect(const QWidget* window);

// Places a top-level window so that its frame is frame, and once more when
// the window manager has framed it, should its margins differ from the guess.
void placeFrame(QWidget* window, const QRect& frame);

// The same for the frame's top-left corner alone; the window keeps its size.
void placeFrameAt(QWidget* window, const QPoint& topLeft);

// The width a window needs to show its caption whole in its title bar, in
// the given font, with room for the title bar's buttons.
int captionWidth(const QString& caption, const QFont& font);

// Widens a dialog, when shown, to at least the width its caption needs; its
// own width stays the minimum.
void fitCaption(QWidget* dialog);

// The screen area that windows are placed in: the primary screen less its
// panels.
QRect availableArea();

#endif
