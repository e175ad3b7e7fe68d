#include "app/embeddedimages.h"

#include <QHash>

namespace {

// The kind each image must have, whatever the file's encoding.
struct EmbeddedImage
{
    const char* name;
    int width;
    int height;
    int depth;      // 8: indexed colours, 32: one RGB value per pixel
    int colourCount;
    bool alpha;
};

const EmbeddedImage kImages[] = {
    {"CellDoc.png", 32, 32, 8, 4, true},
    {"CondDoc.png", 32, 32, 8, 4, true},
    {"ToknDoc.png", 31, 33, 8, 4, true},
    {"SplashWin.png", 369, 269, 32, 0, false},
};

const EmbeddedImage* recordFor(const QString& name)
{
    for (const EmbeddedImage& image : kImages) {
        if (name == QLatin1String(image.name))
            return &image;
    }
    return nullptr;
}

QImage decode(const EmbeddedImage& record)
{
    QImage image(QStringLiteral(":/embedded/") + QLatin1String(record.name));
    if (image.isNull())
        return image;
    if (record.depth == 8)
        image = image.convertToFormat(QImage::Format_Indexed8);
    else
        image = image.convertToFormat(record.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return image;
}

} // namespace

// The resources live in a static library: nothing would pull them into a
// program unless something names them.
static void initEmbeddedResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(embedded);
        return true;
    }();
    Q_UNUSED(done);
}

QImage findEmbeddedImage(const QString& name)
{
    const EmbeddedImage* record = recordFor(name);
    if (!record)
        return QImage();
    static QHash<QString, QImage> decoded;
    auto found = decoded.constFind(name);
    if (found != decoded.constEnd())
        return *found;
    initEmbeddedResources();
    const QImage image = decode(*record);
    if (!image.isNull())
        decoded.insert(name, image);
    return image;
}
