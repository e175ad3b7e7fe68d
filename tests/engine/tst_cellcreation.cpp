/*
 * Tests cell creation in two ways. CreateCells runs end to end on sample token and condition
 * documents, with each prompt answered in advance by a script. Process1Token is also fed tokens
 * directly, on groups built by hand, to check cell order, counts per value and the factor limit.
 * Helpers turn the global cell and group linked lists into short strings for comparison. init
 * fixes the clock so the dated header in the cell document is predictable, and cleanup clears the
 * clock, the documents and the prompt script so each test starts from nothing.
 */
#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "documents/docwriter.h"
#include "documents/textdoc.h"
#include "engine/cellcreation.h"
#include "engine/cellfiles.h"
#include "engine/cells.h"
#include "framework/clock.h"

#include <QDialog>

namespace {

// Fixed moment returned by the clock during each test, so the expected header can be built with
// shortDateTimeText(kWhen).
const QDateTime kWhen(QDate(2024, 3, 5), QTime(14, 30));

// The tokens and conditions, and an empty cell document "cells.cel".
void openDocuments(const QString& tokens, const QString& conditions)
{
    openTokensAndConditions(tokens, conditions);
    newDocument(sell, QStringLiteral("cells.cel"));
}

// Walks the gCells list in its stored order and writes each cell as code:first,second count,
// joined by spaces, e.g. "xpm:3,1 xq/:1,1".
QString cellList()
{
    QStringList parts;
    for (Cell* c = gCells; c; c = c->next)
        parts << QStringLiteral("%1:%2,%3").arg(c->code).arg(c->counts[0]).arg(c->counts[1]);
    return parts.join(QLatin1Char(' '));
}

// Writes each group as its column followed by its factors in brackets, each factor as code then
// its two counts, e.g. "2[x4,2 z1,2]"; the trailing space is trimmed before the closing bracket.
QString groupList()
{
    QStringList parts;
    for (Group* g = gGroups; g; g = g->next) {
        QString part = QStringLiteral("%1[").arg(g->column);
        for (Factor* f = g->firstFactor; f; f = f->next)
            part += QStringLiteral("%1%2,%3 ").arg(f->code).arg(f->counts[0]).arg(f->counts[1]);
        parts << part.trimmed() + QLatin1Char(']');
    }
    return parts.join(QLatin1Char(' '));
}

// Factorless groups as a parse leaves them, for feeding Process1Token directly.
void startGroups(const QString& appValues, int count)
{
    ClearCells();
    gAppValues = appValues;
    // The value count is the number of characters, so "a " counts as two values.
    gAppValueCount = appValues.size();
    gGroupCount = count;
    Group* last = nullptr;
    for (int n = 1; n <= count; ++n) {
        Group* g = makeGroup(n, n + 1, QString());
        (last ? last->next : gGroups) = g;
        last = g;
    }
}

} // namespace

class TestCellCreation : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        setDateTimeSource([] { return kWhen; });
    }

    void cleanup()
    {
        // An empty source undoes the fixed clock from init.
        setDateTimeSource({});
        closeAllDocuments();
        scriptedPrompts().clear();
    }

    void workedExample()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        openDocuments(kSampleTokens, kSampleConditions);
        // Answers are queued in the order they are used: OK for the token check message, the
        // values "ab", then OK for the completion message.
        sp.answerButton(QStringLiteral("OK"));
        answerAppValues(QStringLiteral("ab"));
        sp.answerButton(QStringLiteral("OK"));
        CreateCells();
        QVERIFY(sp.allAnswered());
        QCOMPARE(sp.messages(), (QStringList{QStringLiteral("Checking of tokens completed.\n12 tokens in 13 lines."),
                                             QStringLiteral("Complete.\n5 cells created.")}));

        // The first counts of these cells sum to 5 and the second counts to 4, which matches
        // gTotalsByValue and the total of 9.
        QCOMPARE(cellList(), QStringLiteral("xpm:3,1 xq/:1,1 zpn:0,1 zqm:1,0 zqn:0,1"));
        QCOMPARE(gCellCount, 5);
        // Group 4 totals only 7 (m 4+1, n 0+2) rather than 9, because cell xq/ (1,1) has '/' in
        // that position and is left out there.
        QCOMPARE(groupList(), QStringLiteral("2[x4,2 z1,2] 3[p3,2 q2,2] 4[m4,1 n0,2]"));
        QCOMPARE(gTotalsByValue[0], 5);
        QCOMPARE(gTotalsByValue[1], 4);
        QCOMPARE(gTokenTotal, 9);
        QVERIFY(gKnockoutFound);
        QVERIFY(gTokensChecked);
        QVERIFY(!gCondGroups);

        const QString bullet(gHeaderChar);
        // Expected layout: value count and values, group count, each group's factor count and
        // factors, then each cell's two counts above its code, a -1 terminator, and three header
        // lines.
        QCOMPARE(textDoc(sell)->text(),
                 QStringLiteral("2ab\n 3\n   2xz\n   2pq\n   2mn\n"
                                "   3   1\nxpm\n   1   1\nxq/\n   0   1\nzpn\n   1   0\nzqm\n   0   1\nzqn\n  -1\n")
                     + bullet + QLatin1Char(' ') + shortDateTimeText(kWhen) + QLatin1Char('\n')
                     + bullet + QStringLiteral(" Token file: toks.tkn\n")
                     + bullet + QStringLiteral(" Conditions: conds.cnd\n"));

        const QString report = textDoc(rslt)->text();
        const QString opening = DocWriter::headerLine(QStringLiteral("CELL CREATION"))
            + QStringLiteral("\n    Name of token file: toks.tkn\nName of condition file: conds.cnd\n")
            + kSampleConditions + QStringLiteral("\n       Number of cells:  5\n");
        QVERIFY2(report.startsWith(opening), qPrintable(report));
        // The percentages follow from the counts, e.g. x row total 6 of 9 is 66.7 and m row total
        // 5 of 7 is 71.4; n has 0 for the first value, which is the row marked KnockOut.
        const QStringList rows = {
            QStringLiteral("   x   N       4       2       6  66.7\n       %    66.7    33.3\n"),
            QStringLiteral(" Total N       5       4       9\n       %    55.6    44.4\n"),
            QStringLiteral("   p   N       3       2       5  55.6\n       %    60.0    40.0\n"),
            QStringLiteral("   m   N       4       1       5  71.4\n       %    80.0    20.0\n"),
            QStringLiteral("   n   N       0       2       2  28.6\n       %     0.0   100.0          * KnockOut *\n"),
            QStringLiteral(" Total N       4       3       7\n       %    57.1    42.9\n"),
            QStringLiteral(" TOTAL N       5       4       9\n       %    55.6    44.4\n\n"
                           "\n Name of new cell file: cells.cel\n\n"),
        };
        // Each row is searched for after the end of the previous match, so the rows must appear in
        // this order, with other lines allowed between them. The final check makes sure nothing
        // follows the last row.
        int from = 0;
        for (const QString& row : rows) {
            const int at = report.indexOf(row, from);
            QVERIFY2(at >= 0, qPrintable(row));
            from = at + row.size();
        }
        QCOMPARE(from, report.size());
    }

    // Each row gives the value characters, tokens whose first character selects the value and
    // whose rest is the cell code, and the expected cell list.
    void cellOrder_data()
    {
        QTest::addColumn<QString>("values");
        QTest::addColumn<QStringList>("tokens");
        QTest::addColumn<QString>("cells");

        QTest::newRow("a slash before a letter")
            << QStringLiteral("ab") << QStringList{QStringLiteral("aaab"), QStringLiteral("ba/b")}
            << QStringLiteral("a/b:0,1 aab:1,0");
        // The expected order '/', '1', 'A', 'a' is ascending character code order.
        QTest::newRow("slash, digit, capital, small")
            << QStringLiteral("ab")
            << QStringList{QStringLiteral("aaaa"), QStringLiteral("aAAA"), QStringLiteral("a111"), QStringLiteral("a///")}
            << QStringLiteral("///:1,0 111:1,0 AAA:1,0 aaa:1,0");
        QTest::newRow("same code counted per value")
            << QStringLiteral("ab")
            << QStringList{QStringLiteral("bxyz"), QStringLiteral("axyz"), QStringLiteral("bxyz"), QStringLiteral("bxya")}
            << QStringLiteral("xya:0,1 xyz:1,2");
        QTest::newRow("new head, middle and tail")
            << QStringLiteral("ab")
            << QStringList{QStringLiteral("ammm"), QStringLiteral("azzz"), QStringLiteral("aaaa"), QStringLiteral("appp"),
                           QStringLiteral("bmmm")}
            << QStringLiteral("aaa:1,0 mmm:1,1 ppp:1,0 zzz:1,0");
        // Here b and c both land in the second count beside the second a, which gives xyz:2,2.
        QTest::newRow("one value against all others")
            << QStringLiteral("a ")
            << QStringList{QStringLiteral("axyz"), QStringLiteral("bxyz"), QStringLiteral("cxyz"), QStringLiteral("axyz")}
            << QStringLiteral("xyz:2,2");
    }

    void cellOrder()
    {
        QFETCH(QString, values);
        QFETCH(QStringList, tokens);
        QFETCH(QString, cells);

        // One group for each token character after the value character.
        startGroups(values, tokens.first().size() - 1);
        for (const QString& token : tokens)
            Process1Token(token);
        QCOMPARE(cellList(), cells);
        // The expected cell count is the number of space-separated entries.
        QCOMPARE(gCellCount, int(cells.count(QLatin1Char(' ')) + 1));
        QVERIFY(scriptedPrompts().records.isEmpty());
    }

    // The last 200 tokens each bring a new factor code from U+0100 upward, so group 2 fills up and
    // each token makes its own cell.
    void tooManyFactorsCountsNothing()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        startGroups(QStringLiteral("ab"), 2);
        // Group 2 holds 200 distinct factors.
        for (int i = 0; i < kMaxFactors; ++i)
            Process1Token(QStringLiteral("ax") + QChar(0x100 + i));
        QCOMPARE(gGroups->next->factorCount, kMaxFactors);
        const QString before = groupList() + cellList();

        // A new factor for group 1 and a 201st for group 2.
        sp.answerIndex(0);
        // "by!" brings both a new factor y for group 1 and a 201st factor '!' for group 2; two
        // messages are expected, and the token changes no group, cell or total.
        sp.answerIndex(0);
        Process1Token(QStringLiteral("by!"));
        QCOMPARE(sp.messages(), (QStringList{QStringLiteral("Too many factors!\nThe maximum is 200."),
                                             QStringLiteral("Error in Process1Token!")}));
        QCOMPARE(groupList() + cellList(), before);
        QCOMPARE(gTotalsByValue[0], kMaxFactors);
        QCOMPARE(gTotalsByValue[1], 0);
        QCOMPARE(gCellCount, kMaxFactors);

        // A token within the limits still counts.
        Process1Token(QStringLiteral("bx") + QChar(0x100));
        QCOMPARE(gTotalsByValue[1], 1);
        QCOMPARE(gCellCount, kMaxFactors);
        QVERIFY(sp.allAnswered());
    }

    void stops_data()
    {
        QTest::addColumn<QString>("conditions");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QStringList>("messages");

        QTest::newRow("condition error")
            << QStringLiteral("(\n(1)\n(2 (xy (COL 2 x)))\n)\n") << QString()
            << QStringList{QStringLiteral("Condition error: Single character or NIL expected")};
        QTest::newRow("application values not chosen")
            << kSampleConditions << QStringLiteral("-") << QStringList();
        QTest::newRow("too few values")
            << QStringLiteral("(\n(0)\n(2)\n)\n") << QString()
            << QStringList{QStringLiteral("Insufficient factors in dependent variable: \"\". Abort execution!")};
    }

    // Creation stops before counting: no cells, no report, an empty cell document.
    void stops()
    {
        QFETCH(QString, conditions);
        QFETCH(QString, values);
        QFETCH(QStringList, messages);

        ScriptedPrompts& sp = scriptedPrompts();
        openDocuments(kSampleTokens, conditions);
        // Unlike in workedExample, no checking message is queued here.
        gTokensChecked = true;
        if (values == QLatin1String("-"))
            sp.answerDialog([](QDialog*) { return int(QDialog::Rejected); });
        for (int i = 0; i < messages.size(); ++i)
            sp.answerIndex(0);
        CreateCells();
        QVERIFY(sp.allAnswered());
        QCOMPARE(sp.messages(), messages);
        QVERIFY(!gCells);
        QVERIFY(!gCondGroups);
        QVERIFY(textDoc(sell)->text().isEmpty());
        // No result document is created when creation stops.
        QVERIFY(!textDoc(rslt));
    }

    void missingDocument()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        // Only the condition document is open. The message's cond entry is a runtime address, so
        // only its start and end are compared.
        newDocument(cond, QStringLiteral("conds.cnd"));
        sp.answerIndex(0);
        CreateCells();
        QVERIFY(sp.last().text.startsWith(QLatin1String("That's odd.  Tell Orvik about this:\n\ngDoc[tokn]=0x0, gDoc[cond]=0x")));
        QVERIFY(sp.last().text.endsWith(QLatin1String(", gDoc[sell]=0")));
        QVERIFY(!gCells);
    }

    void everyTokenExcluded()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        // These conditions leave no token counted. The cell document still shows two values, one
        // group with 0 factors and the -1 terminator.
        openDocuments(kSampleTokens, QStringLiteral("(\n(1 (NIL (ELSEWHERE)) (a (COL 1 a)) (b (COL 1 b)))\n(2)\n)\n"));
        gTokensChecked = true;
        answerAppValues(QStringLiteral("ab"));
        sp.answerIndex(0);
        CreateCells();
        QCOMPARE(sp.messages(), QStringList{QStringLiteral("Complete.\n0 cells created.")});
        QCOMPARE(gCellCount, 0);
        QVERIFY(textDoc(sell)->text().startsWith(QLatin1String("2ab\n 1\n   0\n  -1\n")));
        QVERIFY(textDoc(rslt)->text().contains(QLatin1String("       Number of cells:  0\n")));
    }
};

PELLAMOR_TEST_MAIN(TestCellCreation)
#include "tst_cellcreation.moc"
