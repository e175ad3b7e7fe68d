/*
 * Checks the factor report written by WriteFactorInfo against exact text. Each case builds cells
 * and groups in memory with buildCells, renders the report into the results document, and compares
 * its lines, its notes and the globals the writer sets (gKnockoutFound, gTokenTotal). One case
 * checks the whole layout with a knock-out, a singleton group and a group without factors. Another
 * checks the two-line heading when the second application value is a blank. A data-driven case
 * checks which single note each group shape gets. cleanup closes every document and clears the
 * scripted prompts, so each case starts from nothing.
 */
#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "documents/textdoc.h"
#include "engine/cells.h"
#include "engine/factorreport.h"

namespace {

// Writes the factor report, then returns whatever the results document holds.
QString report()
{
    WriteFactorInfo();
    return resultsText();
}

// 38 dashes and a newline, the width of the heading row: " Group" (6) + "         a" (10) + "
// b" (8) + "   Total" (8) + "     %" (6) = 38.
const QString kRule = QString(38, QLatin1Char('-')) + QLatin1Char('\n');

} // namespace

// Lets QList<GroupRow> serve as a data column in notes_data and be read back with QFETCH.
Q_DECLARE_METATYPE(GroupRow)

class TestFactorReport : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        closeAllDocuments();
        scriptedPrompts().clear();
    }

    // Group 1 is column 2 with factors x and y, group 2 is column 0 with factor s, and group 3 is
    // column 4 with no factors; the cells "xs/" (3, 1) and "ys/" (0, 4) give 8 tokens in all.
    void twoValuesWithEveryKindOfGroup()
    {
        buildCells(QStringLiteral("ab"),
                   {{2, QStringLiteral("xy")}, {0, QStringLiteral("s")}, {4, QString()}},
                   {{QStringLiteral("xs/"), {3, 1}}, {QStringLiteral("ys/"), {0, 4}}});
        // A value the report cannot produce, so the later compare with 8 (3 + 1 + 0 + 4) shows the
        // writer recomputes the total from the cells.
        gTokenTotal = 999;

        // Worked figures: x has 3 of 4 tokens under a, so 75.0 and 25.0, and 4 of 8 overall, so
        // 50.0; column totals 3/8 = 37.5 and 5/8 = 62.5. The group without factors prints a blank
        // row 7 + 2 * 7 wide (the label field and two count fields) before its note.
        const QString expected =
            QStringLiteral("       Number of cells:  2\n"
                           "  Application value(s):  ab\n"
                           "  Total no. of factors:  3\n\n"
                           " Group         a       b   Total     %\n")
            + kRule
            + QStringLiteral(" 1 (2)         a       b\n"
                             "   x   N       3       1       4  50.0\n"
                             "       %    75.0    25.0\n\n"
                             "   y   N       0       4       4  50.0\n"
                             "       %     0.0   100.0          * KnockOut *\n\n"
                             " Total N       3       5       8\n"
                             "       %    37.5    62.5\n")
            + kRule
            + QStringLiteral(" 2 (new)       a       b\n"
                             "   s   N       3       5       8 100.0\n"
                             "       %    37.5    62.5          * Singleton Group *\n\n"
                             " Total N       3       5       8\n"
                             "       %    37.5    62.5\n")
            + kRule
            + QStringLiteral(" 3 (4)         a       b\n") + QString(7 + 2 * 7, QLatin1Char(' '))
            + QStringLiteral("          * No Factors *\n")
            + kRule
            + QStringLiteral(" TOTAL N       3       5       8\n"
                             "       %    37.5    62.5\n\n");
        const QString text = report();
        // Comparing lists of lines makes a failure report the first line that differs instead of
        // one long string.
        QCOMPARE(text.split(QLatin1Char('\n')), expected.split(QLatin1Char('\n')));
        QVERIFY(gKnockoutFound);
        QCOMPARE(gTokenTotal, 8);
        // Writing the report must not raise any prompt.
        QVERIFY(scriptedPrompts().records.isEmpty());
    }

    void oneValueHeading()
    {
        // The second application value is a blank, so the heading changes to "Apps" and "Non-apps"
        // over two lines, and the group line shows only its number and column, with no value
        // letters after it.
        buildCells(QStringLiteral("a "), {{12, QStringLiteral("xy")}},
                   {{QStringLiteral("x"), {2, 2}}, {QStringLiteral("y"), {1, 3}}});
        const QStringList lines = report().split(QLatin1Char('\n'));
        QCOMPARE(lines.at(4), QStringLiteral("                    Non-"));
        QCOMPARE(lines.at(5), QStringLiteral(" Group      Apps    apps   Total     %"));
        QCOMPARE(lines.at(7), QStringLiteral(" 1 (12) "));
        QCOMPARE(lines.at(8), QStringLiteral("   x   N       2       2       4  50.0"));
        // Both factors have tokens under both columns, so there is no knock-out.
        QVERIFY(!gKnockoutFound);
    }

    // Each row gives the groups, the codes of the two cells, the one note expected (empty for
    // none) and whether gKnockoutFound should be set.
    void notes_data()
    {
        QTest::addColumn<QList<GroupRow>>("groups");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("knockout");

        QTest::newRow("factors that vary")
            << QList<GroupRow>{{2, QStringLiteral("xy")}} << QStringList{QStringLiteral("x"), QStringLiteral("y")}
            << QString() << false;
        // With "z" only one cell exists, counts (3, 0), so every token falls under the first
        // value.
        QTest::newRow("one value only")
            << QList<GroupRow>{{2, QStringLiteral("xy")}} << QStringList{QStringLiteral("x"), QStringLiteral("z")}
            << QStringLiteral("* KnockOut *") << true;
        // A group with one factor; the second cell's "/" reaches no factor of it.
        QTest::newRow("singleton that is also a knock-out")
            << QList<GroupRow>{{2, QStringLiteral("x")}} << QStringList{QStringLiteral("x"), QStringLiteral("/")}
            << QStringLiteral("* Singleton Group *") << true;
        QTest::newRow("no factors")
            << QList<GroupRow>{{2, QString()}} << QStringList{QStringLiteral("/"), QStringLiteral("/")}
            << QStringLiteral("* No Factors *") << false;
        // The factors exist, but both cells are "/", so neither factor gets a token.
        QTest::newRow("factors without tokens")
            << QList<GroupRow>{{2, QStringLiteral("xy")}} << QStringList{QStringLiteral("/"), QStringLiteral("/")}
            << QStringLiteral("* KnockOut *") << true;
    }

    // The first code gets the counts (2, 1), the second (1, 2); a code "z"
    // stands for a cell whose counts reach no factor ("/" in the group).
    void notes()
    {
        QFETCH(QList<GroupRow>, groups);
        QFETCH(QStringList, codes);
        QFETCH(QString, note);
        QFETCH(bool, knockout);

        QList<CellRow> cells;
        cells.append({codes.at(0), {2, 1}});
        // The "z" case keeps a single cell and moves all three tokens into the first count.
        if (codes.at(1) == QLatin1String("z"))
            cells[0].counts = {3, 0};
        else
            cells.append({codes.at(1), {1, 2}});
        buildCells(QStringLiteral("ab"), groups, cells);

        const QString text = report();
        // Each of the three notes must appear exactly when it is the row's note, so no row gets
        // two notes.
        for (const QString& each : {QStringLiteral("* KnockOut *"), QStringLiteral("* Singleton Group *"),
                                    QStringLiteral("* No Factors *")})
            QCOMPARE(text.contains(each), each == note);
        QCOMPARE(gKnockoutFound, knockout);
        // Rows whose factors total zero, as in the last two rows, must not print a 0/0 percentage
        // as "nan".
        QVERIFY(!text.contains(QLatin1String("nan")));
        QVERIFY(scriptedPrompts().records.isEmpty());
    }
};

PELLAMOR_TEST_MAIN(TestFactorReport)
#include "tst_factorreport.moc"
