/*
 * Tests the cross tabulation of a cell file's groups: the text report written to the results
 * document, the per-factor and overall counting into a CrossTabTable, percent rounding, and the
 * picture drawn into a picture document. Each test builds cells with buildCells and sometimes
 * saves a cell document. It then calls WriteCrossTabulation or DrawCrossTabulation and compares
 * the results text, the table, or pixels against expectations computed here from font metrics.
 * Prompts are scripted ahead, and cleanup requires them all answered before it clears them and
 * closes every document, so no test sees another's documents. initTestCase pins the date-time
 * source to one fixed moment for the whole run.
 */
#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "documents/docwriter.h"
#include "documents/pictdoc.h"
#include "documents/textdoc.h"
#include "engine/cells.h"
#include "engine/crosstab.h"
#include "framework/clock.h"
#include "windows/pictwin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// Trailer lines of a cell file begin with this character, and the expected report and picture
// repeat them unchanged.
const QString kBullet(QChar(0x2022));

// A cell file of the example's groups with the given number of trailer
// lines. Without the final line end the last four lines can all be read as
// the trailer.
QString cellFileWithTrailer(int trailerLines, bool finalLineEnd = true)
{
    // Five lines before any trailer; with trailerLines 3 the file has eight lines.
    QString text = QStringLiteral("1a\n 2\n   2xy\n   2mn\n  -1\n");
    for (int i = 0; i < trailerLines; ++i)
        text += kBullet + QStringLiteral(" trailer line %1\n").arg(i + 1);
    // Drops only the last '\n'. pictureSize uses this with five trailer lines to get one picture
    // line more than with a final line end.
    if (!finalLineEnd)
        text.chop(1);
    return text;
}

// The cells of the worked example: one application value a, group 1 with
// factors x and y, group 2 with m and n; the cell /m belongs to no block.
void buildExample()
{
    // The value string "a " gives two application values, 'a' and a space; the report labels the
    // space row "-".
    buildCells(QStringLiteral("a "), QStringList{QStringLiteral("xy"), QStringLiteral("mn")},
               {{QStringLiteral("xm"), 3, 1}, {QStringLiteral("ym"), 1, 3}, {QStringLiteral("xn"), 2, 0},
                {QStringLiteral("yn"), 1, 1}, {QStringLiteral("/m"), 5, 0}});
}

// The report from its "Group #" lines on.
QString reportBody()
{
    const QString text = resultsText();
    const int at = text.indexOf(QStringLiteral("Group #"));
    // An empty string when no "Group #" line exists, so a comparison against an expected report
    // fails instead of matching stray text.
    return at < 0 ? QString() : text.mid(at);
}

// Each call uses a fresh table. A refusal becomes the distinct text "<refused>", so one QCOMPARE
// covers both outcomes.
QString writeReport(int h, int v)
{
    CrossTabTable table;
    if (!WriteCrossTabulation(h, v, table))
        return QStringLiteral("<refused>");
    return reportBody();
}

// The picture tests draw at scale 4, so this font is what both the expected text and the metrics
// are measured with.
QFont scaledAppFont(int scale)
{
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

// cw is the advance of '0' and lh is ascent plus descent plus one, both at scale 4; every expected
// picture size and position is a multiple of these.
struct Metrics
{
    int cw;
    int lh;
};

Metrics pictureMetrics()
{
    // The metrics are taken against a pixmap device, because the picture is read back from a
    // pixmap; screen metrics could differ.
    const QPixmap probe(1, 1);
    const QFontMetrics fm(scaledAppFont(4), &probe);
    return {fm.horizontalAdvance(QLatin1Char('0')), fm.ascent() + fm.descent() + 1};
}

// n factors from the character first on.
QString factorsOf(int n, ushort first)
{
    // Consecutive characters, so factorsOf(3, 'm') is "mno"; starting at 0x100 gives up to a
    // thousand factors that never equal '/' or '#'.
    QString factors;
    for (int i = 0; i < n; ++i)
        factors += QChar(ushort(first + i));
    return factors;
}

QImage picture()
{
    // Needs a current picture document; the image is the full-size pixmap, not the quarter-size
    // view the label shows.
    return pictDoc()->pictWin()->mPictureLabel->pixmap().toImage();
}

bool inkIn(const QImage& image, const QRect& area)
{
    // Both bounds of area are inclusive, so every pixel of the rectangle is read.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // Any colour other than pure white counts as ink, including gray rules and smoothed
            // text edges.
            if (image.pixelColor(x, y) != QColor(Qt::white))
                return true;
        }
    }
    return false;
}

// The text as the picture's font draws it with its baseline at (x, y), on
// white: the picture must hold the same pixels there. A picture drawn at a
// smaller scale than 4 keeps the coordinates of scale 4.
bool sameText(const QImage& image, int x, int y, const QString& text, int scale = 4)
{
    // The expected image has the picture's size, so the two compare pixel by pixel at the same
    // coordinates.
    QImage expected(image.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter p(&expected);
    p.setFont(scaledAppFont(4));
    // Width 0 is Qt's cosmetic pen, so strokes stay one pixel whatever scale the painter uses.
    p.setPen(QPen(Qt::black, 0));
    // At scale 3, for example, a baseline given at (200, 120) lands at (150, 90), matching a
    // picture drawn coarser with the same layout.
    if (scale != 4)
        p.scale(scale / 4.0, scale / 4.0);
    p.drawText(x, y, text);
    // Only the text's bounding box, mapped through the same transform, is compared, so the rest of
    // the picture may hold anything.
    const QRect box = p.transform().mapRect(p.fontMetrics().boundingRect(text).translated(x, y));
    p.end();
    // Converting puts both images in RGB32, so raw pixel values compare directly.
    const QImage actual = image.convertToFormat(QImage::Format_RGB32);
    for (int yy = box.top(); yy <= box.bottom(); ++yy) {
        for (int xx = box.left(); xx <= box.right(); ++xx) {
            if (actual.pixel(xx, yy) != expected.pixel(xx, yy))
                return false;
        }
    }
    // Requires the expected text to leave ink in its box, so two all-white areas never count as a
    // match.
    return inkIn(expected, box);
}

} // namespace

// Lets QList<CellRow> be a QTest data column in reports_data.
Q_DECLARE_METATYPE(QList<CellRow>)

class TestCrossTab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every test in the run reads the same moment from this source.
        setDateTimeSource([] { return QDateTime(QDate(2026, 3, 1), QTime(9, 30)); });
    }
    void cleanup()
    {
        // Fails the test whose scripted answers and actual prompts don't match, before clearing
        // them for the next test.
        QVERIFY(scriptedPrompts().allAnswered());
        scriptedPrompts().clear();
        // Keeps one test's results and picture documents from reaching the next test's checks.
        closeAllDocuments();
    }

    void workedExample();
    void reports_data();
    void reports();
    void sameGroupBothWays();
    void percentRounding_data();
    void percentRounding();
    void totalsAreTheSumOfTheBlocks_data();
    void totalsAreTheSumOfTheBlocks();
    void wideHorizontalGroup();
    void missingGroupWritesNothing();
    void noCellDocument();

    void pictureSize_data();
    void pictureSize();
    void pictureLayout();
    void pictureWithoutIconOrCellDocument();
    void pictureTooLargeIsRefused();
    void drawingScale_data();
    void drawingScale();
    void largePictureDrawnCoarser();
    void pictureTooLargeEvenWhenShown_data();
    void pictureTooLargeEvenWhenShown();
};

void TestCrossTab::workedExample()
{
    buildExample();
    newSavedDocument(sell, cellFileWithTrailer(3), QStringLiteral("study.cel"));
    CrossTabTable table;
    QVERIFY(WriteCrossTabulation(1, 2, table));
    // Traced counts: in block m, x has a 3 and - 1, giving 75 and 25 percent. In the totals block,
    // x has a 5 of 6, which rounds 83.3 to 83, and the grand total is 12. The five tokens of /m
    // never appear.
    const QStringList expected = {
        DocWriter::headerLine(QStringLiteral("CROSS TABULATION")),
        kBullet + QStringLiteral("  Cell file:  study.cel"),
        kBullet + QStringLiteral(" trailer line 1"),
        kBullet + QStringLiteral(" trailer line 2"),
        kBullet + QStringLiteral(" trailer line 3"),
        QString(),
        QStringLiteral("Group #1 -- horizontally."),
        QStringLiteral("Group #2 -- vertically."),
        QString(),
        QStringLiteral("        x   %     y   %     ∑   %"),
        QStringLiteral("   + - - - - + - - - - + - - - - "),
        QStringLiteral("m a:    3  75:    1  25|    4  50"),
        QStringLiteral("  -:    1  25:    3  75|    4  50"),
        QStringLiteral("  ∑:    4    :    4    |    8"),
        QStringLiteral("   + - - - - + - - - - + - - - - "),
        QStringLiteral("n a:    2 100:    1  50|    3  75"),
        QStringLiteral("  -:    0   0:    1  50|    1  25"),
        QStringLiteral("  ∑:    2    :    2    |    4"),
        QStringLiteral("   +---------+---------+---------"),
        QStringLiteral("∑ a:    5  83:    2  33|    7  58"),
        QStringLiteral("  -:    1  17:    4  67|    5  42"),
        QStringLiteral("  ∑:    6    :    6    |   12"),
        QString(),
        QString(),
    };
    // The report ends with a blank line and a line end, which is why the split yields the two
    // empty strings at the end of expected.
    const QStringList actual = resultsText().split(QLatin1Char('\n'));
    // The sizes are checked first, then line by line, so a failure names the first line that
    // differs.
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(actual.at(i), expected.at(i));
}

void TestCrossTab::reports_data()
{
    QTest::addColumn<QString>("appValues");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QList<CellRow>>("cells");
    QTest::addColumn<QString>("report");

    // Column x has no tokens in block n, so its percents print "--". Column y gets 1 of 1 there,
    // which is 100.
    QTest::newRow("zero column total shows --")
        << QStringLiteral("ab") << QStringList{QStringLiteral("xy"), QStringLiteral("mn")}
        << QList<CellRow>{{QStringLiteral("xm"), 2, 2}, {QStringLiteral("yn"), 1, 0}}
        << QStringLiteral("Group #1 -- horizontally.\nGroup #2 -- vertically.\n\n"
                          "        x   %     y   %     ∑   %\n"
                          "   + - - - - + - - - - + - - - - \n"
                          "m a:    2  50:    0  --|    2  50\n"
                          "  b:    2  50:    0  --|    2  50\n"
                          "  ∑:    4    :    0    |    4\n"
                          "   + - - - - + - - - - + - - - - \n"
                          "n a:    0  --:    1 100|    1 100\n"
                          "  b:    0  --:    0   0|    0   0\n"
                          "  ∑:    0    :    1    |    1\n"
                          "   +---------+---------+---------\n"
                          "∑ a:    2  50:    1 100|    3  60\n"
                          "  b:    2  50:    0   0|    2  40\n"
                          "  ∑:    4    :    1    |    5\n\n");
    // Here group 2 goes across (reports picks this from the tag). x holds 8 tokens, so p's 1 of 8
    // (12.5) prints 12 and r's 5 of 8 (62.5) prints 62. The single vertical factor makes block m
    // and the totals block equal.
    QTest::newRow("three values, vertical group first")
        << QStringLiteral("pqr") << QStringList{QStringLiteral("m"), QStringLiteral("xyz")}
        << QList<CellRow>{{QStringLiteral("mx"), {1, 2, 5}}, {QStringLiteral("mz"), {0, 0, 4}},
                          {QStringLiteral("m/"), {9, 9, 9}}}
        << QStringLiteral("Group #2 -- horizontally.\nGroup #1 -- vertically.\n\n"
                          "        x   %     y   %     z   %     ∑   %\n"
                          "   + - - - - + - - - - + - - - - + - - - - \n"
                          "m p:    1  12:    0  --:    0   0|    1   8\n"
                          "  q:    2  25:    0  --:    0   0|    2  17\n"
                          "  r:    5  62:    0  --:    4 100|    9  75\n"
                          "  ∑:    8    :    0    :    4    |   12\n"
                          "   +---------+---------+---------+---------\n"
                          "∑ p:    1  12:    0  --:    0   0|    1   8\n"
                          "  q:    2  25:    0  --:    0   0|    2  17\n"
                          "  r:    5  62:    0  --:    4 100|    9  75\n"
                          "  ∑:    8    :    0    :    4    |   12\n\n");
    // A character that is none of the group's factors (a hand-made cell
    // file) is counted nowhere, like "/".
    QTest::newRow("foreign factor counted nowhere")
        << QStringLiteral("v ") << QStringList{QStringLiteral("x"), QStringLiteral("m")}
        << QList<CellRow>{{QStringLiteral("xm"), 1, 1}, {QStringLiteral("qm"), 7, 7},
                          {QStringLiteral("xq"), 7, 7}}
        << QStringLiteral("Group #1 -- horizontally.\nGroup #2 -- vertically.\n\n"
                          "        x   %     ∑   %\n"
                          "   + - - - - + - - - - \n"
                          "m v:    1  50|    1  50\n"
                          "  -:    1  50|    1  50\n"
                          "  ∑:    2    |    2\n"
                          "   +---------+---------\n"
                          "∑ v:    1  50|    1  50\n"
                          "  -:    1  50|    1  50\n"
                          "  ∑:    2    |    2\n\n");
}

void TestCrossTab::reports()
{
    QFETCH(QString, appValues);
    QFETCH(QStringList, groups);
    QFETCH(QList<CellRow>, cells);
    QFETCH(QString, report);
    buildCells(appValues, groups, cells);
    // The choice rests on the data tag text, so renaming that row changes which group goes across.
    const bool swapped = QByteArray(QTest::currentDataTag()).contains("vertical group first");
    QCOMPARE(writeReport(swapped ? 2 : 1, swapped ? 1 : 2), report);
}

void TestCrossTab::sameGroupBothWays()
{
    buildCells(QStringLiteral("ab"), QStringList{QStringLiteral("xyz"), QStringLiteral("mn")},
               {{QStringLiteral("xm"), 1, 2}, {QStringLiteral("ym"), 3, 4}, {QStringLiteral("zn"), 5, 6},
                {QStringLiteral("xn"), 7, 8}});
    // The same group is passed both ways, so a cell is tested twice against group 1's factors.
    Group* g = GroupByNumber(1);
    CrossTabTable table;
    // Per factor, the value a and value b sums: x gets xm and xn, 1+7 and 2+8, which is 8 and 10.
    const int expected[3][2] = {{8, 10}, {3, 4}, {5, 6}};
    for (int i = 1; i <= 3; ++i) {
        // Counting vertical factor i fills only column i, as the zero check for the other columns
        // requires.
        CountCrossTabFactor(1, 1, table, g, g, i);
        for (int c = 1; c <= 3; ++c) {
            for (int k = 1; k <= 2; ++k)
                QCOMPARE(table.at(k, c), c == i ? expected[i - 1][k - 1] : 0);
        }
        // at(0, 0) is that factor's block total: 18 for x.
        QCOMPARE(table.at(0, 0), expected[i - 1][0] + expected[i - 1][1]);
    }
    // WriteCrossTabulation accepts one group in both roles and names it on both heading lines.
    QVERIFY(writeReport(1, 1).startsWith(QStringLiteral("Group #1 -- horizontally.\nGroup #1 -- vertically.")));
}

void TestCrossTab::percentRounding_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("text");
    // The rows show halves rounding to the even neighbour: 12.5 to 12, 37.5 to 38, 62.5 to 62, 0.5
    // to 0 and 1.5 to 2. A zero total gives "--".
    QTest::newRow("12.5 to the even 12") << 1 << 8 << QStringLiteral("  12");
    QTest::newRow("37.5 to the even 38") << 3 << 8 << QStringLiteral("  38");
    QTest::newRow("62.5 to the even 62") << 5 << 8 << QStringLiteral("  62");
    QTest::newRow("0.5 to 0") << 1 << 200 << QStringLiteral("   0");
    QTest::newRow("1.5 to 2") << 3 << 200 << QStringLiteral("   2");
    QTest::newRow("2 of 3") << 2 << 3 << QStringLiteral("  67");
    QTest::newRow("1 of 3") << 1 << 3 << QStringLiteral("  33");
    QTest::newRow("none of some") << 0 << 5 << QStringLiteral("   0");
    QTest::newRow("all") << 5 << 5 << QStringLiteral(" 100");
    QTest::newRow("no total") << 0 << 0 << QStringLiteral("  --");
}

void TestCrossTab::percentRounding()
{
    QFETCH(int, count);
    QFETCH(int, total);
    QFETCH(QString, text);
    // One factor column. at(1, 1) holds the count and at(0, 1) the column total it is divided by.
    CrossTabTable table(1);
    table.at(1, 1) = count;
    table.at(0, 1) = total;
    QCOMPARE(CrossTabPercentText(table, 1, 1), text);
    // CrossTabPercent is the same number without the padding to width four.
    QCOMPARE(CrossTabPercent(table, 1, 1), text.trimmed());
}

void TestCrossTab::totalsAreTheSumOfTheBlocks_data()
{
    QTest::addColumn<int>("values");
    QTest::addColumn<int>("hFactors");
    QTest::addColumn<int>("vFactors");
    QTest::addColumn<bool>("sameGroup");
    QTest::addColumn<quint32>("seed");
    // Each row's seed is fixed, so its random cells are the same on every run.
    QTest::newRow("binomial, 3 by 4") << 2 << 3 << 4 << false << 1u;
    QTest::newRow("nine values, 6 by 2") << 9 << 6 << 2 << false << 2u;
    QTest::newRow("one factor each") << 2 << 1 << 1 << false << 3u;
    QTest::newRow("same group both ways") << 3 << 5 << 5 << true << 4u;
    QTest::newRow("wide horizontal group") << 2 << 230 << 3 << false << 5u;
}

void TestCrossTab::totalsAreTheSumOfTheBlocks()
{
    QFETCH(int, values);
    QFETCH(int, hFactors);
    QFETCH(int, vFactors);
    QFETCH(bool, sameGroup);
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    // Behaves like the namespace helper of the same name, which it hides inside this function.
    auto factorsOf = [](int n, ushort first) {
        QString f;
        for (int i = 0; i < n; ++i)
            f += QChar(ushort(first + i));
        return f;
    };
    const QString hf = factorsOf(hFactors, 0x100);
    // The vertical factors start at 'a'; with at most five they never include '/' or '#'.
    const QString vf = factorsOf(vFactors, 'a');
    // "/" and a character of neither group turn up among the factors.
    auto pick = [&](const QString& factors) {
        // r runs from 0 to size+1: each factor once, then '/', then '#', so two in size+2 picks
        // fall outside the group.
        const int r = int(random.bounded(factors.size() + 2));
        return r < factors.size() ? factors.at(r) : r == factors.size() ? QLatin1Char('/') : QLatin1Char('#');
    };
    QList<CellRow> cells;
    // Three hundred cells with 0 to 19 tokens per value. Codes may repeat, and every repeat must
    // be counted too.
    for (int n = 0; n < 300; ++n) {
        QVector<int> counts;
        for (int k = 0; k < values; ++k)
            counts.append(int(random.bounded(20)));
        cells.append({QString(pick(hf)) + pick(vf), counts});
    }
    // The first `values` letters, so "nine values" uses all of them.
    const QString appValues = QStringLiteral("ABCDEFGHI").left(values);
    buildCells(appValues, QStringList{hf, vf}, cells);
    const int h = 1;
    const int v = sameGroup ? 1 : 2;
    Group* hGroup = GroupByNumber(h);
    Group* vGroup = GroupByNumber(v);

    // Sized for hFactors, as the per-factor tables are checked to be, so each entry can be added
    // directly.
    CrossTabTable sum(hFactors);
    CrossTabTable table;
    for (int i = 1; i <= vGroup->factorCount; ++i) {
        CountCrossTabFactor(h, v, table, hGroup, vGroup, i);
        // Column 0 plus one per horizontal factor, after the table is reused from the previous
        // iteration.
        QCOMPARE(table.columns(), hFactors + 1);
        // Row 0 plus one row per application value.
        for (int k = 0; k <= values; ++k) {
            for (int c = 0; c <= hFactors; ++c)
                sum.at(k, c) += table.at(k, c);
        }
    }
    // The overall count must equal the sum of the per-factor blocks entry by entry; it is also
    // checked against an independent count.
    CountCrossTabAll(h, v, table, hGroup, vGroup);
    int counted = 0;
    for (const CellRow& row : cells) {
        // With the same group both ways only the first character is tested, twice. Cells with '/'
        // or '#' in a counted place add nothing.
        if (hf.contains(row.code.at(0)) && (sameGroup ? hf : vf).contains(row.code.at(sameGroup ? 0 : 1))) {
            for (int n : row.counts)
                counted += n;
        }
    }
    QCOMPARE(table.at(0, 0), counted);
    for (int k = 0; k <= values; ++k) {
        for (int c = 0; c <= hFactors; ++c)
            QCOMPARE(table.at(k, c), sum.at(k, c));
    }
}

void TestCrossTab::wideHorizontalGroup()
{
    QString factors;
    // 250 factors, so the report is checked without any cut at wide groups.
    for (int i = 0; i < 250; ++i)
        factors += QChar(ushort(0x100 + i));
    buildCells(QStringLiteral("ab"), QStringList{factors, QStringLiteral("m")},
               {{QString(factors.at(249)) + QLatin1Char('m'), 4, 6}});
    const QStringList lines = writeReport(1, 2).split(QLatin1Char('\n'));
    QCOMPARE(lines.at(3).size(), 3 + 251 * 10);
    // Only the last factor has tokens: 4 of 10 is 40 percent, both in its column and in ∑.
    QCOMPARE(lines.at(5), QStringLiteral("m a") + QStringLiteral(":    0  --").repeated(249)
                              + QStringLiteral(":    4  40|    4  40"));
}

void TestCrossTab::missingGroupWritesNothing()
{
    buildExample();
    // The results document already holds text, so it can be checked that a refusal appends
    // nothing.
    newSavedDocument(rslt, QStringLiteral("earlier\n"));
    // One OK answer for each of the two refusals below, which cleanup checks are both used.
    scriptedPrompts().answerButton(PromptButton::ok());
    scriptedPrompts().answerButton(PromptButton::ok());
    QCOMPARE(writeReport(1, 3), QStringLiteral("<refused>"));
    CrossTabTable table;
    // A missing group is refused in the horizontal place as in the vertical one.
    QVERIFY(!DrawCrossTabulation(3, 1, table, 4));
    QCOMPARE(scriptedPrompts().messages(),
             QStringList({QStringLiteral("Group #3 is not among the groups in memory."),
                          QStringLiteral("Group #3 is not among the groups in memory.")}));
    QCOMPARE(resultsText(), QStringLiteral("earlier\n"));
    // The refused drawing leaves no picture document behind.
    QVERIFY(!pictDoc());
}

void TestCrossTab::noCellDocument()
{
    buildExample();
    CrossTabTable table;
    QVERIFY(WriteCrossTabulation(1, 2, table));
    const QStringList lines = resultsText().split(QLatin1Char('\n'));
    // Without a saved cell document the file name is empty and no trailer lines follow, so a blank
    // line comes next.
    QCOMPARE(lines.at(1), kBullet + QStringLiteral("  Cell file:  "));
    QCOMPARE(lines.at(2), QString());
    QCOMPARE(lines.at(3), QStringLiteral("Group #1 -- horizontally."));
}

void TestCrossTab::pictureSize_data()
{
    QTest::addColumn<QString>("appValues");
    QTest::addColumn<QStringList>("groups");
    // extraLines is the number of picture lines the trailer adds beyond the space the height
    // formula always keeps.
    QTest::addColumn<int>("trailerLines"); // -1: no cell document
    QTest::addColumn<int>("extraLines");
    QTest::newRow("example, three trailer lines") << QStringLiteral("a ")
                                                  << QStringList{QStringLiteral("xy"), QStringLiteral("mn")}
                                                  << 3 << 0;
    QTest::newRow("no cell document") << QStringLiteral("a ")
                                      << QStringList{QStringLiteral("xy"), QStringLiteral("mn")} << -1 << 0;
    // One trailer line gives the same height as three, so the height does not shrink with a
    // shorter trailer.
    QTest::newRow("shorter trailer keeps the size")
        << QStringLiteral("abc") << QStringList{QStringLiteral("xyzw"), QStringLiteral("m")} << 1 << 0;
    QTest::newRow("four-line trailer grows the height")
        << QStringLiteral("abc") << QStringList{QStringLiteral("xyzw"), QStringLiteral("m")} << 5 << 1;
}

void TestCrossTab::pictureSize()
{
    QFETCH(QString, appValues);
    QFETCH(QStringList, groups);
    QFETCH(int, trailerLines);
    QFETCH(int, extraLines);
    // No cell rows: the size depends only on the numbers of values and factors.
    buildCells(appValues, groups, {});
    if (trailerLines >= 0)
        newSavedDocument(sell, cellFileWithTrailer(trailerLines, extraLines == 0), QStringLiteral("c.cel"));
    CrossTabTable table;
    QVERIFY(DrawCrossTabulation(1, 2, table, 4));
    const Metrics m = pictureMetrics();
    const int nH = groups.at(0).size();
    const int nV = groups.at(1).size();
    // Ten characters for each factor column plus fifteen for the lead and totals column; the
    // example's two factors give 35 cw.
    const int W = (10 * nH + 15) * m.cw;
    // Each block has a rule line, one row per value and a totals row. There are nV blocks and one
    // totals block, eight heading lines, a 160-pixel top band and half a line at the bottom. The
    // example makes (4·3+8)·lh + 160 + lh/2.
    const int H = ((appValues.size() + 2) * (nV + 1) + 8 + extraLines) * m.lh + 160 + m.lh / 2;
    QCOMPARE(picture().size(), QSize(W, H));
    // The window shows the picture at a quarter of its size.
    QCOMPARE(pictDoc()->pictWin()->mPictureLabel->size(), QSize(W / 4, H / 4));
}

void TestCrossTab::pictureLayout()
{
    buildExample();
    newSavedDocument(sell, cellFileWithTrailer(3), QStringLiteral("study.cel"));
    QTemporaryDir dir;
    const QString oldDir = QDir::currentPath();
    // The drawing takes the icon from the current directory, so a copy is put into a temporary
    // one.
    QVERIFY(QDir::setCurrent(dir.path()));
    QVERIFY(QFile::copy(qEnvironmentVariable("PELLAMOR_SOURCE_DIR") + QStringLiteral("/src/images/CellDoc.png"),
                        QStringLiteral("CellDoc.png")));
    CrossTabTable table;
    const bool drawn = DrawCrossTabulation(1, 2, table, 4);
    // The directory is restored before drawn is checked, so a failed drawing does not leave the
    // test in the temporary directory.
    QDir::setCurrent(oldDir);
    QVERIFY(drawn);

    PictWin* win = pictDoc()->pictWin();
    QCOMPARE(win->windowTitle(), QStringLiteral("Cross Tabulation"));
    // Mouse tracking must be off on the picture label.
    QVERIFY(!win->mPictureLabel->hasMouseTracking());
    QVERIFY(pictDoc()->isModified());
    QVERIFY(win->isVisible());

    const QImage image = picture();
    const Metrics m = pictureMetrics();
    const int cw = m.cw;
    const int lh = m.lh;
    const int W = image.width();
    const int H = image.height();
    // An 8-pixel frame inside the edges.
    for (const QPoint& p : {QPoint(0, H / 2), QPoint(7, H / 2), QPoint(W - 1, H / 2), QPoint(W - 8, H / 2),
                            QPoint(W / 2, 0), QPoint(W / 2, 7), QPoint(W / 2, H - 1), QPoint(W / 2, H - 8)})
        QCOMPARE(image.pixelColor(p), QColor(Qt::black));
    // The first pixel inside the frame is white, so the frame is exactly eight pixels wide.
    QCOMPARE(image.pixelColor(8, H / 2), QColor(Qt::white));
    // The icon, four times its size, and the cell file's title.
    QVERIFY(inkIn(image, QRect(20, 20, 128, 128)));
    QVERIFY(sameText(image, 200, 120, QStringLiteral("\"study.cel\"")));

    // The first trailer baseline is one line below the 160-pixel band. After three trailer lines
    // and a blank, the first group line is at 160 + 5·lh.
    int y = 160 + lh;
    for (int i = 1; i <= 3; ++i, y += lh)
        QVERIFY(sameText(image, cw, y, kBullet + QStringLiteral(" trailer line %1").arg(i)));
    y += lh;
    QVERIFY(sameText(image, cw, y, QStringLiteral("Group #1 -- horizontally.")));
    y += lh;
    QVERIFY(sameText(image, cw, y, QStringLiteral("Group #2 -- vertically.")));
    y += lh;
    // Gray lines left of the factor columns, a black one before the totals.
    const QColor gray(0xa0, 0xa0, 0xa4);
    // Rules run half a character left of each column: x at 4.5 cw and y at 14.5 cw in gray, then
    // black at 24.5 cw before the totals.
    const int x0 = 4 * cw + cw / 2;
    // Checked just below the group line and just inside the bottom frame, so each rule spans the
    // whole table.
    QCOMPARE(image.pixelColor(x0, y + 2), gray);
    QCOMPARE(image.pixelColor(x0 + 10 * cw, H - 9), gray);
    QCOMPARE(image.pixelColor(x0 + 20 * cw, y + 2), QColor(Qt::black));
    QCOMPARE(image.pixelColor(x0 + 20 * cw, H - 9), QColor(Qt::black));
    // At 34.5 cw no rule follows the totals column.
    QCOMPARE(image.pixelColor(x0 + 30 * cw, y + 2), QColor(Qt::white));
    y += lh;
    // Heading letters sit at 9 cw and the percent sign at 13 cw, with ten characters per column,
    // so ∑ is at 29 cw.
    QVERIFY(sameText(image, 9 * cw, y, QStringLiteral("x")));
    QVERIFY(sameText(image, 13 * cw, y, QStringLiteral("%")));
    QVERIFY(sameText(image, 29 * cw, y, QString(gSigma)));

    // Block m: a gray rule, then the value rows and the totals row.
    QCOMPARE(image.pixelColor(2 * cw, y + lh / 2), gray);
    // The first value row is two lines below the heading, with the block's rule between them.
    y += 2 * lh;
    QVERIFY(sameText(image, cw, y, QStringLiteral("m")));
    QVERIFY(sameText(image, 3 * cw, y, QStringLiteral("a")));
    QFontMetrics fm(scaledAppFont(4), &image);
    // Numbers are right aligned: counts end at 10 cw and percents at 14 cw within the first
    // column.
    auto right = [&](int x, const QString& text) { return x - fm.horizontalAdvance(text); };
    QVERIFY(sameText(image, right(10 * cw, QStringLiteral("3")), y, QStringLiteral("3")));
    QVERIFY(sameText(image, right(14 * cw, QStringLiteral("75")), y, QStringLiteral("75")));
    y += lh;
    QVERIFY(sameText(image, 3 * cw, y, QStringLiteral("-")));
    y += 3 * lh; // past the totals row and the next block's gap
    // Block n: x has 2 tokens, both a.
    QVERIFY(sameText(image, right(14 * cw, QStringLiteral("100")), y, QStringLiteral("100")));
    y += lh;
    // The "-" row of block n: 0 of 2 in x.
    QVERIFY(sameText(image, right(14 * cw, QStringLiteral("0")), y, QStringLiteral("0")));
    y += lh;
    // The totals block: black rule, then its rows; the last totals row is
    // lh/2 above the bottom edge.
    QCOMPARE(image.pixelColor(2 * cw, y + lh / 2), QColor(Qt::black));
    y += 2 * lh;
    QVERIFY(sameText(image, cw, y, QString(gSigma)));
    // 5 of 6 tokens of value a in column x round to 83.
    QVERIFY(sameText(image, right(14 * cw, QStringLiteral("83")), y, QStringLiteral("83")));
    // Two lines past the "-" row to the totals row.
    y += 2 * lh;
    // The last baseline is half a line above the bottom, the lh/2 term of the height formula.
    QCOMPARE(y, H - lh / 2);
    // The grand total, right aligned at the end of the ∑ column.
    QVERIFY(sameText(image, right(30 * cw, QStringLiteral("12")), y, QStringLiteral("12")));

    // The window shows the picture scaled down to a quarter: the frame shows
    // at its edge, the inside is white at the top right.
    const QImage shown = win->mPictureLabel->grab().toImage();
    QCOMPARE(shown.size(), QSize(W / 4, H / 4));
    // The eight-pixel frame becomes about two pixels when scaled down, so a dark pixel is accepted
    // rather than pure black.
    QVERIFY(shown.pixelColor(0, shown.height() / 2).lightness() < 64);
    QCOMPARE(shown.pixelColor(shown.width() - 5, 5), QColor(Qt::white));
}

void TestCrossTab::pictureWithoutIconOrCellDocument()
{
    buildExample();
    // The empty temporary directory has no icon file, and no cell document is saved.
    QTemporaryDir dir;
    const QString oldDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    CrossTabTable table;
    const bool drawn = DrawCrossTabulation(1, 2, table, 4);
    QDir::setCurrent(oldDir);
    QVERIFY(drawn);
    const QImage image = picture();
    const Metrics m = pictureMetrics();
    // Nothing above the group lines but the frame: no icon, no title, no trailer.
    QVERIFY(!inkIn(image, QRect(8, 8, image.width() - 16, 160 + 2 * m.lh - 8 - m.lh)));
    // Without trailer lines the group line moves up to 160 + 2·lh.
    QVERIFY(sameText(image, m.cw, 160 + 2 * m.lh, QStringLiteral("Group #1 -- horizontally.")));
}

void TestCrossTab::drawingScale_data()
{
    QTest::addColumn<QSize>("size"); // at scale 4
    QTest::addColumn<int>("scale");
    // Sizes are at scale 4 and the expected value is a scale from 4 down to 1, or 0 when refused.
    // The rows show 16384 by 8192 at four bytes per pixel is exactly 512 MiB and still fits. One
    // row more drops to 3.
    QTest::newRow("small") << QSize(1046, 788) << 4;
    QTest::newRow("exactly 512 MiB") << QSize(16384, 8192) << 4;
    QTest::newRow("one row more") << QSize(16384, 8193) << 3;
    QTest::newRow("needs 2") << QSize(16000, 16000) << 2;
    QTest::newRow("104 by 139 factors needs 1") << QSize(32705, 32564) << 1;
    // 40000 wide is too long at 4, but 30000 at scale 3 is accepted. 140000 is still 35000 at
    // scale 1, so it is refused.
    QTest::newRow("a side too long at 4") << QSize(40000, 400) << 3;
    QTest::newRow("a side too long even at 1") << QSize(140000, 400) << 0;
    // Sides fitting at scale 1, 32767 by 4200, still need more than 512 MiB, so it is refused.
    QTest::newRow("too much memory even at 1") << QSize(32767 * 4, 4200 * 4) << 0;
    // INT_MAX sides must be refused without overflowing.
    QTest::newRow("largest sizes") << QSize(INT_MAX, INT_MAX) << 0;
}

void TestCrossTab::drawingScale()
{
    QFETCH(QSize, size);
    QFETCH(int, scale);
    QCOMPARE(CrossTabDrawingScale(size, 4), scale);
    if (scale > 0) {
        const QSize pixmap = CrossTabPixmapSize(size, 4, scale);
        // Computed in 64 bits: the drawing pixmap stays within 512 MiB at four bytes per pixel.
        QVERIFY(qint64(pixmap.width()) * pixmap.height() * 4 <= qint64(512) * 1024 * 1024);
        // The pixmap is the scale-4 size times scale over 4, truncated, with 64-bit intermediates.
        QCOMPARE(pixmap, QSize(int(size.width() * qint64(scale) / 4), int(size.height() * qint64(scale) / 4)));
    }
}

void TestCrossTab::pictureTooLargeIsRefused()
{
    // An existing picture document that must stay current and unchanged after the refusal.
    PictDoc::newPicture(QStringLiteral("Scattergram"), 50, 50, true);
    PictDoc* before = pictDoc();
    QString factors;
    for (int i = 0; i < 1000; ++i)
        factors += QChar(ushort(0x100 + i));
    buildCells(QStringLiteral("ab"), QStringList{factors, QStringLiteral("m")}, {});
    CrossTabTable table;
    scriptedPrompts().answerButton(PromptButton::ok());
    // A thousand factors across is too large even at scale 1, so one message is shown and nothing
    // is drawn.
    QVERIFY(!DrawCrossTabulation(1, 2, table, 4));
    QCOMPARE(scriptedPrompts().messages().size(), 1);
    QVERIFY(scriptedPrompts().messages().at(0).startsWith(
        QStringLiteral("The cross tabulation is too large to draw as a picture")));
    QCOMPARE(pictDoc(), before);
    QCOMPARE(before->pictWin()->windowTitle(), QStringLiteral("Scattergram"));
}

void TestCrossTab::largePictureDrawnCoarser()
{
    // 250 factors across: at scale 4 the picture is far wider than a pixmap
    // may be, so it is drawn at a smaller scale and shown at the same size.
    // (Pictures too large for the memory bound take the same way, but need a
    // pixmap of over 128 MiB even then: too much for a test.)
    const int nH = 250;
    const int nV = 2;
    const QString hf = factorsOf(nH, 0x100);
    const QString vf = factorsOf(nV, 'm');
    buildCells(QStringLiteral("ab"), QStringList{hf, vf},
               {{QString(hf.at(nH - 1)) + vf.at(nV - 1), 4, 6}, {QString(hf.at(0)) + vf.at(0), 1, 0}});
    newSavedDocument(sell, cellFileWithTrailer(3), QStringLiteral("big.cel"));
    CrossTabTable table;
    QVERIFY(DrawCrossTabulation(1, 2, table, 4));

    const Metrics m = pictureMetrics();
    const int W = (10 * nH + 15) * m.cw;
    // Two values give blocks of four lines each; the formula matches pictureSize.
    const int H = (4 * (nV + 1) + 8) * m.lh + 160 + m.lh / 2;
    const int scale = CrossTabDrawingScale(QSize(W, H), 4);
    QVERIFY(scale >= 1 && scale < 4);
    // The label keeps the scale-4 size divided by four, whatever scale the pixmap was drawn at.
    QCOMPARE(pictDoc()->pictWin()->mPictureLabel->size(), QSize(W / 4, H / 4));
    const QImage image = picture();
    QCOMPARE(image.size(), CrossTabPixmapSize(QSize(W, H), 4, scale));

    // The layout of scale 4, smaller: the frame, the headings and the grand
    // total at the bottom right.
    const int frame = 2 * scale;
    for (const QPoint& p : {QPoint(0, image.height() / 2), QPoint(frame - 1, image.height() / 2),
                            QPoint(image.width() / 2, image.height() - 1)})
        QCOMPARE(image.pixelColor(p), QColor(Qt::black));
    QCOMPARE(image.pixelColor(frame, image.height() / 2), QColor(Qt::white));
    // Positions are given in scale-4 coordinates and sameText scales them down the way the picture
    // was.
    QVERIFY(sameText(image, 200, 120, QStringLiteral("\"big.cel\""), scale));
    QVERIFY(sameText(image, m.cw, 160 + 5 * m.lh, QStringLiteral("Group #1 -- horizontally."), scale));
    QFontMetrics fm(scaledAppFont(4), &image);
    // The grand total counts 4+6 and 1+0 tokens, which is 11.
    const QString total = QStringLiteral("11");
    // The ∑ column ends at (10·nH+10)·cw, which is 30 cw for two factors as in pictureLayout.
    QVERIFY(sameText(image, (10 * nH + 10) * m.cw - fm.horizontalAdvance(total), H - m.lh / 2, total, scale));
}

void TestCrossTab::pictureTooLargeEvenWhenShown_data()
{
    QTest::addColumn<int>("nH");
    QTest::addColumn<int>("nV");
    QTest::addColumn<bool>("sideTooLong");
    QTest::newRow("a side too long") << 1000 << 1 << true;
    // 400 by 100 factors keep both shown sides within 32767 but exceed the memory bound even at
    // scale 1.
    QTest::newRow("too much memory") << 400 << 100 << false;
}

void TestCrossTab::pictureTooLargeEvenWhenShown()
{
    QFETCH(int, nH);
    QFETCH(int, nV);
    QFETCH(bool, sideTooLong);
    PictDoc::newPicture(QStringLiteral("Scattergram"), 50, 50, true);
    PictDoc* before = pictDoc();
    buildCells(QStringLiteral("ab"), QStringList{factorsOf(nH, 0x100), factorsOf(nV, 'a')}, {});
    const Metrics m = pictureMetrics();
    // The size the window would show, a quarter of the scale-4 size; the refusal message reports
    // these numbers.
    const QSize shown((10 * nH + 15) * m.cw / 4, ((4 * (nV + 1) + 8) * m.lh + 160 + m.lh / 2) / 4);
    // Checks each row's premise, so the two rows really reach the two different reasons for
    // refusal.
    QCOMPARE(qMax(shown.width(), shown.height()) > 32767, sideTooLong);

    CrossTabTable table;
    scriptedPrompts().answerButton(PromptButton::ok());
    QVERIFY(!DrawCrossTabulation(1, 2, table, 4));
    // Exactly one message, which names the shown width and height.
    QCOMPARE(scriptedPrompts().messages(),
             QStringList(QStringLiteral("The cross tabulation is too large to draw as a picture (%1 by %2 pixels).")
                             .arg(QString::number(shown.width()), QString::number(shown.height()))));
    QCOMPARE(pictDoc(), before);
    QCOMPARE(before->pictWin()->windowTitle(), QStringLiteral("Scattergram"));
}

PELLAMOR_TEST_MAIN(TestCrossTab)
#include "tst_crosstab.moc"
