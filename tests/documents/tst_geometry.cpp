/*
 * Checks the default window rectangle for each document kind inside an available area, and the
 * side-by-side tiling of the picture and results frames. All expectations use a 1280 by 1000 area
 * unless it is offset.
 */
#include "documents/textdoc.h"
#include "testmain.h"

#include <QTest>

class TestGeometry : public QObject
{
    Q_OBJECT

private slots:
    void defaultRectangles_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QRect>("expected");
        // Inclusive corners (0,0)-(1279,999): the quarters share their border column and row.
        QTest::newRow("tokens") << int(tokn) << QRect(0, 0, 640, 500);
        QTest::newRow("conditions") << int(cond) << QRect(639, 0, 641, 500);
        QTest::newRow("cells") << int(sell) << QRect(639, 499, 641, 501);
        // Results and picture share the same inset rectangle.
        QTest::newRow("results") << int(rslt) << QRect(30, 70, 1190, 850);
        QTest::newRow("picture") << int(pict) << QRect(30, 70, 1190, 850);
    }

    void defaultRectangles()
    {
        QFETCH(int, kind);
        QFETCH(QRect, expected);
        QCOMPARE(defaultGeometryIn(DocKind(kind), QRect(0, 0, 1280, 1000)), expected);
    }

    void offsetAreaKeepsItsOrigin()
    {
        // A task bar on the left moves every rectangle with the area.
        const QRect area(QPoint(100, 20), QPoint(1379, 1019));
        // Both rectangles move by the area's top-left (100,20) and keep their sizes.
        QCOMPARE(defaultGeometryIn(tokn, area), QRect(100, 20, 640, 500));
        QCOMPARE(defaultGeometryIn(rslt, area), QRect(130, 90, 1190, 850));
    }

    void pictureAndResultsSideBySide_data()
    {
        QTest::addColumn<QRect>("picture");
        QTest::addColumn<QRect>("results");
        QTest::addColumn<QRect>("expectedPicture");
        QTest::addColumn<QRect>("expectedResults");
        // A narrow picture moves to the origin and keeps its size. Results start on the picture's
        // last column, 0+294-1 = 293, and stretch to the right edge, 1280-293 = 987 wide, keeping
        // their y and height.
        QTest::newRow("narrow picture")
            << QRect(50, 60, 294, 430) << QRect(QPoint(30, 70), QPoint(1219, 919))
            << QRect(0, 0, 294, 430) << QRect(293, 70, 987, 850);
        // A wider picture is cut to the left half, 640 wide and the full 1000 high. Results move
        // to x 639 and keep their size.
        QTest::newRow("picture wider than half the screen")
            << QRect(0, 0, 900, 1200) << QRect(10, 20, 300, 400)
            << QRect(0, 0, 640, 1000) << QRect(639, 20, 300, 400);
    }

    void pictureAndResultsSideBySide()
    {
        QFETCH(QRect, picture);
        QFETCH(QRect, results);
        QFETCH(QRect, expectedPicture);
        QFETCH(QRect, expectedResults);
        const TiledFrames t = tiledFrames(QRect(0, 0, 1280, 1000), picture, results);
        QCOMPARE(t.picture, expectedPicture);
        QCOMPARE(t.results, expectedResults);
    }
};

PELLAMOR_TEST_MAIN(TestGeometry)
#include "tst_geometry.moc"
