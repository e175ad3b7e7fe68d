#ifndef EMBEDDEDIMAGES_H
#define EMBEDDEDIMAGES_H

#include <QImage>
#include <QString>

// The images compiled into the program: the document icons "CellDoc.png",
// "CondDoc.png" and "ToknDoc.png" (indexed, four colours with a transparent
// one) and the splash picture "SplashWin.png" (opaque). The name must match
// exactly, letter case included; any other name gives a null image. Each
// image is decoded on its first request and kept from then on.
//
// The program itself reads its splash and icon from image files; the
// collection is here for whatever looks an image up by name.
QImage findEmbeddedImage(const QString& name);

#endif
