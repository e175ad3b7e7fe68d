/*
 * Tests the recoding of tokens through a set of conditions. The tests cover RecodeToken on single
 * tokens, AppendRecodedToken building token text and factor specs, and the token window command
 * that replaces the token document with a recoded one. They also cover the failure paths: a
 * condition error, a refused save, a missing condition document and a No answer. Tests share
 * global state (gFactorSpecs, gAppValues, gGroups, gCondGroups, the tokn and cond documents) and
 * scripted prompt answers. Each test queues the answers before the command runs and reads the
 * prompt records afterwards, and cleanup resets everything between tests.
 */
#include "cleanup.h"
#include "dialogs/specifydlg.h"
#include "documents/textdoc.h"
#include "documents/tokendoc.h"
#include "engine/cells.h"
#include "engine/conditions.h"
#include "engine/factorspec.h"
#include "engine/recode.h"
#include "fixtures.h"
#include "testmain.h"
#include "windows/textwin.h"

#include <QLabel>
#include <QSpinBox>
#include <QTest>

namespace {

// Tokens of the example's four columns: one kept as it is, one excluded by
// its "/", one by the NIL rule, one through the AND rule, one more kept.
const char* const kTokens =
    "; recorded in 2019\n"
    "(dxaz\n"
    "(/pab\n"
    "(axbq\n"
    "\n"
    "(apbq\n"
    "(cxaz\n";

// Four specs, one per token column, each with a default factor that is also the first of its legal
// factors.
QVector<FactorSpec> exampleSpecs()
{
    return {FactorSpec(QLatin1Char('d'), QStringLiteral("dac")),
            FactorSpec(QLatin1Char('x'), QStringLiteral("xp")),
            FactorSpec(QLatin1Char('a'), QStringLiteral("ab")),
            FactorSpec(QLatin1Char('z'), QStringLiteral("zbq"))};
}

// updateGroupCount follows the spec assignment so the specify dialog's group spinner and label
// match the four specs, which later tests compare against the recoded spec count.
void openDocuments(const QString& tokens, const QString& conditions)
{
    newSavedDocument(tokn, tokens);
    gFactorSpecs = exampleSpecs();
    gSpecifyDlg->updateGroupCount();
    newSavedDocument(cond, conditions);
}

TextWin* tokenWindow()
{
    return textDoc(tokn)->textWin();
}

// Renders specs as "default:legal" joined by spaces, with "-" for a null default. For example,
// specs built from "a/.", "b.c" and "a.c" give "a:ab -: c:c".
QString textOf(const QVector<FactorSpec>& specs)
{
    QStringList parts;
    for (const FactorSpec& s : specs)
        parts << (s.defaultFactor.isNull() ? QStringLiteral("-") : QString(s.defaultFactor)) + QLatin1Char(':')
                     + s.legalFactors;
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestRecode : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test: releases parsed condition groups, closes the documents, and fails the
    // test if any queued prompt answer went unused, then empties the queue for the next test.
    void cleanup()
    {
        ReleaseCondGroups();
        closeAllDocuments();
        QVERIFY(scriptedPrompts().allAnswered());
        scriptedPrompts().clear();
    }

    // Row names describe the case each row checks. "a " (trailing space) is the one-value setting
    // and "ab" lists two values.
    void recodeToken_data()
    {
        QTest::addColumn<QString>("conditions");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("appValues");
        QTest::addColumn<QString>("recoded"); // empty: excluded

        // kExampleConditions is shared with the whole-file tests below, so a row here predicts
        // that test's output. For example, "dxaz" becomes "txxo" both here and as the first
        // recoded token there.
        const QString ex = QString::fromLatin1(kExampleConditions);
        QTest::newRow("d counted as t") << ex << "dxaz" << "a " << "txxo";
        QTest::newRow("slash in the dependent variable") << ex << "/pab" << "a " << "";
        QTest::newRow("NIL rule of the last group") << ex << "axbq" << "a " << "";
        QTest::newRow("AND rule before the NIL rule") << ex << "apbq" << "a " << "apxk";
        QTest::newRow("NOT fails, ELSEWHERE") << ex << "apbz" << "a " << "apxo";
        QTest::newRow("short token reads slash") << ex << "a" << "a " << "a/yo";
        QTest::newRow("value among two") << ex << "axaz" << "ab" << "axxo";
        QTest::newRow("value not among two") << ex << "cxaz" << "ab" << "";
        QTest::newRow("any value in the one-value mode") << ex << "cxaz" << "a " << "cxxo";
        QTest::newRow("no application values") << ex << "axaz" << "" << "";
        // Rows from here on use short inline conditions over two-column tokens to isolate one rule
        // each.
        QTest::newRow("lower-case nil") << "((1 (nil (COL 2 x)))(2))" << "ax" << "a " << "";
        QTest::newRow("slash rule in the dependent variable")
            << "((1 (/ (COL 2 x)))(2))" << "ax" << "a " << "";
        QTest::newRow("slash rule elsewhere") << "((1)(2 (/ (COL 2 x))))" << "ax" << "a " << "a/";
        // With column 0 listed and no rules, the output gains a leading blank column: "ax" becomes
        // " ax".
        QTest::newRow("column 0 without rules") << "((0)(1)(2))" << "ax" << "a " << " ax";
        QTest::newRow("column 0 whose rules never hold")
            << "((1)(0 (k (COL 1 z))))" << "ax" << "a " << "a ";
    }

    // Condition parsing must succeed (return 0) before recoding, and the application value count
    // stays 2 even for the empty-string row, which is then excluded.
    void recodeToken()
    {
        QFETCH(QString, conditions);
        QFETCH(QString, token);
        QFETCH(QString, appValues);
        QFETCH(QString, recoded);
        openDocuments(QString(), conditions);
        QCOMPARE(ParseConditions(), 0);
        gAppValues = appValues;
        gAppValueCount = 2;
        QCOMPARE(RecodeToken(token), recoded);
    }

    // Each call appends "(" plus the token and a newline, bumps the count, and widens the specs
    // per column. Column 0 sees a then b, giving "a:ab". Column 1 sees only "/" and ".", giving no
    // default and no legal factors. Column 2 sees ".", c, c, giving "c:c".
    void appendRecodedToken()
    {
        QString text;
        QVector<FactorSpec> specs;
        int count = 0;
        AppendRecodedToken(text, QStringLiteral("a/."), specs, count);
        AppendRecodedToken(text, QStringLiteral("b.c"), specs, count);
        AppendRecodedToken(text, QStringLiteral("a.c"), specs, count);
        QCOMPARE(text, QStringLiteral("(a/.\n(b.c\n(a.c\n"));
        QCOMPARE(count, 3);
        QCOMPARE(textOf(specs), QStringLiteral("a:ab -: c:c"));
    }

    // The groups and application values set below stand for cells already in memory; the final
    // checks prove that recoding leaves them untouched.
    void recodeIntoNewTokenFile()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        openDocuments(QString::fromLatin1(kTokens), QString::fromLatin1(kExampleConditions));
        TextDoc* oldTokens = textDoc(tokn);
        // Cells in memory keep their groups and application values.
        Group* cellGroup = new Group;
        gGroups = cellGroup;
        gGroupCount = 1;
        gAppValues = QStringLiteral("ta");
        gAppValueCount = 2;

        sp.answerButton(QStringLiteral("Yes"));
        sp.answerButton(QStringLiteral("OK")); // the token check
        sp.answerButton(QStringLiteral("OK")); // completion
        // Of the five token lines, the "/pab" and "axbq" lines are excluded, and the comment and
        // blank lines yield no token, so three tokens result.
        tokenWindow()->recodeToNewTokenFile();
        // Processes pending deferred deletions before the assertions run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(sp.records.at(0).text,
                 QStringLiteral("Do you wish to generate a new token file by recoding the existing "
                                "tokens \"Untitled.tkn\" using the conditions \"Untitled.cnd\"?"));
        QCOMPARE(sp.last().text, QStringLiteral("Recoding completed.  3 new tokens created."));

        QVERIFY(textDoc(tokn) != oldTokens);
        QCOMPARE(gDoc[tokn]->title(), QStringLiteral("Recoded Untitled.tkn"));
        QCOMPARE(textDoc(tokn)->text(), QStringLiteral("(txxo\n(apxk\n(cxxo\n"));
        QVERIFY(gDoc[tokn]->isModified());
        // The specs are rebuilt from the recoded tokens, and the dialog's maximum and label follow
        // the new count of four.
        QCOMPARE(textOf(gFactorSpecs), QStringLiteral("t:tac x:xp x:x o:ok"));
        QCOMPARE(gSpecifyDlg->mCurGroup->maximum(), 4);
        QCOMPARE(gSpecifyDlg->mNumGroupsLabel->text(), QStringLiteral(" of 4"));

        // The condition document keeps its text and parsed condition groups are released once
        // recoding ends.
        QCOMPARE(textDoc(cond)->text(), QString::fromLatin1(kExampleConditions));
        QVERIFY(!gCondGroups);
        QCOMPARE(gGroups, cellGroup);
        QCOMPARE(gGroupCount, 1);
        QCOMPARE(gAppValues, QStringLiteral("ta"));
        QCOMPARE(gAppValueCount, 2);
    }

    void everyTokenExcluded()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        openDocuments(QString::fromLatin1(kTokens), QStringLiteral("(\n(1 (NIL (ELSEWHERE)))\n(2)\n)\n"));
        // With the tokens marked as checked and RecodeTokenFile called directly, only the
        // completion message needs an answer.
        gTokensChecked = true;
        sp.answerButton(QStringLiteral("OK"));
        RecodeTokenFile();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(sp.last().text, QStringLiteral("Recoding completed.  0 new tokens created."));
        QCOMPARE(textDoc(tokn)->text(), QString());
        // Every token is excluded, so the specs fall back to two placeholders, one per condition
        // group.
        QCOMPARE(gFactorSpecs, QVector<FactorSpec>(2, placeholderSpec()));
        QCOMPARE(gSpecifyDlg->mCurGroup->maximum(), 2);
    }

    void conditionErrorRecodesNothing()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        // A single group makes parsing fail with the recode-count error before anything changes.
        openDocuments(QString::fromLatin1(kTokens), QStringLiteral("(\n(1)\n)\n"));
        TextDoc* tokens = textDoc(tokn);
        gTokensChecked = true;
        sp.answerButton(QStringLiteral("OK"));
        RecodeTokenFile();
        QCOMPARE(sp.records.size(), 1);
        QCOMPARE(sp.last().text, QStringLiteral("Condition error: Recode count < 2"));
        QCOMPARE(textDoc(tokn), tokens);
        QCOMPARE(gFactorSpecs, exampleSpecs());
        QVERIFY(!gCondGroups);
    }

    void refusedSaveRecodesNothing()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        openDocuments(QString::fromLatin1(kTokens), QString::fromLatin1(kExampleConditions));
        TextDoc* tokens = textDoc(tokn);
        // A modified token document triggers the unsaved-changes question before recoding.
        tokens->setModified(true);
        gTokensChecked = true;
        sp.answerIndex(2); // cancel at the unsaved-changes question
        RecodeTokenFile();
        QCOMPARE(sp.records.size(), 1);
        QCOMPARE(textDoc(tokn), tokens);
        QCOMPARE(tokens->text(), QString::fromLatin1(kTokens));
    }

    void commandNeedsBothDocuments()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        // With only a token document open, the command shows its one error prompt and stops.
        newDocument(tokn, QString());
        sp.answerButton(QStringLiteral("OK"));
        tokenWindow()->recodeToNewTokenFile();
        QCOMPARE(sp.records.size(), 1);
        QCOMPARE(sp.last().text,
                 QStringLiteral("This command requires a condition file as well as a token file."));
    }

    void questionDoublesAmpersandsAndNoDoesNothing()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        newDocument(tokn, QStringLiteral("R&D.tkn"));
        newDocument(cond, QStringLiteral("A&B.cnd"));
        TextDoc* tokens = textDoc(tokn);
        sp.answerButton(QStringLiteral("No"));
        tokenWindow()->recodeToNewTokenFile();
        QCOMPARE(sp.records.size(), 1);
        QCOMPARE(sp.last().buttons, (QStringList{PromptButton::yes(), PromptButton::no()}));
        // Each "&" in the file names appears doubled in the question text, and answering No leaves
        // the token document in place.
        QVERIFY(sp.last().text.contains(QStringLiteral("\"R&&D.tkn\" using the conditions \"A&&B.cnd\"")));
        QCOMPARE(textDoc(tokn), tokens);
    }

    void identityRecode()
    {
        newDocument(tokn, QString());
        newDocument(cond, QString());
        textDoc(cond)->setText(QStringLiteral("(old)"));
        textDoc(cond)->setModified(false);
        // Five specs, so the identity recode lists five groups.
        gFactorSpecs = QVector<FactorSpec>(5, FactorSpec(QLatin1Char('a'), QStringLiteral("ab")));
        tokenWindow()->noRecode();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The earlier "(old)" text is replaced entirely by one plain group entry per spec.
        QCOMPARE(textDoc(cond)->text(), QStringLiteral("(\n"
                                                       "; Identity recode:  All groups included as is.\n"
                                                       "(1)\n(2)\n(3)\n(4)\n(5)\n"
                                                       ")\n"));
    }
};

PELLAMOR_TEST_MAIN(TestRecode)
#include "tst_recode.moc"
