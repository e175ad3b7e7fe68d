/*
 * Tests the cross-tabulation dialog and the CrossTabulate command and window actions that use it.
 * Cell data comes from buildCells, called with a string of values, a list of groups and a list of
 * cells. Each test then queues scripted answers for the modal dialog and for the message boxes.
 * Afterwards it checks the group numbers and the picture flag written through exec's pointers, the
 * text of the rslt document and any picture document. Some callbacks replace or clear the cells
 * while the dialog is open, which shows the command checks the cells again after the dialog
 * returns. cleanup closes every document so each test starts without a results or picture window.
 */
#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "dialogs/crosstabdlg.h"
#include "documents/pictdoc.h"
#include "documents/textdoc.h"
#include "engine/cells.h"
#include "engine/crosstab.h"
#include "windows/pictwin.h"
#include "windows/textwin.h"

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The worked example's cells: groups 1 (xy) and 2 (mn), one value a.
void buildExample()
{
    // Each cell key takes one letter from each group in order, x or y then m or n, so the four
    // cells cover every pairing of the two groups.
    buildCells(QStringLiteral("a "), QStringList{QStringLiteral("xy"), QStringLiteral("mn")},
               {{QStringLiteral("xm"), 3, 1}, {QStringLiteral("ym"), 1, 3}, {QStringLiteral("xn"), 2, 0},
                {QStringLiteral("yn"), 1, 1}});
}

// Queues the dialog answered by clicking the given output buttons, typing
// the two entries (null: left as they are) and clicking the button named last.
void answerCrossTab(const QStringList& clicks, const QString& first = QString(),
                    const QString& second = QString())
{
    // The lambda captures by value because the dialog only runs later, inside exec, after this
    // function has returned.
    scriptedPrompts().answerDialog([=](QDialog* d) {
        auto* dialog = qobject_cast<CrossTabDlg*>(d);
        // qobject_cast rejects any other dialog instead of reaching into widgets it does not have.
        if (!dialog)
            return int(QDialog::Rejected);
        if (!first.isNull())
            dialog->mGroup1Entry->setText(first);
        if (!second.isNull())
            dialog->mGroup2Entry->setText(second);
        // Clicks run in list order, so a later radio button overrides an earlier one. The last
        // click decides whether the dialog closes.
        for (const QString& click : clicks)
            dialog->findChild<QAbstractButton*>(click)->click();
        // Returning result() passes on what the clicked button did: accepted after a valid OK,
        // rejected after Cancel.
        return dialog->result();
    });
}

} // namespace

class TestCrossTabDlg : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        QVERIFY(scriptedPrompts().allAnswered());
        scriptedPrompts().clear();
        // Closing the documents matters because tests check pictDoc() for null and compare the
        // results text exactly.
        closeAllDocuments();
    }

    void widgets();
    void validation_data();
    void validation();
    void returnKeyValidates();
    void outputChoice_data();
    void outputChoice();

    void cancelTouchesNothing();
    void okWithoutChoiceWritesText();
    void pictureFromTheMenu();
    void menuChecksTheCellsFirst();
    void cellsGoneWhileTheDialogRan();
    void groupGoneWhileTheDialogRan();
};

void TestCrossTabDlg::widgets()
{
    CrossTabDlg dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("CrossTabDlg"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Cross-tabulation"));
    struct Expect
    {
        const char* name;
        QString text;
    };
    const QList<Expect> labels = {{"textLabel2", QStringLiteral("Group numbers:")},
                                  {"textLabel1", QStringLiteral("&")}};
    for (const Expect& e : labels)
        QCOMPARE(dialog.findChild<QLabel*>(QLatin1String(e.name))->text(), e.text);
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("textLabel1"))->buddy(), nullptr);
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("mGroup1Entry"))->text(), QStringLiteral("1"));
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("mGroup2Entry"))->text(), QStringLiteral("2"));
    QVERIFY(dialog.mGroup1Entry->maximumWidth() <= 40);
    QVERIFY(dialog.mGroup2Entry->maximumWidth() <= 40);
    QVERIFY(dialog.findChild<QGroupBox*>(QStringLiteral("mOutputGroup"))->title().isEmpty());
    auto* picture = dialog.findChild<QRadioButton*>(QStringLiteral("mPictureButton"));
    auto* text = dialog.findChild<QRadioButton*>(QStringLiteral("mTextButton"));
    QCOMPARE(picture->text(), QStringLiteral("Picture"));
    QCOMPARE(text->text(), QStringLiteral("Text"));
    QVERIFY(!picture->isChecked());
    QVERIFY(text->isChecked());
    // The ids matter because the chosen id decides the picture flag, with 0 for the picture button
    // and 1 for the text button.
    QCOMPARE(dialog.mOutputButtons->id(picture), 0);
    QCOMPARE(dialog.mOutputButtons->id(text), 1);
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("mCancelButton"))->text(), QStringLiteral("Cancel"));
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("mOKButton"));
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(ok->isDefault());
    QCOMPARE(dialog.layout()->sizeConstraint(), QLayout::SetFixedSize);
}

// validation() builds five groups, so every row is measured against the range 1 to 5.
void TestCrossTabDlg::validation_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<int>("group1");
    QTest::addColumn<int>("group2");
    QTest::newRow("as offered") << "1" << "2" << "" << 1 << 2;
    // The same group on both axes is accepted.
    QTest::newRow("the same group twice") << "2" << "2" << "" << 2 << 2;
    QTest::newRow("the last group") << "5" << "3" << "" << 5 << 3;
    QTest::newRow("one past the last, second entry")
        << "1" << "6" << "\"6\" is not a valid number in the range 1...5" << 0 << 0;
    // Both entries are wrong here, but only the first one is reported, so validation stops at the
    // first bad entry.
    QTest::newRow("first entry reported first")
        << "x" << "9" << "\"x\" is not a valid number in the range 1...5" << 0 << 0;
    QTest::newRow("zero") << "0" << "1" << "\"0\" is not a valid number in the range 1...5" << 0 << 0;
    QTest::newRow("negative") << "-1" << "1" << "\"-1\" is not a valid number in the range 1...5" << 0 << 0;
    QTest::newRow("empty") << "" << "1" << "\"\" is not a valid number in the range 1...5" << 0 << 0;
    QTest::newRow("not whole") << "1" << "2.0" << "\"2.0\" is not a valid number in the range 1...5" << 0 << 0;
    // The typed text appears verbatim, with its percent sign, ampersand and angle brackets kept,
    // rather than read as placeholders or markup.
    QTest::newRow("typed as is in the message")
        << "1" << "%2 & <b>" << "\"%2 & <b>\" is not a valid number in the range 1...5" << 0 << 0;
}

void TestCrossTabDlg::validation()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, message);
    QFETCH(int, group1);
    QFETCH(int, group2);
    buildCells(QStringLiteral("ab"), QStringList{"a", "b", "c", "d", "e"}, {});
    ScriptedPrompts& sp = scriptedPrompts();
    bool stayedOpen = false;
    sp.answerDialog([&](QDialog* d) {
        auto* dialog = static_cast<CrossTabDlg*>(d);
        dialog->mGroup1Entry->setText(first);
        dialog->mGroup2Entry->setText(second);
        dialog->mOKButton->click();
        // After a refused OK the dialog stays open with no accepted result, and the information
        // box is the only prompt.
        stayedOpen = dialog->result() != QDialog::Accepted;
        return dialog->result();
    });
    if (!message.isEmpty())
        sp.answerButton(PromptButton::ok());
    int h = 0;
    int v = 0;
    bool picture = false;
    CrossTabDlg dialog;
    const int result = dialog.exec(&h, &v, &picture);
    // In refusal rows h and v stay 0, so the pointers are written only when the entries are
    // accepted.
    QCOMPARE(h, group1);
    QCOMPARE(v, group2);
    QVERIFY(!picture);
    if (message.isEmpty()) {
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(sp.messages().isEmpty());
    } else {
        QVERIFY(stayedOpen);
        QCOMPARE(sp.messages(), QStringList{message});
        QCOMPARE(sp.last().caption, QStringLiteral("Pellamor"));
        QCOMPARE(sp.last().icon, Prompts::Information);
    }
}

void TestCrossTabDlg::returnKeyValidates()
{
    buildCells(QStringLiteral("ab"), QStringList{"a", "b", "c"}, {});
    scriptedPrompts().answerDialog([](QDialog* d) {
        auto* dialog = static_cast<CrossTabDlg*>(d);
        // The dialog is shown so the key event reaches the entry. Return then activates the
        // default OK button and runs the same validation as a click.
        dialog->show();
        dialog->mGroup2Entry->setText(QStringLiteral("3"));
        QTest::keyClick(dialog->mGroup2Entry, Qt::Key_Return);
        return dialog->result();
    });
    int h = 0;
    int v = 0;
    bool picture = false;
    CrossTabDlg dialog;
    QCOMPARE(dialog.exec(&h, &v, &picture), int(QDialog::Accepted));
    QCOMPARE(v, 3);
}

void TestCrossTabDlg::outputChoice_data()
{
    QTest::addColumn<QStringList>("clicks");
    // preset is the picture flag passed into exec. The rows show the flag afterwards follows the
    // radio button last chosen, or false when none is clicked.
    QTest::addColumn<bool>("preset");
    QTest::addColumn<bool>("picture");
    QTest::newRow("untouched keeps the preset") << QStringList{"mOKButton"} << false << false;
    QTest::newRow("picture") << QStringList{"mPictureButton", "mOKButton"} << false << true;
    QTest::newRow("picture, then text")
        << QStringList{"mPictureButton", "mTextButton", "mOKButton"} << false << false;
    QTest::newRow("text over a picture preset") << QStringList{"mTextButton", "mOKButton"} << true << false;
}

void TestCrossTabDlg::outputChoice()
{
    QFETCH(QStringList, clicks);
    QFETCH(bool, preset);
    QFETCH(bool, picture);
    buildExample();
    answerCrossTab(clicks);
    int h = 0;
    int v = 0;
    bool wantPicture = preset;
    CrossTabDlg dialog;
    QCOMPARE(dialog.exec(&h, &v, &wantPicture), int(QDialog::Accepted));
    QCOMPARE(wantPicture, picture);
    QCOMPARE(h, 1);
    QCOMPARE(v, 2);
}

void TestCrossTabDlg::cancelTouchesNothing()
{
    buildExample();
    // The saved results text and the unmodified picture act as markers. Choosing the picture
    // button and other groups and then cancelling must change neither of them.
    newSavedDocument(rslt, QStringLiteral("earlier results\n"));
    PictDoc::newPicture(QStringLiteral("Scattergram"), 40, 30, true);
    PictDoc* picture = pictDoc();
    picture->setModified(false);
    answerCrossTab({QStringLiteral("mPictureButton"), QStringLiteral("mCancelButton")},
                   QStringLiteral("2"), QStringLiteral("1"));
    CrossTabulate();
    QCOMPARE(resultsText(), QStringLiteral("earlier results\n"));
    QVERIFY(!textDoc(rslt)->isModified());
    QCOMPARE(pictDoc(), picture);
    QCOMPARE(picture->pictWin()->windowTitle(), QStringLiteral("Scattergram"));
    QVERIFY(!picture->isModified());
}

void TestCrossTabDlg::okWithoutChoiceWritesText()
{
    buildExample();
    answerCrossTab({QStringLiteral("mOKButton")});
    CrossTabulate();
    // With no output choice the text radio button's default applies, so the table is appended to
    // the results and no picture document is created.
    QVERIFY(resultsText().contains(QStringLiteral("Group #1 -- horizontally.\nGroup #2 -- vertically.")));
    QVERIFY(resultsText().contains(QStringLiteral("∑ a:    5  83:    2  33|    7  58\n")));
    QVERIFY(!pictDoc());
}

void TestCrossTabDlg::pictureFromTheMenu()
{
    buildExample();
    TextWin* win = newSavedDocument(rslt)->textWin();
    answerCrossTab({QStringLiteral("mPictureButton"), QStringLiteral("mOKButton")});
    // Triggering the window's action goes through the same dialog. Choosing a picture creates a
    // picture window with a pixmap and writes nothing to the results.
    win->mCrossTabulationAction->trigger();
    QVERIFY(pictDoc());
    QCOMPARE(pictDoc()->pictWin()->windowTitle(), QStringLiteral("Cross Tabulation"));
    QVERIFY(!pictDoc()->pictWin()->mPictureLabel->pixmap().isNull());
    QCOMPARE(resultsText(), QString());
}

void TestCrossTabDlg::menuChecksTheCellsFirst()
{
    TextWin* win = newSavedDocument(rslt)->textWin();
    ScriptedPrompts& sp = scriptedPrompts();
    // With no cells only a message appears and the dialog is never shown. The single record
    // confirms that.
    sp.answerButton(PromptButton::ok());
    win->crossTabulation();
    QCOMPARE(sp.messages(), QStringList{QStringLiteral("There are no cells!")});
    QCOMPARE(sp.records.size(), 1);

    // Cells edited since loading: the question comes first, Cancel stops.
    buildExample();
    // Marking the cells modified makes the command ask a question before the dialog. Answering
    // Cancel ends the command without the dialog and without output.
    gCellsModified = true;
    sp.clear();
    sp.answerButton(PromptButton::cancel());
    win->crossTabulation();
    QCOMPARE(sp.records.size(), 1);
    QVERIFY(sp.last().text.startsWith(QStringLiteral("You have modified the cell window since loading.")));
    QCOMPARE(resultsText(), QString());
}

void TestCrossTabDlg::cellsGoneWhileTheDialogRan()
{
    buildExample();
    TextWin* win = newSavedDocument(rslt)->textWin();
    scriptedPrompts().answerDialog([](QDialog* d) {
        // As when an open request closes the cell document meanwhile.
        ClearCells();
        static_cast<CrossTabDlg*>(d)->mOKButton->click();
        return int(QDialog::Accepted);
    });
    scriptedPrompts().answerButton(PromptButton::ok());
    win->crossTabulation();
    QCOMPARE(scriptedPrompts().messages(), QStringList{QStringLiteral("There are no cells!")});
    QCOMPARE(resultsText(), QString());
}

void TestCrossTabDlg::groupGoneWhileTheDialogRan()
{
    buildCells(QStringLiteral("ab"), QStringList{"xy", "mn", "pq"}, {{QStringLiteral("xmp"), 1, 1}});
    scriptedPrompts().answerDialog([](QDialog* d) {
        auto* dialog = static_cast<CrossTabDlg*>(d);
        // Group 3 is valid when OK is clicked, but the two-group cells that replace the data
        // before exec returns make the command refuse it afterwards with its own message.
        dialog->mGroup2Entry->setText(QStringLiteral("3"));
        dialog->mOKButton->click();
        // Other cells with fewer groups replace them before the dialog returns.
        buildCells(QStringLiteral("ab"), QStringList{"xy", "mn"}, {{QStringLiteral("xm"), 1, 1}});
        return dialog->result();
    });
    scriptedPrompts().answerButton(PromptButton::ok());
    CrossTabulate();
    QCOMPARE(scriptedPrompts().messages(),
             QStringList{QStringLiteral("Group #3 is not among the groups in memory.")});
    QCOMPARE(resultsText(), QString());
}

PELLAMOR_TEST_MAIN(TestCrossTabDlg)
#include "tst_crosstabdlg.moc"
