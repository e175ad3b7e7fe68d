#ifndef PICTDOC_H
#define PICTDOC_H

#include "framework/velkdoc.h"

class PictWin;
class QPixmap;

// The one picture document: the scattergram of the last one-level analysis
// or a cross-tabulation picture, shown in a PictWin and saved as PNG. The
// picture itself is the pixmap of the window's label.
class PictDoc : public VelkDoc
{
    Q_OBJECT

public:
    PictDoc();
    ~PictDoc() override;

    PictWin* pictWin() const;

    // Shows the picture and marks the document modified.
    void setPixmap(const QPixmap& pixmap);
    // Writes the picture to the document's file as PNG; false (after a
    // message) when it could not be written.
    bool savePng();

    // Replaces the current picture document, without a save prompt, by an
    // empty one whose picture is width by height pixels. With tracking the
    // window reports the scattergram cells under the mouse.
    static void newPicture(const QString& title, int width, int height, bool tracking);
};

// The current picture document, or null.
PictDoc* pictDoc();

#endif
