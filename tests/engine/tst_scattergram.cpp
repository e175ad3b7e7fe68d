/*
 * Checks the scattergram drawing: how a value becomes a pixel offset, how big a dot is for a token
 * count, where each cell's dot lands, the frame pixmap, the optional icon and title, and the
 * picture window that shows the result. Most tests build a cell list with makeCells, store it in
 * gLastRunCells and call DrawScattergram. They then read back each cell's dotX/dotY and the pixels
 * of the picture label's pixmap. After each test, cleanup closes all documents so the next test
 * starts without a picture document.
 */
#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "documents/pictdoc.h"
#include "documents/textdoc.h"
#include "engine/cells.h"
#include "engine/scattergram.h"
#include "windows/pictwin.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// One input row for makeCells: application and other token counts, and the value stored in the
// cell's expected field.
struct DotCell
{
    int apps;
    int others;
    double expected;
};

// A list of combined cells as a one-level run leaves them.
Cell* makeCells(const QList<DotCell>& rows)
{
    Cell* head = nullptr;
    Cell* last = nullptr;
    int n = 0;
    for (const DotCell& row : rows) {
        // Cells are named c0, c1, …; the two counts go to makeCell as the pair {apps, others}.
        Cell* c = makeCell(QStringLiteral("c%1").arg(n++), {row.apps, row.others});
        // In the linking below, the first cell becomes head and each later one hangs off the
        // previous cell's next. The list keeps the rows' order, which dotPositions relies on when
        // it indexes dots. An empty row list returns nullptr.
        c->expected = row.expected;
        (last ? last->next : head) = c;
        last = c;
    }
    return head;
}

QImage picture()
{
    // Works only once DrawScattergram has run, because it reaches the pixmap through the picture
    // document's window label.
    return pictDoc()->pictWin()->mPictureLabel->pixmap().toImage();
}

bool isBlack(const QImage& image, int x, int y)
{
    // Exact match with pure black, so gray or blended pixels count as not black.
    return image.pixelColor(x, y) == QColor(Qt::black);
}

// The black square around (x, y) as left, top, right, bottom.
QRect blackSquareAround(const QImage& image, int x, int y)
{
    // Walks outward only along the row and the column through (x, y). It assumes a solid square
    // with (x, y) inside it and stops at the first non-black pixel in each direction.
    int left = x, top = y, right = x, bottom = y;
    while (isBlack(image, left - 1, y))
        --left;
    while (isBlack(image, right + 1, y))
        ++right;
    while (isBlack(image, x, top - 1))
        --top;
    while (isBlack(image, x, bottom + 1))
        ++bottom;
    // QRect built from two corner points is inclusive, so width is right − left + 1.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

// Registering the list type lets it be a QTest data column in dotPositions_data.
Q_DECLARE_METATYPE(QList<DotCell>)

class TestScattergram : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { closeAllDocuments(); }

    void pixels_data();
    void pixels();
    void dotSizes_data();
    void dotSizes();
    void dotPositions_data();
    void dotPositions();
    void coincidentCellsShareOneDot();
    void cellWithoutTokensGetsNoDot();
    void frame();
    void iconAndCellFileNameWhenPresent();
    void pictureWindow();
};

void TestScattergram::pixels_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("pixels");
    QTest::newRow("0") << 0.0 << 5;
    QTest::newRow("just below a half") << 0.4 << 5;
    QTest::newRow("just below a whole") << 0.99 << 5;
    QTest::newRow("1") << 1.0 << 6;
    QTest::newRow("62.5") << 62.5 << 67;
    QTest::newRow("250") << 250.0 << 255;
}

void TestScattergram::pixels()
{
    QFETCH(double, value);
    QFETCH(int, pixels);
    QCOMPARE(ScatterPixels(value), pixels);
}

void TestScattergram::dotSizes_data()
{
    // Side lengths step up: 0 to 2 tokens give 2, 3 to 6 give 3, 7 to 12 give 4, 13 to 20 give 5,
    // and 100 gives 11. Zero tokens draw like one.
    QTest::addColumn<int>("tokens");
    QTest::addColumn<int>("side");
    QTest::newRow("none counts as one") << 0 << 2;
    QTest::newRow("1") << 1 << 2;
    QTest::newRow("2") << 2 << 2;
    QTest::newRow("3") << 3 << 3;
    QTest::newRow("6") << 6 << 3;
    QTest::newRow("7") << 7 << 4;
    QTest::newRow("12") << 12 << 4;
    QTest::newRow("13") << 13 << 5;
    QTest::newRow("20") << 20 << 5;
    QTest::newRow("100") << 100 << 11;
}

void TestScattergram::dotSizes()
{
    QFETCH(int, tokens);
    QFETCH(int, side);
    // The 60 by 60 white image leaves room around (30, 30) for the largest side, 11.
    QImage image(60, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    DrawScatterDot(p, 30, 30, tokens);
    p.end();
    const QRect square = blackSquareAround(image, 30, 30);
    QCOMPARE(square.width(), side);
    QCOMPARE(square.height(), side);
    // The square is centred by integer halving: side 3 starts at (29, 29), and so does side 2. An
    // even side therefore reaches one pixel further right and down.
    QCOMPARE(square.topLeft(), QPoint(30 - side / 2, 30 - side / 2));
}

void TestScattergram::dotPositions_data()
{
    QTest::addColumn<QList<DotCell>>("cells");
    QTest::addColumn<QList<QPoint>>("dots");
    // The rows fit x = 20 + ScatterPixels(expected × 250) and y = 359 − ScatterPixels(apps / (apps
    // + others) × 250). For example, 0 apps of 4 with expected 0 gives (25, 354).
    QTest::newRow("no applications, expected 0") << QList<DotCell>{{0, 4, 0.0}} << QList<QPoint>{{25, 354}};
    // Four of four with expected 1 gives 20 + 255 = 275 and 359 − 255 = 104, which lies outside
    // the 20..269 by 110..359 plot area checked in frame.
    QTest::newRow("all applications, expected 1") << QList<DotCell>{{4, 0, 1.0}} << QList<QPoint>{{275, 104}};
    // Observed as expected: on the diagonal, x + y = 379.
    QTest::newRow("on the diagonal") << QList<DotCell>{{1, 3, 0.25}, {3, 2, 0.6}}
                                     << QList<QPoint>{{87, 292}, {175, 204}};
}

void TestScattergram::dotPositions()
{
    QFETCH(QList<DotCell>, cells);
    QFETCH(QList<QPoint>, dots);
    // DrawScattergram writes each cell's dotX/dotY back into the list, and the loop reads those
    // coordinates.
    gLastRunCells = makeCells(cells);
    DrawScattergram(gLastRunCells);
    int i = 0;
    const QImage image = picture();
    // i follows list order, which makeCells keeps equal to the order of the dots rows.
    for (Cell* c = gLastRunCells; c; c = c->next, ++i) {
        QCOMPARE(QPoint(c->dotX, c->dotY), dots.at(i));
        QVERIFY(isBlack(image, c->dotX, c->dotY));
    }
}

void TestScattergram::coincidentCellsShareOneDot()
{
    // The first, second and fourth cells all have a 1:1 ratio and expected 0.5, so both axes get
    // ScatterPixels(125) = 130, putting them at (150, 229). The third cell, 5:0 with expected 0,
    // lands elsewhere.
    gLastRunCells = makeCells({{1, 1, 0.5}, {2, 2, 0.5}, {5, 0, 0.0}, {1, 1, 0.5}});
    DrawScattergram(gLastRunCells);
    Cell* first = gLastRunCells;
    // The fourth cell, the second 1:1 cell.
    Cell* last = first->next->next->next;
    QCOMPARE(QPoint(first->dotX, first->dotY), QPoint(150, 229));
    QCOMPARE(QPoint(first->next->dotX, first->next->dotY), QPoint(150, 229));
    QCOMPARE(QPoint(last->dotX, last->dotY), QPoint(150, 229));
    // 2 + 4 + 2 tokens: one square of side 4, not three small ones.
    const QRect square = blackSquareAround(picture(), 150, 229);
    // The combined 8 tokens give side 4 by the dotSizes rows, centred at 150 − 2 = 148 and 229 − 2
    // = 227.
    QCOMPARE(square, QRect(148, 227, 4, 4));
}

void TestScattergram::cellWithoutTokensGetsNoDot()
{
    gLastRunCells = makeCells({{0, 0, 0.5}, {2, 2, 0.5}});
    // The bare frame, drawn the same way before the run, is the reference every pixel of the
    // result is compared against.
    const QImage before = [] {
        QRect plot;
        const QPixmap frame = DrawScattergramFrame(&plot);
        return frame.toImage();
    }();
    DrawScattergram(gLastRunCells);
    // A cell with zero tokens keeps the kOffPicture coordinates and draws nothing.
    QCOMPARE(gLastRunCells->dotX, kOffPicture);
    QCOMPARE(gLastRunCells->dotY, kOffPicture);
    // Only the other cell's dot, a 3 by 3 square at (150, 229), differs from
    // the bare frame.
    const QImage after = picture();
    // The other cell has 4 tokens, so side 3, with its top-left at 150 − 1 and 229 − 1.
    const QRect dot(149, 228, 3, 3);
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (dot.contains(x, y))
                QVERIFY(isBlack(after, x, y));
            else
                QCOMPARE(after.pixel(x, y), before.pixel(x, y));
        }
    }
}

void TestScattergram::frame()
{
    QRect plot;
    const QImage image = DrawScattergramFrame(&plot).toImage();
    // The plot area is 250 by 250 pixels, inclusive from (20, 110) to (269, 359).
    QCOMPARE(plot, QRect(QPoint(20, 110), QPoint(269, 359)));
    QCOMPARE(image.size(), QSize(290, 380));
    // A two-pixel black border.
    for (const QPoint& p : {QPoint(0, 200), QPoint(1, 200), QPoint(289, 200), QPoint(288, 200),
                            QPoint(150, 0), QPoint(150, 1), QPoint(150, 379), QPoint(150, 378)})
        QVERIFY2(isBlack(image, p.x(), p.y()), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    // White at x = 2 shows the black border is exactly two pixels wide.
    QCOMPARE(image.pixelColor(2, 200), QColor(Qt::white));
    // The gray frame one pixel outside the plot area.
    const QColor gray(0xa0, 0xa0, 0xa4);
    // Gray is expected exactly one pixel outside each plot edge. Two pixels out, and the plot's
    // own edge pixel, must stay white.
    for (const QPoint& p : {QPoint(19, 250), QPoint(270, 250), QPoint(150, 109), QPoint(150, 360)})
        QCOMPARE(image.pixelColor(p), gray);
    for (const QPoint& p : {QPoint(18, 250), QPoint(271, 250), QPoint(150, 108), QPoint(150, 361),
                            QPoint(20, 250), QPoint(150, 110)})
        QCOMPARE(image.pixelColor(p), QColor(Qt::white));
    // The diagonal from the bottom left to the top right of the plot area.
    QVERIFY(isBlack(image, 20, 359));
    // 144 − 20 = 124 and 359 − 235 = 124, so this point lies on the 45-degree diagonal.
    QVERIFY(isBlack(image, 144, 235));
    QVERIFY(isBlack(image, 269, 110));
}

void TestScattergram::iconAndCellFileNameWhenPresent()
{
    // True if any pixel in the inclusive area is not pure white.
    auto inkIn = [](const QImage& image, const QRect& area) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (image.pixelColor(x, y) != QColor(Qt::white))
                    return true;
            }
        }
        return false;
    };
    const QRect iconArea(5, 5, 32, 32);
    const QRect titleArea(50, 15, 200, 18);
    QRect plot;

    // Making a fresh temporary directory current means no CellDoc.png is there for the bare frame.
    // The image is copied in later, so the same call can be seen with and without it.
    QTemporaryDir dir;
    const QString oldDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    QImage bare = DrawScattergramFrame(&plot).toImage();
    // Trimming two pixels off the top and left keeps the black border out of the icon area.
    QVERIFY(!inkIn(bare, iconArea.adjusted(2, 2, 0, 0)));
    QVERIFY(!inkIn(bare, titleArea));

    // PELLAMOR_SOURCE_DIR must name the source tree; otherwise the copy fails and the test stops
    // here.
    const QString source = qEnvironmentVariable("PELLAMOR_SOURCE_DIR");
    QVERIFY(QFile::copy(source + QStringLiteral("/src/images/CellDoc.png"), QStringLiteral("CellDoc.png")));
    // A sell document whose text names a tokens file and a conditions file. With it open, the
    // frame is expected to draw a title and a further line of text near (22, 45).
    newDocument(sell, QString());
    const QString bullet(QChar(0x2022));
    textDoc(sell)->setText(QStringLiteral("  -1\n") + bullet + QStringLiteral(" Tokens t.tkn\n") + bullet
                           + QStringLiteral(" Conditions c.cnd\n") + bullet + QStringLiteral(" Today\n"));
    const QImage full = DrawScattergramFrame(&plot).toImage();
    // The old directory is restored before the checks, so a failing QVERIFY does not leave the
    // process in the temporary directory.
    QDir::setCurrent(oldDir);
    QVERIFY(inkIn(full, iconArea.adjusted(2, 2, 0, 0)));
    QVERIFY(inkIn(full, titleArea));
    QVERIFY(inkIn(full, QRect(22, 45, 150, 14)));
}

void TestScattergram::pictureWindow()
{
    gLastRunCells = makeCells({{1, 1, 0.5}});
    DrawScattergram(gLastRunCells);
    PictDoc* doc = pictDoc();
    QVERIFY(doc);
    PictWin* win = doc->pictWin();
    // After a run the picture window's label and pixmap match the 290 by 380 frame size.
    QCOMPARE(win->windowTitle(), QStringLiteral("Scattergram"));
    QCOMPARE(win->mPictureLabel->size(), QSize(290, 380));
    QCOMPARE(win->mPictureLabel->pixmap().size(), QSize(290, 380));
    // The label tracks the mouse without a button pressed.
    QVERIFY(win->mPictureLabel->hasMouseTracking());
    // Drawing marks the picture document as modified.
    QVERIFY(doc->isModified());
    QVERIFY(win->isVisible());
}

PELLAMOR_TEST_MAIN(TestScattergram)
#include "tst_scattergram.moc"
