/*
 * Checks factor specifications: scanning a token document to derive each column's default and
 * legal factors, the validation rules and their messages, and the listing written into the results
 * document. Message boxes are scripted. Each test queues answers with answerButton before the call
 * that prompts, and cleanup fails if any queued answer went unused. init clears the prompts and
 * gFactorSpecs so every test starts without groups. initTestCase fixes the clock so the listing's
 * header line is the same on every run. Specs render as "default:factors", and "\0:" stands for a
 * group with neither.
 */
#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "dialogs/specifydlg.h"
#include "documents/docwriter.h"
#include "documents/tokendoc.h"
#include "engine/cells.h"
#include "engine/factorspec.h"
#include "engine/specs.h"
#include "framework/clock.h"

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// A token document holding the text, as if just read from a file.
TokenDoc* newTokens(const QString& text)
{
    // The document comes from newSavedDocument, so tests can check whether a later call modified
    // it.
    return static_cast<TokenDoc*>(newSavedDocument(tokn, text));
}

// The results document's text after the header line of the listing.
QString listingBody()
{
    const QString header = DocWriter::headerLine(QStringLiteral("GROUPS & FACTORS")) + QLatin1Char('\n');
    const QString text = textDoc(rslt)->text();
    // A missing header prefixes "(no header) ", so the comparison fails with the whole text shown.
    return text.startsWith(header) ? text.mid(header.size()) : QStringLiteral("(no header) ") + text;
}

QString distinctFactors(int count)
{
    // Characters from U+0100 upward are all distinct, so only the count differs between the 201
    // and 202 rows.
    QString s;
    for (int i = 0; i < count; ++i)
        s += QChar(0x100 + i);
    return s;
}

} // namespace

class TestSpecs : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        scriptedPrompts().clear();
        gFactorSpecs.clear();
    }
    void initTestCase()
    {
        // A fixed date and time make the header line written by ListFactorSpecs predictable.
        setDateTimeSource([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7)); });
    }
    void cleanup()
    {
        QVERIFY(scriptedPrompts().allAnswered());
        closeAllDocuments();
    }

    void scan_data()
    {
        QTest::addColumn<QString>("tokens");
        QTest::addColumn<QStringList>("specs");
        QTest::addColumn<int>("tokenCount");

        // Tokens are lines starting with "(" and each following character is one group. Here
        // column 1 sees a, c, a and becomes a:ac, with its default taken from the first value
        // seen. "." and "/" are not collected, so column 3 keeps only d.
        QTest::newRow("slash and dot not collected")
            << "(ab/\n(c.d\n(ae\n" << QStringList{"a:ac", "b:be", "d:d"} << 3;
        // Only lines whose first character is "(" count, and a blank ends the columns. "(ab zzzz",
        // "(ba" and a lone "(" make 3 tokens.
        QTest::newRow("lines that are no tokens")
            << " (xyz\nx(abc\n\n(ab zzzz\n(ba\n(\nfree text\n" << QStringList{"a:ab", "b:ba"} << 3;
        QTest::newRow("token ends at a tab")
            << "(ab\tcdef\n(cd\n" << QStringList{"a:ac", "b:bd"} << 2;
        QTest::newRow("column of slashes and dots only")
            << "(a/\n(b.\n(a/\n" << QStringList{"a:ab", "\\0:"} << 3;
        // The four-character token makes four groups. Columns 3 and 4 get only the values it
        // holds; the token count is still 3.
        QTest::newRow("longest token sets the count")
            << "(ab\n(abcd\n(ba\n" << QStringList{"a:ab", "b:ba", "c:c", "d:d"} << 3;
        // Factors follow first appearance, not sorting: column 1 reads z, a, z, m and gives zam.
        QTest::newRow("order of first appearance")
            << "(zb\n(ab\n(za\n(mb\n" << QStringList{"z:zam", "b:ba"} << 4;
    }
    void scan()
    {
        QFETCH(QString, tokens);
        QFETCH(QStringList, specs);
        QFETCH(int, tokenCount);

        ScriptedPrompts& sp = scriptedPrompts();
        TokenDoc* doc = newTokens(tokens);
        // Five preset groups, with the dialog showing group 3, check that a scan replaces the
        // specs and resets the current group to 1.
        gFactorSpecs = parseSpecs({"x:xy", "y:xy", "x:xy", "y:xy", "x:xy"});
        gTokensChecked = true;
        gSpecifyDlg->showGroup(3);
        sp.answerButton(QStringLiteral("OK"));
        ScanTokensForSpecs();

        QCOMPARE(sp.messages(), QStringList{QStringLiteral("Scan complete. Number of tokens: %1.").arg(tokenCount)});
        QCOMPARE(renderSpecs(gFactorSpecs), specs);
        QCOMPARE(gTokenCount, tokenCount);
        // A scan that succeeds clears gTokensChecked and leaves the token document modified.
        QVERIFY(!gTokensChecked);
        QVERIFY(doc->isModified());
        QCOMPARE(gSpecGroup, 1);
        // The group spin box, its " of N" label and the legal-values field are all refreshed to
        // the new groups.
        QCOMPARE(gSpecifyDlg->mCurGroup->maximum(), specs.size());
        QCOMPARE(gSpecifyDlg->mNumGroupsLabel->text(), QStringLiteral(" of %1").arg(specs.size()));
        QCOMPARE(gSpecifyDlg->mLegalValues->text(), gFactorSpecs.at(0).legalFactors);
    }

    void scanFindingTooFewGroups_data()
    {
        QTest::addColumn<QString>("tokens");
        QTest::addColumn<int>("tokenCount");
        QTest::addColumn<int>("groups");
        // "(a  xyz" ends at its blank, so all three tokens hold one column and only 1 group is
        // found. In the "no tokens" row, " (ab" starts with a blank and is no token.
        QTest::newRow("one column") << "(a\n(b\n(a  xyz\n" << 3 << 1;
        QTest::newRow("no tokens") << "a line\n (ab\n" << 0 << 0;
    }
    void scanFindingTooFewGroups()
    {
        QFETCH(QString, tokens);
        QFETCH(int, tokenCount);
        QFETCH(int, groups);

        ScriptedPrompts& sp = scriptedPrompts();
        TokenDoc* doc = newTokens(tokens);
        gFactorSpecs = parseSpecs({"x:xy", "y:xy", "x:xy"});
        gTokensChecked = true;
        // Two answers: one for the scan summary, one for the too-few-groups warning.
        sp.answerButton(QStringLiteral("OK"));
        sp.answerButton(QStringLiteral("OK"));
        ScanTokensForSpecs();

        QCOMPARE(sp.messages(),
                 (QStringList{QStringLiteral("Scan complete. Number of tokens: %1.").arg(tokenCount),
                              QStringLiteral("Found only %1 group(s)!  Let's keep the original factor "
                                             "specifications.").arg(groups)}));
        // With too few groups the old specs, gTokensChecked and the document's unmodified state
        // are all kept.
        QCOMPARE(renderSpecs(gFactorSpecs), (QStringList{"x:xy", "y:xy", "x:xy"}));
        QVERIFY(gTokensChecked);
        QVERIFY(!doc->isModified());
    }

    void scanThenValidate()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        // This scan gives a:ac, b:be, d:d; group 3 has one factor, so validation stops there and
        // shows group 3 in the dialog.
        newTokens(QStringLiteral("(ab/\n(c.d\n(ae\n"));
        sp.answerButton(QStringLiteral("OK"));
        ScanTokensForSpecs();

        gTokensChecked = true;
        sp.clear();
        sp.answerButton(QStringLiteral("OK"));
        QVERIFY(!ValidateFactorSpecs());
        QCOMPARE(sp.messages(), QStringList{QStringLiteral("Invalid group #3:  There are less than two factors.")});
        QCOMPARE(gSpecGroup, 3);
        QCOMPARE(gSpecifyDlg->mCurGroup->value(), 3);
        QCOMPARE(gSpecifyDlg->mLegalValues->text(), QStringLiteral("d"));
        QVERIFY(!gTokensChecked);
    }

    void validate_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("failure");

        // A "/" default passes even though "/" is not among the factors. Any other default must be
        // one of them.
        QTest::newRow("slash default") << "/:ab" << QString();
        QTest::newRow("default among the factors") << "b:ab" << QString();
        QTest::newRow("no factors") << "\\0:" << "There are less than two factors.";
        QTest::newRow("one factor") << "a:a" << "There are less than two factors.";
        QTest::newRow("placeholder") << "?:.."
                                     << "The default character \"?\" is not one of the factors \"..\".";
        // Here the default is checked before repeats, so "c:aab" fails on its default.
        QTest::newRow("default tested before repeats")
            << "c:aab" << "The default character \"c\" is not one of the factors \"aab\".";
        QTest::newRow("repeated factors") << "a:aba" << "Repeated factors in \"aba\".";
        QTest::newRow("case matters") << "A:aA" << QString();
        // 201 factors is the largest count accepted.
        QTest::newRow("201 factors") << QStringLiteral("/:") + distinctFactors(201) << QString();
        QTest::newRow("202 factors") << QStringLiteral("/:") + distinctFactors(202)
                                     << "There are more than 201 factors.";
    }
    void validate()
    {
        QFETCH(QString, spec);
        QFETCH(QString, failure);

        ScriptedPrompts& sp = scriptedPrompts();
        newTokens(QString());
        // The spec under test sits in group 2. A failure then names group #2, and a pass shows
        // checking went on to group 3.
        gFactorSpecs = parseSpecs({"a:ab", spec, "x:xy"});
        gTokensChecked = true;
        // Only failing rows queue an answer, because a valid set shows no message at all.
        if (!failure.isEmpty())
            sp.answerButton(QStringLiteral("OK"));

        const bool valid = ValidateFactorSpecs();
        QCOMPARE(valid, failure.isEmpty());
        if (valid) {
            QVERIFY(sp.records.isEmpty());
            QCOMPARE(gSpecGroup, 3);
            QVERIFY(gTokensChecked);
        } else {
            QCOMPARE(sp.messages(), QStringList{QStringLiteral("Invalid group #2:  ") + failure});
            QCOMPARE(sp.last().caption, QStringLiteral("Pellamor"));
            QCOMPARE(gSpecGroup, 2);
            QVERIFY(!gTokensChecked);
        }
        // Validation leaves the spec as it was.
        QCOMPARE(renderSpecs(gFactorSpecs).at(1), spec);
    }

    void validateWithoutSpecifications()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        // init emptied gFactorSpecs, and an empty set is reported as group #1 having fewer than
        // two factors.
        sp.answerButton(QStringLiteral("OK"));
        QVERIFY(!ValidateFactorSpecs());
        QCOMPARE(sp.messages(), QStringList{QStringLiteral("Invalid group #1:  There are less than two factors.")});
    }

    void listing()
    {
        newTokens(QString());
        // The middle group has no default or factors, so its row has blanks where they would be.
        gFactorSpecs = parseSpecs({"a:abc", "\\0:", "/:xy"});
        ListFactorSpecs();
        QCOMPARE(listingBody(), QStringLiteral("----------------\n"
                                                   "Group    Default    Factors\n"
                                                   "  1         a       abc\n"
                                                   "  2                 \n"
                                                   "  3         /       xy\n"
                                                   "\n"));
    }

    void listingOf62Groups()
    {
        newTokens(QString());
        QStringList specs;
        for (int i = 0; i < 62; ++i)
            specs << QStringLiteral("a:ab");
        gFactorSpecs = parseSpecs(specs);
        ListFactorSpecs();
        const QStringList lines = listingBody().split(QLatin1Char('\n'));
        // Two heading lines and 62 rows, then a blank line and the empty string that split returns
        // after the final newline.
        QCOMPARE(lines.size(), 2 + 62 + 2);  // the blank line and the end
        QCOMPARE(lines.at(2), QStringLiteral("  1         a       ab"));
        // Group numbers are right-aligned to width 3.
        QCOMPARE(lines.at(11), QStringLiteral(" 10         a       ab"));
        QCOMPARE(lines.at(63), QStringLiteral(" 62         a       ab"));
    }
};

PELLAMOR_TEST_MAIN(TestSpecs)
#include "tst_specs.moc"
