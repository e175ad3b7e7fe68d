/*
 * Tests writing and reading of cell files. WriteCells renders the in-memory groups, factors and
 * cells as text into the sell document, and ParseCellDocument rebuilds those globals from that
 * document's text. dumpState turns every global the reader fills into comparable lines, so a round
 * trip can compare the state before writing with the state after parsing. Data-driven cases cover
 * accepted layouts and rejected texts, and each rejection must raise exactly one scripted error
 * prompt. init pins the date source so the written time stamp is predictable, and cleanup unpins
 * it, closes every document and clears the prompts.
 */
#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "documents/docwriter.h"
#include "documents/textdoc.h"
#include "engine/cellfiles.h"
#include "engine/cells.h"
#include "framework/clock.h"

#include <QDateTime>

namespace {

// Joins every one of the kMaxAppValues slots, not just the gAppValueCount in use, so unused slots
// must also survive a round trip unchanged.
QString countsText(const int* counts)
{
    QStringList parts;
    for (int k = 0; k < kMaxAppValues; ++k)
        parts << QString::number(counts[k]);
    return parts.join(QLatin1Char(','));
}

// Everything the reader builds, as comparable text.
QStringList dumpState()
{
    QStringList out;
    // The first dump line holds the value letters, their count and the group count.
    out << QStringLiteral("values [%1] %2, groups %3").arg(gAppValues).arg(gAppValueCount).arg(gGroupCount);
    // Walks groups, then factors, in list order, so a reader that rebuilt the same items in
    // another order would fail the comparison.
    for (Group* g = gGroups; g; g = g->next) {
        out << QStringLiteral("group %1 col %2 n %3 [%4]")
                   .arg(g->number).arg(g->column).arg(g->factorCount).arg(g->factors);
        for (Factor* f = g->firstFactor; f; f = f->next)
            out << QStringLiteral("  factor %1 [%2] %3").arg(f->ordinal).arg(f->code).arg(countsText(f->counts));
    }
    for (Cell* c = gCells; c; c = c->next)
        out << QStringLiteral("cell [%1] %2").arg(c->code, countsText(c->counts));
    // Totals and the token total are compared as well, so the reader must recompute them, not only
    // read the cells.
    out << QStringLiteral("cells %1 totals %2 tokens %3").arg(gCellCount).arg(countsText(gTotalsByValue)).arg(gTokenTotal);
    return out;
}

// A shorter form for the accepted cases: for each cell, its code and only its first gAppValueCount
// counts, such as "x:5,12;y:0,1".
QString cellsOnly()
{
    QStringList parts;
    for (Cell* c = gCells; c; c = c->next) {
        QStringList counts;
        for (int k = 0; k < gAppValueCount; ++k)
            counts << QString::number(c->counts[k]);
        parts << c->code + QLatin1Char(':') + counts.join(QLatin1Char(','));
    }
    return parts.join(QLatin1Char(';'));
}

// The moment the date source returns during each test, so the expected trailer can be built with
// shortDateTimeText.
const QDateTime kWhen(QDate(2024, 3, 5), QTime(14, 30));

} // namespace

// Lets CellRow travel through QList<CellRow> test data columns and QFETCH.
Q_DECLARE_METATYPE(CellRow)

class TestCellFiles : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        setDateTimeSource([] { return kWhen; });
    }

    void cleanup()
    {
        // An empty source restores the normal clock.
        setDateTimeSource({});
        closeAllDocuments();
        // Queued answers and recorded messages from one case must not carry over into the next.
        scriptedPrompts().clear();
    }

    void writeCellsText()
    {
        // The tokn and cond documents are opened only so that their names appear in the trailer.
        newDocument(tokn, QStringLiteral("toks.tkn"));
        newDocument(cond, QStringLiteral("conds.cnd"));
        // The group "p " counts its blank as a factor and is written as count 2. The empty group
        // is written as "   0".
        buildCells(QStringLiteral("ab"), {QStringLiteral("xy"), QStringLiteral("p "), QString()},
                   {{QStringLiteral("/p/"), {1, 2}},
                    {QStringLiteral("x /"), {3, 0}},
                    {QStringLiteral("yp/"), {0, 12345}}});
        WriteCells();

        const QString bullet(gHeaderChar);
        // Layout traced: "2ab" is the value count followed by the letters, " 3" is the group
        // count, and each group is its factor count in four columns followed by its factors. Each
        // cell is a counts line and then a code line, and "  -1" ends the list. The row holding
        // 12345 comes out as "     0 12345", not in four-column fields.
        const QString expected = QStringLiteral("2ab\n 3\n   2xy\n   2p \n   0\n"
                                                "   1   2\n/p/\n   3   0\nx /\n     0 12345\nyp/\n  -1\n")
            + bullet + QLatin1Char(' ') + shortDateTimeText(kWhen) + QLatin1Char('\n')
            + bullet + QStringLiteral(" Token file: toks.tkn\n")
            + bullet + QStringLiteral(" Conditions: conds.cnd\n");
        QCOMPARE(textDoc(sell)->text(), expected);
        // The trailer is the three gHeaderChar lines, returned without their line feeds.
        QCOMPARE(CellTrailerLines().size(), 3);
        QCOMPARE(CellTrailerLines().at(1), bullet + QStringLiteral(" Token file: toks.tkn"));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("values");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QList<CellRow>>("rows");
        QTest::addColumn<QString>("firstLine");

        // "a " is written as "1a": the blank value is not written out, and the reader must restore
        // it for the dump to match.
        QTest::newRow("one value")
            << QStringLiteral("a ") << QStringList{QStringLiteral("xy"), QStringLiteral("pq ")}
            << QList<CellRow>{{QStringLiteral("/p"), {3, 1}},
                              {QStringLiteral("x "), {0, 2}},
                              {QStringLiteral("yq"), {12345, 7}}}
            << QStringLiteral("1a");
        QTest::newRow("three values")
            << QStringLiteral("abc") << QStringList{QStringLiteral("12"), QString(), QStringLiteral("uv")}
            << QList<CellRow>{{QStringLiteral("1/u"), {1, 2, 3}},
                              {QStringLiteral("2/v"), {10000, 0, 99999}},
                              {QStringLiteral("2//"), {0, 0, 1}}}
            << QStringLiteral("3abc");
    }

    void roundTrip()
    {
        QFETCH(QString, values);
        QFETCH(QStringList, groups);
        QFETCH(QList<CellRow>, rows);
        QFETCH(QString, firstLine);

        buildCells(values, groups, rows);
        // The snapshot is taken before WriteCells, so it reflects only what buildCells set up.
        const QStringList before = dumpState();
        WriteCells();
        QCOMPARE(textDoc(sell)->paragraphText(0), firstLine);

        // Parses back the very document WriteCells just filled.
        QVERIFY(ParseCellDocument());
        QCOMPARE(dumpState(), before);
        // A clean parse records no prompt.
        QVERIFY(scriptedPrompts().records.isEmpty());
    }

    void accepted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("cells");
        QTest::addColumn<int>("tokens");

        // Token total is every count summed: 5+12+0+1 = 18.
        QTest::newRow("fixed width")
            << QStringLiteral("2ab\n 1\n   2xy\n   5  12\nx\n   0   1\ny\n  -1\n")
            << QStringLiteral("ab") << QStringLiteral("x:5,12;y:0,1") << 18;
        // Blank lines are skipped, and lines after the "-1" end line are ignored, even when they
        // look like counts.
        QTest::newRow("blank lines and lines after the end")
            << QStringLiteral("\n2ab\n\n 1\n   1x\n\n   1   1\n\nx\n  -1\n\ngarbage\n   1\n")
            << QStringLiteral("ab") << QStringLiteral("x:1,1") << 2;
        // A file with one value letter still yields two values, "a ", which the check of
        // gAppValueCount further down confirms.
        QTest::newRow("one value gets its blank")
            << QStringLiteral("1a\n 1\n   1x\n   2   3\nx\n  -1\n")
            << QStringLiteral("a ") << QStringLiteral("x:2,3") << 5;
        // Counts are split at white space, not at fixed columns, so " 10000     5" reads as 10000
        // and 5.
        QTest::newRow("wide counts at white space")
            << QStringLiteral("2ab\n 1\n   1x\n 10000     5\nx\n  -1\n")
            << QStringLiteral("ab") << QStringLiteral("x:10000,5") << 10005;
        // The group line "   2x " keeps its trailing blank as a factor, so the code " /" is valid.
        QTest::newRow("blank factor kept")
            << QStringLiteral("2ab\n 2\n   2x \n   0\n   1   0\n /\n  -1\n")
            << QStringLiteral("ab") << QStringLiteral(" /:1,0") << 1;
        // 2147483646 + 1 = 2147483647 is exactly the int maximum and is still accepted.
        QTest::newRow("totals at the top of the int range")
            << QStringLiteral("2ab\n 1\n   2xy\n 2147483646 0\nx\n 0 1\ny\n  -1\n")
            << QStringLiteral("ab") << QStringLiteral("x:2147483646,0;y:0,1") << 2147483647;
    }

    void accepted()
    {
        QFETCH(QString, text);
        QFETCH(QString, values);
        QFETCH(QString, cells);
        QFETCH(int, tokens);

        newDocumentWithText(sell, text, QStringLiteral("cells.cel"));
        QVERIFY(ParseCellDocument());
        QCOMPARE(gAppValues, values);
        QCOMPARE(gAppValueCount, 2);
        QCOMPARE(cellsOnly(), cells);
        QCOMPARE(gTokenTotal, tokens);
        // A freshly parsed set of cells must not be marked as changed.
        QVERIFY(!gCellsModified);
    }

    void rejected_data()
    {
        QTest::addColumn<QString>("text");

        // kMaxFactors + 1 distinct characters starting at U+0100, so every factor of the group
        // line differs from the others.
        QString manyFactors;
        for (int i = 0; i < kMaxFactors + 1; ++i)
            manyFactors += QChar(0x100 + i);

        QTest::newRow("empty document") << QString();
        QTest::newRow("no value count") << QStringLiteral("ab\n 1\n   1x\n   1   1\nx\n  -1\n");
        QTest::newRow("fewer values than counted") << QStringLiteral("3ab\n 1\n   1x\n   1   1\nx\n  -1\n");
        QTest::newRow("group count not a number") << QStringLiteral("2ab\n x\n   1x\n   1   1\nx\n  -1\n");
        // The count says 2 but only "x" follows.
        QTest::newRow("group line shorter than its count") << QStringLiteral("2ab\n 1\n   2x\n   1   1\nx\n  -1\n");
        QTest::newRow("group of 201 factors")
            << QStringLiteral("2ab\n 1\n 201") + manyFactors + QStringLiteral("\n   1   1\n") + manyFactors.left(1)
                   + QStringLiteral("\n  -1\n");
        QTest::newRow("count not a number") << QStringLiteral("2ab\n 1\n   1x\n   x   1\nx\n  -1\n");
        QTest::newRow("one field too many") << QStringLiteral("2ab\n 1\n   1x\n   1   2   3\nx\n  -1\n");
        QTest::newRow("negative count") << QStringLiteral("2ab\n 1\n   1x\n  -3   1\nx\n  -1\n");
        // The code line must match the factors exactly; "x " is rejected.
        QTest::newRow("code with a trailing blank") << QStringLiteral("2ab\n 1\n   1x\n   1   1\nx \n  -1\n");
        QTest::newRow("code that is no factor") << QStringLiteral("2ab\n 1\n   1x\n   1   1\nz\n  -1\n");
        QTest::newRow("no code line") << QStringLiteral("2ab\n 1\n   1x\n   1   1\n");
        QTest::newRow("no end line") << QStringLiteral("2ab\n 1\n   1x\n   1   1\nx\n");
        // "-1" where the first counts line is expected; a list with no cells is rejected.
        QTest::newRow("end line before any cell") << QStringLiteral("2ab\n 1\n   1x\n  -1\n");
        // Each count is a valid int; their sums are not.
        QTest::newRow("one cell's counts past the int range")
            << QStringLiteral("2ab\n 1\n   1x\n 2147483647 1\nx\n  -1\n");
        // 2000000000 + 200000000 = 2200000000 exceeds 2147483647, so the per-value total overflows
        // even though each cell on its own fits.
        QTest::newRow("totals of two cells past the int range")
            << QStringLiteral("2ab\n 1\n   2xy\n 2000000000 0\nx\n 200000000 0\ny\n  -1\n");
    }

    void rejected()
    {
        QFETCH(QString, text);
        ScriptedPrompts& sp = scriptedPrompts();
        newDocumentWithText(sell, text, QStringLiteral("cells.cel"));
        // The answer is queued before parsing so the error prompt is answered without blocking;
        // allAnswered then proves that exactly that prompt was raised.
        sp.answerIndex(0);
        QVERIFY(!ParseCellDocument());
        QVERIFY(sp.allAnswered());
        QCOMPARE(sp.messages(), QStringList{QStringLiteral("Error in cell list in window.")});
    }

    void shortDocumentHasNoTrailer()
    {
        // One header line plus its line feed makes two paragraphs, yet that is too short to hold a
        // trailer.
        newDocumentWithText(sell, QString(gHeaderChar) + QStringLiteral(" a\n"), QStringLiteral("cells.cel"));
        QCOMPARE(textDoc(sell)->paragraphs(), 2);
        QVERIFY(CellTrailerLines().isEmpty());
        // A negative index gives a null string, not an empty one.
        QVERIFY(CellTrailerLine(-1).isNull());
        QCOMPARE(CellTrailerLine(0), QString(gHeaderChar) + QStringLiteral(" a"));
    }
};

PELLAMOR_TEST_MAIN(TestCellFiles)
#include "tst_cellfiles.moc"
