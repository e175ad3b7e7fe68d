/*
 * Tests the factor specification dialog against the global spec list gFactorSpecs, the token
 * document and scripted prompts. Each test starts with the five groups of kFive, a fresh
 * unmodified token document and gTokensChecked set. Each test ends by requiring that every queued
 * answer was asked for. Tests drive the dialog through its spin box, line edits and buttons, and
 * through showGroup and the document. They then compare the rendered specs, the document's
 * modified flag, gSpecGroup, the shown fields and the recorded prompts. An answer has to be queued
 * before the action that raises its prompt, because the prompt is asked during that action.
 */
#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "dialogs/specifydlg.h"
#include "documents/tokendoc.h"
#include "engine/cells.h"
#include "engine/factorspec.h"
#include "windows/textwin.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {

// Specs use the "default:factors" form that parseSpecs reads and renderSpecs writes back. For
// example, "c:cd" is group 3, with default c and factors cd.
const QStringList kFive{"a:ab", "b:bc", "c:cd", "d:de", "e:ef"};

} // namespace

class TestSpecifyDlg : public QObject
{
    Q_OBJECT

private:
    TokenDoc* mDoc = nullptr;
    // Tests reach the dialog's widgets directly through the global instance.
    SpecifyDlg* dlg() const { return gSpecifyDlg; }

    // Both fields are compared, so a test fails if the factors or the default shown for the
    // current group differ.
    void showFields(const QString& legal, const QString& def)
    {
        QCOMPARE(dlg()->mLegalValues->text(), legal);
        QCOMPARE(dlg()->mDefaultValue->text(), def);
    }

private slots:
    // Queued prompts are cleared first so answers left by a failed earlier test cannot leak in.
    // The flags are reset so later checks of isModified and gTokensChecked reflect only this
    // test's actions.
    void init()
    {
        scriptedPrompts().clear();
        gFactorSpecs = parseSpecs(kFive);
        newDocument(tokn, QString());
        mDoc = static_cast<TokenDoc*>(gDoc[tokn]);
        mDoc->setModified(false);
        gTokensChecked = true;
    }
    void cleanup()
    {
        // This fails when an answer was queued but its prompt never appeared.
        QVERIFY(scriptedPrompts().allAnswered());
        closeAllDocuments();
    }

    // With five groups, the spin box ranges from 1 to 5. Group 1, "a:ab", shows factors "ab" and
    // default "a".
    void startsOnGroupOne()
    {
        QCOMPARE(dlg()->windowTitle(), QStringLiteral("Factor Specification"));
        QCOMPARE(dlg()->mNumGroupsLabel->text(), QStringLiteral(" of 5"));
        QCOMPARE(dlg()->mCurGroup->minimum(), 1);
        QCOMPARE(dlg()->mCurGroup->maximum(), 5);
        QCOMPARE(dlg()->mCurGroup->value(), 1);
        QCOMPARE(gSpecGroup, 1);
        showFields(QStringLiteral("ab"), QStringLiteral("a"));
    }

    void childWidgetsAreNamed()
    {
        // Each widget's object name must equal its member name so that findChild finds the same
        // pointer.
        const QList<QPair<QWidget*, const char*>> expected = {
            {dlg()->mCheckAllButton, "mCheckAllButton"}, {dlg()->mSetNumberButton, "mSetNumberButton"},
            {dlg()->mGroupLabel, "mGroupLabel"},         {dlg()->mCurGroup, "mCurGroup"},
            {dlg()->mNumGroupsLabel, "mNumGroupsLabel"}, {dlg()->textLabel2, "textLabel2"},
            {dlg()->mLegalValues, "mLegalValues"},       {dlg()->textLabel3, "textLabel3"},
            {dlg()->mDefaultValue, "mDefaultValue"},     {dlg()->mModifyGroupButton, "mModifyGroupButton"}};
        for (const auto& [widget, name] : expected)
            QCOMPARE(dlg()->findChild<QWidget*>(QLatin1String(name)), widget);
    }

    // Columns: stored is group 3 before editing, typedDefault goes into the default field, answer
    // replies to the save question, group3 is the expected rendered spec, and saved says whether
    // the document becomes modified.
    void steppingAsksAboutAnEditedGroup_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typedDefault");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("group3");
        QTest::addColumn<bool>("saved");
        QTest::newRow("yes stores") << "c:cd" << "x" << "Yes" << "x:xyz" << true;
        QTest::newRow("no drops") << "c:cd" << "x" << "No" << "c:cd" << false;
        // The field shows an unknown default as empty; left so, it stays unknown.
        QTest::newRow("unknown default left empty")
            << "\\0:" << QString() << "Yes" << "\\0:xyz" << true;
        // A default that is typed replaces the unknown one, giving "y:xyz".
        QTest::newRow("unknown default given")
            << "\\0:" << "y" << "Yes" << "y:xyz" << true;
    }
    // Group 3 is shown and its factors are changed to "xyz". Stepping the spin box to 4 then
    // raises exactly one critical Yes/No question. Yes stores the fields, as in "x:xyz", and No
    // keeps the old spec. In both cases group 4, "d:de", is displayed next.
    void steppingAsksAboutAnEditedGroup()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typedDefault);
        QFETCH(QString, answer);
        QFETCH(QString, group3);
        QFETCH(bool, saved);

        ScriptedPrompts& sp = scriptedPrompts();
        // The dialog numbers groups from 1, so index 2 is group 3.
        gFactorSpecs[2] = parseSpecs({stored}).first();
        dlg()->showGroup(3);
        dlg()->mLegalValues->setText(QStringLiteral("xyz"));
        dlg()->mDefaultValue->setText(typedDefault);
        // The answer must be queued before setValue, because the question is asked inside the
        // value change.
        sp.answerButton(answer);
        dlg()->mCurGroup->setValue(4);

        QCOMPARE(sp.records.size(), 1);
        QCOMPARE(sp.last().icon, Prompts::Critical);
        QCOMPARE(sp.last().caption, QStringLiteral("Pellamor"));
        QCOMPARE(sp.last().text, QStringLiteral("Save modified group #3?"));
        QCOMPARE(sp.last().buttons, (QStringList{"&Yes", "&No"}));
        QCOMPARE(renderSpecs(gFactorSpecs).at(2), group3);
        QCOMPARE(mDoc->isModified(), saved);
        // Storing a group clears gTokensChecked, while declining leaves it as init set it.
        QCOMPARE(gTokensChecked, !saved);
        QCOMPARE(gSpecGroup, 4);
        showFields(QStringLiteral("de"), QStringLiteral("d"));
    }

    // Stepping up through all groups and back down without edits must ask nothing. Group 2 holds
    // an empty spec, so even an empty group's shown fields must count as unedited.
    void steppingWithoutEditsAsksNothing()
    {
        gFactorSpecs[1] = FactorSpec(QChar(), QString());  // a column without factors yet
        dlg()->showGroup(1);
        for (int g = 2; g <= 5; ++g)
            dlg()->mCurGroup->setValue(g);
        for (int g = 4; g >= 1; --g)
            dlg()->mCurGroup->setValue(g);
        QVERIFY(scriptedPrompts().records.isEmpty());
        QVERIFY(!mDoc->isModified());
        QCOMPARE(gSpecGroup, 1);
    }

    // What the document holds the fields hold, and leaving a group unedited
    // asks nothing and stores nothing, however long or odd its factors.
    void untouchedGroupIsNeverModified_data()
    {
        QTest::addColumn<QString>("legal");
        // This builds 40000 different characters starting at U+0100, one long factor string.
        QString many;
        for (int i = 0; i < 40000; ++i)
            many += QChar(0x100 + i);
        QTest::newRow("40000 factors") << many;
        QTest::newRow("carriage return read from a file") << QStringLiteral("a\rb");
        QTest::newRow("line separator") << QStringLiteral("a\u2028b");
    }
    void untouchedGroupIsNeverModified()
    {
        QFETCH(QString, legal);
        // The first factor is used as the default so that the spec is well formed.
        gFactorSpecs[0] = FactorSpec(legal.at(0), legal);
        const QVector<FactorSpec> before = gFactorSpecs;
        dlg()->showGroup(1);
        QCOMPARE(dlg()->mLegalValues->text(), legal);

        // Stepping away and back, then pressing modify, must never treat the field as differing
        // from the stored factors, for any of the three rows.
        dlg()->mCurGroup->setValue(2);
        dlg()->mCurGroup->setValue(1);
        dlg()->mModifyGroupButton->click();
        QVERIFY(scriptedPrompts().records.isEmpty());
        QVERIFY(gFactorSpecs == before);
        QVERIFY(!mDoc->isModified());
        QVERIFY(gTokensChecked);
    }

    void defaultMustBeOneCharacter_data()
    {
        // named is the text the message quotes. A cleared field and a lone line break are both
        // quoted as empty.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("named");
        QTest::newRow("cleared") << QString() << QString();
        QTest::newRow("pasted line break") << "\n" << QString();
    }
    // An invalid default rejects the edit with one information message. The fields then revert to
    // the stored group 2, "bc" and "b", and neither the specs nor the document change.
    void defaultMustBeOneCharacter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, named);

        ScriptedPrompts& sp = scriptedPrompts();
        dlg()->showGroup(2);
        dlg()->mLegalValues->setText(QStringLiteral("bcx"));
        dlg()->mDefaultValue->setText(typed);
        // This answers the information box.
        sp.answerButton(QStringLiteral("OK"));
        dlg()->mModifyGroupButton->click();

        QCOMPARE(sp.messages(),
                 QStringList{QStringLiteral("The default factor \"%1\" should contain exactly one character.").arg(named)});
        QCOMPARE(sp.last().icon, Prompts::Information);
        showFields(QStringLiteral("bc"), QStringLiteral("b"));
        QCOMPARE(renderSpecs(gFactorSpecs), kFive);
        QVERIFY(!mDoc->isModified());
    }

    // The default field holds at most one character: of more it keeps the
    // first whole one, as a field with room for one character would.
    void defaultFieldKeepsOneCharacter_data()
    {
        // Columns: before is the field's starting text, pasted is the clipboard text (used when
        // non-empty), typed is key text otherwise, and after is the expected content.
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor");   // -1: all of it selected
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600, two code units
        QTest::newRow("two letters pasted") << QString() << 0 << "xy" << QString() << "x";
        QTest::newRow("a word pasted over the default") << "b" << -1 << "xyz" << QString() << "x";
        // The field already holds one character, so a paste at its end adds nothing.
        QTest::newRow("pasted after the default") << "b" << 1 << "xy" << QString() << "b";
        // A surrogate pair counts as one character and is kept whole; the letter after it is
        // dropped.
        QTest::newRow("outside the plane, then a letter")
            << QString() << 0 << smile + QStringLiteral("x") << QString() << smile;
        QTest::newRow("a letter, then outside the plane")
            << QString() << 0 << QStringLiteral("x") + smile << QString() << "x";
        // A typed key is refused like a paste once a character is present.
        QTest::newRow("a second letter typed") << "b" << 1 << QString() << "x" << "b";
        // A line copied with the break before it: the break would stay unseen.
        QTest::newRow("line feed, then a letter") << QString() << 0 << "\nd" << QString() << "d";
        QTest::newRow("CR LF, then a letter") << QString() << 0 << "\r\nd" << QString() << "d";
        QTest::newRow("paragraph separator, then a letter")
            << QString() << 0 << QStringLiteral("\u2029d") << QString() << "d";
        // The selection is replaced, the leading separator is skipped, and the whole pair after it
        // is kept.
        QTest::newRow("line separator, then outside the plane")
            << "b" << -1 << QStringLiteral("\u2028") + smile + QStringLiteral("x") << QString() << smile;
        QTest::newRow("a letter, then a line break") << QString() << 0 << "d\n" << QString() << "d";
    }
    void defaultFieldKeepsOneCharacter()
    {
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(QString, pasted);
        QFETCH(QString, typed);
        QFETCH(QString, after);

        // The field is driven directly, so only its own input handling limits the text.
        QLineEdit* field = dlg()->mDefaultValue;
        field->setText(before);
        if (cursor < 0)
            field->selectAll();
        else
            field->setCursorPosition(cursor);
        if (!pasted.isEmpty()) {
            QGuiApplication::clipboard()->setText(pasted);
            field->paste();
        } else {
            // A key press with code 0 still carries text for the line edit to insert.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
            QApplication::sendEvent(field, &press);
        }
        QCOMPARE(field->text(), after);
    }

    // Modify stores a group without validating it: "q:bb" has a default outside its factors and a
    // repeated factor. Only check all reports group 2 as invalid.
    void modifyStoresWithoutChecking()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        dlg()->showGroup(2);
        dlg()->mLegalValues->setText(QStringLiteral("bb"));
        dlg()->mDefaultValue->setText(QStringLiteral("q"));
        sp.answerButton(QStringLiteral("Yes"));
        dlg()->mModifyGroupButton->click();
        QCOMPARE(renderSpecs(gFactorSpecs).at(1), QStringLiteral("q:bb"));
        QCOMPARE(sp.messages(), QStringList{QStringLiteral("Save modified group #2?")});

        // This answers the invalid-group message.
        sp.answerButton(QStringLiteral("OK"));
        dlg()->mCheckAllButton->click();
        QCOMPARE(sp.last().text,
                 QStringLiteral("Invalid group #2:  The default character \"q\" is not one of the factors \"bb\"."));
    }

    // Line breaks typed into the factors field are removed on store, so "b\nc\r\nd" becomes "bcd".
    // Writing the file then emits the text with CRLF endings, followed by a spec block whose lines
    // hold the default then the factors, such as "; aab" for "a:ab".
    void lineBreaksStrippedOnSave()
    {
        // The temporary directory and the file inside it are removed when the test returns.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("t.tkn"));
        mDoc->setText(QStringLiteral("(ab\n"));
        mDoc->setFileName(file);
        gFactorSpecs = parseSpecs({"a:ab", "b:bc"});
        dlg()->showGroup(2);

        ScriptedPrompts& sp = scriptedPrompts();
        dlg()->mLegalValues->setText(QStringLiteral("b\nc\r\nd"));
        sp.answerButton(QStringLiteral("Yes"));
        dlg()->mModifyGroupButton->click();
        QCOMPARE(renderSpecs(gFactorSpecs).at(1), QStringLiteral("b:bcd"));

        QVERIFY(mDoc->writeFile());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("(ab\r\n; Factor specifications...\r\n; aab\r\n; bbcd\r\n"));
    }

    // Check all first asks to save the edited group 2 and stores factors "b" on Yes. It then
    // validates and stops at group 2 with the "less than two factors" message. Group 2 stays shown
    // and gTokensChecked ends false.
    void checkAllAsksFirstThenStopsAtTheFailure()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        dlg()->showGroup(2);
        dlg()->mLegalValues->setText(QStringLiteral("b"));
        sp.answerButton(QStringLiteral("Yes"));
        sp.answerButton(QStringLiteral("OK"));
        dlg()->mCheckAllButton->click();

        QCOMPARE(sp.messages(), (QStringList{QStringLiteral("Save modified group #2?"),
                                             QStringLiteral("Invalid group #2:  There are less than two factors.")}));
        QCOMPARE(gSpecGroup, 2);
        QCOMPARE(dlg()->mCurGroup->value(), 2);
        showFields(QStringLiteral("b"), QStringLiteral("b"));
        QVERIFY(!gTokensChecked);
    }

    // With all five groups valid, check all asks nothing, ends on group 5 and leaves
    // gTokensChecked true.
    void checkAllOfValidGroupsEndsOnTheLast()
    {
        dlg()->mCheckAllButton->click();
        QVERIFY(scriptedPrompts().records.isEmpty());
        QCOMPARE(gSpecGroup, 5);
        QVERIFY(gTokensChecked);
    }

    void setNumberOfGroups_data()
    {
        // answer is the number entered, ok says whether the input was accepted, count is the
        // expected number of groups, and modified is the expected document flag.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("modified");
        QTest::newRow("fewer") << 3 << true << 3 << true;
        QTest::newRow("more") << 7 << true << 7 << true;
        QTest::newRow("cancelled") << 3 << false << 5 << false;
    }
    // Changing the count drops the unsaved edit to group 5 without a save question, so only the
    // number prompt is recorded. It then returns to group 1. Shrinking keeps the first groups,
    // growing appends groups rendered "?:..", and cancelling keeps five groups and an unmodified
    // document.
    void setNumberOfGroups()
    {
        QFETCH(int, answer);
        QFETCH(bool, ok);
        QFETCH(int, count);
        QFETCH(bool, modified);

        ScriptedPrompts& sp = scriptedPrompts();
        dlg()->showGroup(5);
        dlg()->mLegalValues->setText(QStringLiteral("unsaved"));
        sp.answerInt(answer, ok);
        dlg()->mSetNumberButton->click();

        QCOMPARE(sp.records.size(), 1);  // no save question
        QCOMPARE(gFactorSpecs.size(), count);
        QCOMPARE(dlg()->mNumGroupsLabel->text(), QStringLiteral(" of %1").arg(count));
        QCOMPARE(dlg()->mCurGroup->maximum(), count);
        QCOMPARE(gSpecGroup, 1);
        QCOMPARE(dlg()->mCurGroup->value(), 1);
        showFields(QStringLiteral("ab"), QStringLiteral("a"));
        // With count 3 the last group is "c:cd"; with count 7 group 7 is "?:..".
        QCOMPARE(renderSpecs(gFactorSpecs).at(count - 1), count > 5 ? QStringLiteral("?:..") : kFive.at(count - 1));
        QCOMPARE(mDoc->isModified(), modified);
    }

    // Specifications cut from outside while an edited higher group is shown:
    // nothing may be asked or written past the end.
    void groupsRemovedUnderTheShownGroup()
    {
        dlg()->showGroup(5);
        dlg()->mLegalValues->setText(QStringLiteral("edited"));
        // After the list shrinks to two groups, updateGroupCount lowers the spin box maximum. The
        // edited group 5 is then dropped silently by modify and by stepping.
        gFactorSpecs.resize(2);
        dlg()->updateGroupCount();
        QCOMPARE(dlg()->mCurGroup->maximum(), 2);
        dlg()->mModifyGroupButton->click();
        dlg()->mCurGroup->setValue(1);

        QVERIFY(scriptedPrompts().records.isEmpty());
        QCOMPARE(renderSpecs(gFactorSpecs), kFive.mid(0, 2));
        QCOMPARE(gSpecGroup, 1);
        showFields(QStringLiteral("ab"), QStringLiteral("a"));
    }

    // A group shown at the document's request discards the edit without the save question and
    // without changing any spec.
    void engineShowsGroupWithoutAsking()
    {
        dlg()->showGroup(2);
        dlg()->mLegalValues->setText(QStringLiteral("edited"));
        mDoc->showSpecGroup(4);
        QVERIFY(scriptedPrompts().records.isEmpty());
        QCOMPARE(gSpecGroup, 4);
        showFields(QStringLiteral("de"), QStringLiteral("d"));
        QCOMPARE(renderSpecs(gFactorSpecs), kFive);
    }

    // The three menu actions of the token window open the dialog, generate specs from the token
    // text and list them in the results document.
    void menuCommandsReachTheDialog()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        TextWin* win = mDoc->textWin();
        dlg()->hide();
        win->mShowFactorDialogAction->trigger();
        QVERIFY(dlg()->isVisible());

        mDoc->setText(QStringLiteral("(ab\n(ca\n(b/\n"));
        // Cancelling the confirmation leaves the five specs in place.
        sp.answerButton(QStringLiteral("Cancel"));
        win->mGenerateFactorSpecsAction->trigger();
        QCOMPARE(sp.last().text, QStringLiteral("Generate factor specifications by scanning tokens?\n\n"
                                                "(These will replace the current factor specifications.)"));
        QCOMPARE(sp.last().buttons, (QStringList{"OK", "Cancel"}));
        QCOMPARE(renderSpecs(gFactorSpecs), kFive);

        // The first OK confirms generation; the second answers the prompt that follows it.
        sp.answerButton(QStringLiteral("OK"));
        sp.answerButton(QStringLiteral("OK"));
        win->mGenerateFactorSpecsAction->trigger();
        // Generation from the three token lines gives two groups, and the dialog's count label
        // follows.
        QCOMPARE(renderSpecs(gFactorSpecs), (QStringList{"a:acb", "b:ba"}));
        QCOMPARE(dlg()->mNumGroupsLabel->text(), QStringLiteral(" of 2"));

        win->mShowFactorSpecsAction->trigger();
        QVERIFY(textDoc(rslt)->text().endsWith(QStringLiteral("  1         a       acb\n  2         b       ba\n\n")));

        // The flag is cleared so that closing does not ask to save. Deferred deletes are flushed
        // so the token window is gone before the results window's action is tried.
        mDoc->setModified(false);
        closeDocument(tokn);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* results = textDoc(rslt)->textWin();
        results->mShowFactorDialogAction->trigger();
        // With the token document closed, the action beeps once.
        QCOMPARE(sp.beeps, 1);
    }
};

PELLAMOR_TEST_MAIN(TestSpecifyDlg)
#include "tst_specifydlg.moc"
