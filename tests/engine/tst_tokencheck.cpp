/*
 * Checks token checking and the choice of application values. CheckToken works on one line: "."
 * becomes the column default, a blank or a missing column becomes the fill character, and the
 * result is the first bad column, or 0. CheckTokenFile and TextWin::checkTokens check a whole
 * document, report the outcome, compact good files and select the first bad character. The
 * candidate tests read the recode rules of dependent-variable condition groups. init sets three
 * specs and fill "/" without asking. cleanup releases condition groups, closes documents and
 * checks every scripted answer was used.
 */
#include "cleanup.h"
#include "dialogs/appvaluesdlg.h"
#include "dialogs/specifydlg.h"
#include "documents/textdoc.h"
#include "documents/tokendoc.h"
#include "engine/cells.h"
#include "engine/conditions.h"
#include "engine/factorspec.h"
#include "engine/tokencheck.h"
#include "fixtures.h"
#include "testmain.h"
#include "windows/textwin.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// Columns 1 to 3: legal ab, xy, pq; defaults a, x, p.
void useThreeSpecs()
{
    // Each FactorSpec is built from a default character and its legal factors.
    gFactorSpecs = {FactorSpec(QLatin1Char('a'), QStringLiteral("ab")),
                    FactorSpec(QLatin1Char('x'), QStringLiteral("xy")),
                    FactorSpec(QLatin1Char('p'), QStringLiteral("pq"))};
}

TextDoc* openTokens(const QString& text)
{
    TextDoc* doc = newSavedDocument(tokn, text);
    useThreeSpecs();
    return doc;
}

TextWin* windowOf(TextDoc* doc)
{
    return doc->textWin();
}

// A dependent variable of the column with the rule values given.
void useDependentRules(int column, const QStringList& values)
{
    // Builds one condition group for the column. Its rules are chained through a pointer to the
    // last link so they keep the given order, and each rule gets a fresh Predicate. cleanup frees
    // the group through ReleaseCondGroups.
    CondGroup* g = new CondGroup;
    g->column = column;
    RecodeRule** link = &g->rules;
    for (const QString& v : values) {
        RecodeRule* rule = new RecodeRule;
        rule->value = v;
        rule->condition = new Predicate;
        *link = rule;
        link = &rule->next;
    }
    AppendCondGroup(g);
}

} // namespace

class TestTokenCheck : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        useThreeSpecs();
        gFillChar = QLatin1Char('/');
        gAskFillChar = false;
    }

    void cleanup()
    {
        ReleaseCondGroups();
        closeAllDocuments();
        QVERIFY(scriptedPrompts().allAnswered());
        scriptedPrompts().clear();
    }

    void checkToken_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("modified");
        // The result is 0 for a good line, or else the 1-based column of the first bad character.
        // "changed" reports whether the line was edited.
        QTest::newRow("good") << "(axp" << "(axp" << 0 << false;
        QTest::newRow("default and fill") << "(a." << "(ax/" << 0 << true;
        QTest::newRow("blank inside") << "(a p" << "(a/p" << 0 << true;
        QTest::newRow("slash in every column") << "(///" << "(///" << 0 << false;
        // A bad first column still pads the line with blanks to three columns and does not count
        // as a change.
        QTest::newRow("bad first column padded") << "(c" << "(c  " << 1 << false;
        QTest::newRow("case matters") << "(aXp" << "(aXp" << 2 << false;
        // Column 1's "." becomes "a" before column 2's "z" fails, and column 3's "." is left
        // untouched.
        QTest::newRow("fixes before the bad column kept")
            << "(.z." << "(az." << 2 << true;
        // The blank after three columns ends the token, so the text after it is not checked or
        // filled.
        QTest::newRow("text after the columns untouched")
            << "(a.p .. zz" << "(axp .. zz" << 0 << true;
    }

    void checkToken()
    {
        QFETCH(QString, line);
        QFETCH(QString, after);
        QFETCH(int, result);
        QFETCH(bool, modified);
        bool changed = false;
        QCOMPARE(CheckToken(line, changed), result);
        QCOMPARE(line, after);
        QCOMPARE(changed, modified);

        // The flag is never set back by a later good line.
        QString good = QStringLiteral("(axp");
        CheckToken(good, changed);
        QCOMPARE(changed, modified);
    }

    void fillQuestion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<bool>("askAgain");
        // The first character of the answer becomes the fill, and asking stops.
        QTest::newRow("one character") << "-" << true << "-" << false;
        QTest::newRow("first of several") << "xyz" << true << "x" << false;
        // A cancelled or empty answer still fills with the old "/", and the question is asked
        // again next time.
        QTest::newRow("cancel") << "-" << false << "/" << true;
        QTest::newRow("empty counts as cancel") << "" << true << "/" << true;
    }

    void fillQuestion()
    {
        QFETCH(QString, answer);
        QFETCH(bool, ok);
        QFETCH(QString, fill);
        QFETCH(bool, askAgain);
        ScriptedPrompts& sp = scriptedPrompts();
        gAskFillChar = true;
        // answerText with ok false answers the prompt as cancelled.
        sp.answerText(answer, ok);

        QString line = QStringLiteral("(a.");
        bool modified = false;
        QCOMPARE(CheckToken(line, modified), 0);
        // In "(a.", column 2's "." becomes the default x and the missing column 3 gets the fill.
        QCOMPARE(line, QStringLiteral("(ax") + fill);
        QCOMPARE(sp.last().kind, QStringLiteral("text"));
        QCOMPARE(sp.last().caption, QStringLiteral("Fill short token"));
        QCOMPARE(sp.last().text, QStringLiteral("Character:"));
        QCOMPARE(sp.last().initial, QStringLiteral("/"));
        QCOMPARE(gFillChar, fill.at(0));
        QCOMPARE(gAskFillChar, askAgain);
    }

    void setFillCharacterCommand()
    {
        TextDoc* doc = openTokens(QString());
        scriptedPrompts().answerText(QStringLiteral("*"));
        // The menu command asks for the fill character and turns off the per-token question.
        windowOf(doc)->setFillCharacter();
        QCOMPARE(gFillChar, QLatin1Char('*'));
        QVERIFY(!gAskFillChar);
    }

    void checkedFileIsCompletedAndCompacted()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        // The blank line is dropped and the comment kept. "(a.p" becomes "(axp", and the trailing
        // line end goes. The count is 2 tokens in 3 non-blank lines.
        TextDoc* doc = openTokens(QStringLiteral("(a.p\n\n; comment\n(byq\n"));
        sp.answerButton(QStringLiteral("OK"));
        windowOf(doc)->checkTokens();
        QVERIFY(gTokensChecked);
        QCOMPARE(gTokenCount, 2);
        QCOMPARE(sp.last().caption, QStringLiteral("Pellamor"));
        QCOMPARE(sp.last().text, QStringLiteral("Checking of tokens completed.\n2 tokens in 3 lines."));
        QCOMPARE(doc->text(), QStringLiteral("(axp\n; comment\n(byq"));
        QVERIFY(doc->isModified());
    }

    // The check walks the text in place: completed tokens of either length,
    // blank lines, a last line without a line end and lines the editor breaks
    // at a CR all come back as a line-by-line check would give them.
    void checkedTextEdges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("message");
        QTest::newRow("short and dotted tokens together")
            << "(a\n(.yq\n(bx\n(axp" << "(a//\n(ayq\n(bx/\n(axp" << "4 tokens in 4 lines.";
        QTest::newRow("blank lines, no final line end")
            << "\n\n(a.p\n\n(b" << "(axp\n(b//" << "2 tokens in 2 lines.";
        // A lone CR ends a line just as LF does, and the trailing CR LF leaves no empty line.
        QTest::newRow("lone CR breaks the line") << "(a.\r(bxq\r\n" << "(ax/\n(bxq"
                                                << "2 tokens in 2 lines.";
        QTest::newRow("comments and text past the columns untouched")
            << "; x.y\n(axp .\n(a.q" << "; x.y\n(axp .\n(axq" << "2 tokens in 3 lines.";
        // A token of "(" alone is filled in all three columns.
        QTest::newRow("token of the parenthesis alone") << "(\n(byq\n" << "(///\n(byq"
                                                       << "2 tokens in 2 lines.";
    }

    void checkedTextEdges()
    {
        QFETCH(QString, text);
        QFETCH(QString, checked);
        QFETCH(QString, message);
        ScriptedPrompts& sp = scriptedPrompts();
        TextDoc* doc = openTokens(text);
        sp.answerButton(QStringLiteral("OK"));
        QVERIFY(CheckTokenFile());
        QCOMPARE(sp.last().text, QStringLiteral("Checking of tokens completed.\n") + message);
        QCOMPARE(doc->text(), checked);
        // The window's editor must show the same text as the document.
        QCOMPARE(windowOf(doc)->text(), checked);
    }

    void unchangedFileIsNotRewritten()
    {
        // Every token is already good, so even the blank line stays and the document stays
        // unmodified.
        const QString text = QStringLiteral("(axp\n\n(byq\n");
        TextDoc* doc = openTokens(text);
        scriptedPrompts().answerButton(QStringLiteral("OK"));
        QVERIFY(CheckTokenFile());
        QCOMPARE(doc->text(), text);
        QVERIFY(!doc->isModified());
    }

    void badTokenIsReportedAndSelected()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        const QString text = QStringLiteral("(a.p\n\n\n(bzq .\n(axp\n");
        TextDoc* doc = openTokens(text);
        gTokensChecked = true;
        sp.answerButton(QStringLiteral("OK"));
        windowOf(doc)->checkTokens();
        QVERIFY(!gTokensChecked);

        QCOMPARE(sp.last().icon, Prompts::Warning);
        QCOMPARE(sp.last().caption, QStringLiteral("Pellamor"));
        QCOMPARE(sp.last().text,
                 QStringLiteral("Error in group #2 in the token \"(bzq .\"\nToken #2.  Line #4."));
        QCOMPARE(doc->selectedText(), QStringLiteral("z"));
        int lineFrom, columnFrom, lineTo, columnTo;
        doc->getSelection(&lineFrom, &columnFrom, &lineTo, &columnTo);
        QCOMPARE(lineFrom, 3);
        QCOMPARE(columnFrom, 2);
        QCOMPARE(gSpecGroup, 2);
        // The fill of the first line is not written either.
        QCOMPARE(doc->text(), text);
    }

    void invalidSpecificationsStopTheCheck()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        TextDoc* doc = openTokens(QStringLiteral("(zzz\n"));
        // With group 2 invalid, validation stops the check before any token is read. Only its
        // message is shown and the text is unchanged.
        gFactorSpecs[1] = placeholderSpec();
        sp.answerButton(QStringLiteral("OK"));
        QVERIFY(!CheckTokenFile());
        QCOMPARE(sp.records.size(), 1);
        QVERIFY(sp.last().text.startsWith(QStringLiteral("Invalid group #2:")));
        QCOMPARE(doc->text(), QStringLiteral("(zzz\n"));
    }

    void editingAfterTheCheckClearsIt()
    {
        TextDoc* doc = openTokens(QStringLiteral("(axp\n(byq\n"));
        scriptedPrompts().answerButton(QStringLiteral("OK"));
        windowOf(doc)->checkTokens();
        QVERIFY(gTokensChecked);

        // Looking at the tokens is no edit.
        doc->setSelection(1, 0, 1, 2);
        // Reapplying preferences is not treated as an edit either.
        windowOf(doc)->applyPreferences();
        QVERIFY(gTokensChecked);

        doc->setSelection(1, 2, 1, 2);
        // Typing into the text clears the checked state.
        doc->insert(QStringLiteral("."));
        QVERIFY(!gTokensChecked);
    }

    void candidates_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("candidates");
        QTest::newRow("column 0: rule values, NIL left out")
            << 0 << QStringList{"a", "NIL", "b"} << "ab";
        QTest::newRow("legal factors first, then new values")
            << 1 << QStringList{"c", "nil", "/", "b", "c"} << "abc";
        // A column with no spec also takes its rule values as they are.
        QTest::newRow("column without specification") << 9 << QStringList{"k", "m"} << "km";
    }

    void candidates()
    {
        QFETCH(int, column);
        QFETCH(QStringList, values);
        QFETCH(QString, candidates);
        useDependentRules(column, values);
        QCOMPARE(ApplicationValueCandidates(), candidates);
    }

    void tooFewCandidates()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        gAppValues = QStringLiteral("ab");
        // NIL and "/" leave no candidates. The message shows an empty list, and gAppValues keeps
        // its old value.
        useDependentRules(0, {QStringLiteral("NIL"), QStringLiteral("/")});
        sp.answerButton(QStringLiteral("OK"));
        QVERIFY(!ChooseApplicationValues());
        QCOMPARE(sp.last().text,
                 QStringLiteral("Insufficient factors in dependent variable: \"\". Abort execution!"));
        QCOMPARE(gAppValues, QStringLiteral("ab"));
    }

    void chooseOrCancel()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        useDependentRules(1, {QStringLiteral("c")});
        gAppValues.clear();

        QString offered;
        // The lambda runs in place of the dialog. It sees the candidates offered in the entry,
        // legal ab plus rule value c, and rejects the dialog.
        sp.answerDialog([&offered](QDialog* d) {
            offered = static_cast<AppValuesDlg*>(d)->mFactorsEntry->text();
            return int(QDialog::Rejected);
        });
        QVERIFY(!ChooseApplicationValues());
        QCOMPARE(offered, QStringLiteral("abc"));
        // Cancelling returns false and leaves gAppValues empty.
        QVERIFY(gAppValues.isEmpty());

        sp.answerDialog([](QDialog* d) {
            auto* dialog = static_cast<AppValuesDlg*>(d);
            dialog->mFactorsEntry->setText(QStringLiteral("c"));
            dialog->validate();
            return dialog->result();
        });
        QVERIFY(ChooseApplicationValues());
        // Accepting "c" stores it with a trailing blank, and the count comes out as 2.
        QCOMPARE(gAppValues, QStringLiteral("c "));
        QCOMPARE(gAppValueCount, 2);
    }

    void showApplicationValues()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        TextDoc* doc = openTokens(QString());
        gAppValues.clear();
        sp.answerButton(QStringLiteral("OK"));
        windowOf(doc)->showApplicationValues();
        // With no values stored, the command shows a fixed notice instead of the list.
        QCOMPARE(sp.last().text, QStringLiteral("No application values have been specified yet."));

        gAppValues = QStringLiteral("a ");
        sp.answerButton(QStringLiteral("OK"));
        windowOf(doc)->showApplicationValues();
        QCOMPARE(sp.last().text, QStringLiteral("The application values are:  a "));
    }
};

PELLAMOR_TEST_MAIN(TestTokenCheck)
#include "tst_tokencheck.moc"
