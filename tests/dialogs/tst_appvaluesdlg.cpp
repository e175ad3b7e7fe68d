/*
 * Tests the application-values dialog by running it modally with scripted answers. Each test
 * queues a callback through scriptedPrompts() that acts on the open dialog before exec returns.
 * The tests check the caption, the labels, the widgets found by object name, and how typed factors
 * are cleaned and validated. An accepted entry rewrites gAppValues and gAppValueCount. A refused
 * one leaves them as they were and raises a warning that a queued OK answers.
 */
#include "dialogs/appvaluesdlg.h"
#include "engine/cells.h"
#include "testmain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class TestAppValuesDlg : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function. Any queued answer left unused means the dialog raised fewer
    // prompts than the test expected, so the test fails here.
    void cleanup()
    {
        QVERIFY(scriptedPrompts().allAnswered());
        scriptedPrompts().clear();
    }

    // The callback reads the widgets while exec is running, then rejects, so exec's return value
    // and the captured texts can be checked afterwards.
    void opensWithTheCandidates()
    {
        QString caption, label, entry;
        int instructionLength = 0;
        scriptedPrompts().answerDialog([&](QDialog* d) {
            auto* dialog = static_cast<AppValuesDlg*>(d);
            caption = dialog->windowTitle();
            label = dialog->mFactorsLabel->text();
            entry = dialog->mFactorsEntry->text();
            instructionLength = dialog->mInstructionsLabel->text().size();
            return int(QDialog::Rejected);
        });
        AppValuesDlg dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("AppValuesDlg"));
        QCOMPARE(dialog.exec(9, QStringLiteral("abc")), int(QDialog::Rejected));
        QCOMPARE(caption, QStringLiteral("Choose application value(s)"));
        QCOMPARE(label, QStringLiteral("Enter 1..9 factors here:"));
        QCOMPARE(entry, QStringLiteral("abc"));
        QCOMPARE(instructionLength, 655);
    }

    void childWidgetsAreNamed()
    {
        AppValuesDlg dialog;
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("mInstructionsLabel")), dialog.mInstructionsLabel);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("mFactorsLabel")), dialog.mFactorsLabel);
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("mFactorsEntry")), dialog.mFactorsEntry);
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("mOKButton")), dialog.mOKButton);
    }

    void validation_data()
    {
        QTest::addColumn<QString>("legal");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cleaned");
        // The cleaned column is the entry text read back after OK. The values column is what
        // gAppValues holds afterwards, so the two can differ.
        QTest::addColumn<QString>("warning"); // empty: accepted
        QTest::addColumn<QString>("values");
        QTest::addColumn<int>("count");

        QTest::newRow("blanks removed") << "ab" << "a b" << "ab" << "" << "ab" << 2;
        // The entry shows "a" but the stored values keep a trailing blank. The count is 2, the
        // number of stored characters, not the single factor typed.
        QTest::newRow("one value with its blank") << "ab" << " a" << "a" << "" << "a " << 2;
        QTest::newRow("order kept") << "abcd" << "dca" << "dca" << "" << "dca" << 3;
        QTest::newRow("nine values") << "abcdefghi" << "ihgfedcba" << "ihgfedcba" << ""
                                     << "ihgfedcba" << 9;
        QTest::newRow("blank only") << "ab" << "   " << ""
                                    << "You must specify at least one non-blank character." << "" << 0;
        // "aba" both repeats a and contains the illegal b, yet only the repeat is reported, so the
        // repeat check runs before the legal-character check.
        QTest::newRow("repeated before illegal")
            << "a" << "aba" << "aba" << "There are repeated factors in \"aba\"." << "" << 0;
        // Ten characters against a limit of 9 are refused even though every character is legal.
        QTest::newRow("too long") << "abcdefghij" << "abcdefghij" << "abcdefghij"
                                  << "\"abcdefghij\" is too long.  You must specify at most 9 values."
                                  << "" << 0;
        QTest::newRow("illegal, case respected")
            << "ab" << "aB" << "aB" << "Illegal character \"B\" in string." << "" << 0;
    }

    void validation()
    {
        QFETCH(QString, legal);
        QFETCH(QString, typed);
        QFETCH(QString, cleaned);
        QFETCH(QString, warning);
        QFETCH(QString, values);
        QFETCH(int, count);

        ScriptedPrompts& sp = scriptedPrompts();
        // Marker values let the refusal rows prove that a rejected entry leaves both globals
        // untouched.
        gAppValues = QStringLiteral("zz");
        gAppValueCount = 7;
        QString shownEntry;
        // The entry is read back after the click, so shownEntry records what the dialog put in the
        // field while validating, whether it accepted or not.
        sp.answerDialog([&](QDialog* d) {
            auto* dialog = static_cast<AppValuesDlg*>(d);
            dialog->mFactorsEntry->setText(typed);
            dialog->mOKButton->click();
            shownEntry = dialog->mFactorsEntry->text();
            // After a refusal the user gives up with Escape.
            return dialog->result() == QDialog::Accepted ? int(QDialog::Accepted)
                                                         : int(QDialog::Rejected);
        });
        // A refusal raises one warning box. Queuing its OK only then keeps the accepted rows free
        // of an unused answer that cleanup would flag.
        if (!warning.isEmpty())
            sp.answerButton(QStringLiteral("OK"));

        AppValuesDlg dialog;
        const int result = dialog.exec(9, legal);
        QCOMPARE(shownEntry, cleaned);
        if (warning.isEmpty()) {
            QCOMPARE(result, int(QDialog::Accepted));
            QCOMPARE(gAppValues, values);
            QCOMPARE(gAppValueCount, count);
        } else {
            QCOMPARE(result, int(QDialog::Rejected));
            QCOMPARE(sp.last().icon, Prompts::Warning);
            QCOMPARE(sp.last().caption, QStringLiteral("Pellamor"));
            QCOMPARE(sp.last().text, warning);
            QCOMPARE(gAppValues, QStringLiteral("zz"));
            QCOMPARE(gAppValueCount, 7);
        }
    }
};

PELLAMOR_TEST_MAIN(TestAppValuesDlg)
#include "tst_appvaluesdlg.moc"
