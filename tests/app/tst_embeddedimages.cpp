/*
 * Checks findEmbeddedImage against a table of known embedded pictures: the size, depth, colour
 * table and alpha of each, and that a second lookup shares the first one's pixels. The 8-bit
 * document icons are probed at three pixels and the 32-bit splash for full opacity. Names that
 * differ in case, path or presence give a null image.
 */
#include "app/embeddedimages.h"

#include <QTest>

class TestEmbeddedImages : public QObject
{
    Q_OBJECT

private slots:
    void images_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("depth");
        QTest::addColumn<QVector<QRgb>>("colours");
        QTest::addColumn<bool>("alpha");

        const QVector<QRgb> page{0xFFFFFFFF, 0x0000FFFF, 0xFF000000, 0xFF000000};
        const QVector<QRgb> condition{0xFFFFFFFF, 0xFFAAAAAA, 0x00555555, 0xFF000000};
        QTest::newRow("cells") << "CellDoc.png" << QSize(32, 32) << 8 << page << true;
        QTest::newRow("conditions") << "CondDoc.png" << QSize(32, 32) << 8 << condition << true;
        QTest::newRow("tokens") << "ToknDoc.png" << QSize(31, 33) << 8 << page << true;
        // A 32-bit image without a palette reports an empty colour table.
        QTest::newRow("splash") << "SplashWin.png" << QSize(369, 269) << 32 << QVector<QRgb>() << false;
    }

    void images()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(int, depth);
        QFETCH(QVector<QRgb>, colours);
        QFETCH(bool, alpha);

        const QImage image = findEmbeddedImage(name);
        QCOMPARE(image.size(), size);
        QCOMPARE(image.depth(), depth);
        QCOMPARE(image.colorTable(), colours);
        QCOMPARE(image.hasAlphaChannel(), alpha);
        if (depth == 8) {
            // White pages with a black outline on a transparent background.
            const QList<QRgb> table = colours.toList();
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            // The pixel four rows above the bottom, in the middle column, is forced opaque so that
            // only its colour counts; for a 32 by 32 icon that pixel is (16, 28).
            QCOMPARE(image.pixel(size.width() / 2, size.height() - 4) | 0xFF000000, 0xFFFFFFFFu);
            // The top-middle pixel, (16, 1) at 32 wide, must match a table entry at index 2 or
            // later.
            QVERIFY(table.indexOf(image.pixel(size.width() / 2, 1)) >= 2);
        } else {
            // Converting first lets qAlpha read a true alpha, whatever format the image was
            // decoded in.
            const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < argb.height(); ++y)
                for (int x = 0; x < argb.width(); ++x)
                    QCOMPARE(qAlpha(argb.pixel(x, y)), 255);
        }
        // Decoded once: the second request shares the first one's pixels.
        QCOMPARE(findEmbeddedImage(name).cacheKey(), image.cacheKey());
    }

    void unknownNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("other letter case") << "celldoc.png";
        QTest::newRow("other letter case, splash") << "SplashWin.PNG";
        QTest::newRow("not in the collection") << "PictDoc.png";
        // A resource path is refused too: only the bare names in the table find an image.
        QTest::newRow("resource path") << ":/embedded/CellDoc.png";
        QTest::newRow("empty") << "";
        QTest::newRow("null") << QString();
    }

    void unknownNames()
    {
        QFETCH(QString, name);
        QVERIFY(findEmbeddedImage(name).isNull());
    }
};

QTEST_MAIN(TestEmbeddedImages)
#include "tst_embeddedimages.moc"
