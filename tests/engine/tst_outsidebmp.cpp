// Characters outside the Basic Multilingual Plane are two UTF-16 code units.
// A factor is one unit, so every place that would take such a character as a
// factor refuses it, naming it whole and saying where it stands; everywhere
// else it stays as it is and reads back exactly.

#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "dialogs/appvaluesdlg.h"
#include "dialogs/specifydlg.h"
#include "documents/textdoc.h"
#include "documents/tokendoc.h"
#include "engine/cellcreation.h"
#include "engine/cellfiles.h"
#include "engine/cells.h"
#include "engine/conditions.h"
#include "engine/recode.h"
#include "engine/specs.h"
#include "engine/tokencheck.h"
#include "framework/textutil.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Each is a QString of two UTF-16 units, a high surrogate and then a low one; the tests use at(0)
// and at(1) when they need a half on its own.
const QString kSmile = QString::fromUtf8("\xF0\x9F\x98\x80");     // U+1F600
const QString kFraktur = QString::fromUtf8("\xF0\x9D\x94\x9E");   // U+1D51E

// How the messages name such a character.
QString named(const QString& character, const char* code)
{
    // The phrase every refusal uses; code is the hexadecimal code point without its "U+", e.g.
    // "1F600".
    return QStringLiteral("the character \"%1\" (U+%2), which lies outside the Basic Multilingual "
                          "Plane and cannot be a factor")
        .arg(character, QLatin1String(code));
}

// Four token columns: legal abc, xyz, pqr, mn; defaults a, x, p, m.
const QStringList kSpecs = {QStringLiteral("a:abc"), QStringLiteral("x:xyz"),
                            QStringLiteral("p:pqr"), QStringLiteral("m:mn")};

// The token and condition documents as read from their files, and an empty
// cell document.
void openStudy(const QString& tokens, const QString& conditions = QString())
{
    newSavedDocument(tokn, tokens, QStringLiteral("toks.tkn"));
    // Assigned after the token document is created, so kSpecs are the specifications in force
    // whatever the token text holds.
    gFactorSpecs = parseSpecs(kSpecs);
    newSavedDocument(cond, conditions, QStringLiteral("conds.cnd"));
    // An unsaved, empty cell document for creation to fill.
    newDocument(sell, QStringLiteral("cells.cel"));
}

// The token document's selection as "line:from-to" on one line.
QString tokenSelection()
{
    int lineFrom, columnFrom, lineTo, columnTo;
    textDoc(tokn)->getSelection(&lineFrom, &columnFrom, &lineTo, &columnTo);
    return QStringLiteral("%1:%2-%3").arg(lineFrom).arg(columnFrom).arg(columnTo);
}

void typeInto(QLineEdit* field, const QString& text)
{
    field->clear();
    // A key press with key 0 and the whole text delivers both units as one typed input, not as two
    // separate halves.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
}

// One value per place that refusedWhereItWouldBeAFactor drives; its switch picks the setup and the
// checks.
enum Place {
    SpecLineFactors,
    SpecLineDefault,
    DialogDefault,
    DialogDefaultPasted,
    DialogLegalValues,
    DialogDefaultFromFile,
    TokenCheck,
    SpecScan,
    FillCharacter,
    ConditionValue,
    ConditionColFactor,
    AppValues,
    CellFileValues,
    CellFileGroup,
    CellFileCode,
    CellCreation,
    RecodingToNewFile,
};

} // namespace

// Lets Place be a QTest data column.
Q_DECLARE_METATYPE(Place)

class TestOutsideBmp : public QObject
{
    Q_OBJECT

private:
    // Holds the token files the tests write as raw bytes; QTemporaryDir removes it when the test
    // object goes.
    QTemporaryDir mDir;

private slots:
    // Before each function: no prompts are left over, the fill character is "/", and it is not
    // asked for.
    void init()
    {
        scriptedPrompts().clear();
        gFillChar = QLatin1Char('/');
        gAskFillChar = false;
    }

    void cleanup()
    {
        // Every queued answer must have been used, so a refusal that raised no prompt fails here.
        QVERIFY(scriptedPrompts().allAnswered());
        // Frees the condition groups that parses or tests have appended.
        ReleaseCondGroups();
        closeAllDocuments();
    }

    // One row per place that would take the character as a factor: it
    // refuses with one message and keeps what it had.
    void refusedWhereItWouldBeAFactor_data()
    {
        // place selects the setup; message is the single prompt text expected.
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("message");

        // The second spec line "; /" plus the emoji: default "/" and the emoji as the only legal
        // factor.
        QTest::newRow("spec line: legal factors")
            << SpecLineFactors
            << QStringLiteral("Invalid group #2:  The factors \"%1\" hold %2.")
                   .arg(kSmile, named(kSmile, "1F600"));
        QTest::newRow("spec line: default factor")
            << SpecLineDefault
            << QStringLiteral("Invalid group #2:  The default factor is %1.").arg(named(kSmile, "1F600"));
        QTest::newRow("dialog: default typed")
            << DialogDefault << QStringLiteral("The default factor is %1.").arg(named(kFraktur, "1D51E"));
        // The field keeps the first whole character of a paste.
        QTest::newRow("dialog: default pasted with more")
            << DialogDefaultPasted << QStringLiteral("The default factor is %1.").arg(named(kSmile, "1F600"));
        QTest::newRow("dialog: legal values typed")
            << DialogLegalValues
            << QStringLiteral("The factors \"b%1\" hold %2.").arg(kFraktur, named(kFraktur, "1D51E"));
        QTest::newRow("dialog: default read from a file, legal values edited")
            << DialogDefaultFromFile << QStringLiteral("The default factor is %1.").arg(named(kSmile, "1F600"));
        // The second token sits on the third line because of the blank line between the tokens.
        QTest::newRow("token check")
            << TokenCheck
            << QStringLiteral("Error in group #2 in the token \"(a%1pm\": the group holds %2.\n"
                              "Token #2.  Line #3.")
                   .arg(kSmile, named(kSmile, "1F600"));
        // The emoji in "(axpm " plus the emoji follows a blank, so only the second token's emoji
        // is refused.
        QTest::newRow("specifications from tokens")
            << SpecScan
            << QStringLiteral("Error in group #3 in the token \"(ax%1 x\": the group holds %2.\n"
                              "Token #2.  Line #3.")
                   .arg(kSmile, named(kSmile, "1F600"));
        QTest::newRow("fill character")
            << FillCharacter << QStringLiteral("The fill character would be %1.").arg(named(kSmile, "1F600"));
        QTest::newRow("condition: rule value")
            << ConditionValue
            << QStringLiteral("Condition error: Character that cannot be a factor\nLine #3 holds %1.")
                   .arg(named(kSmile, "1F600"));
        QTest::newRow("condition: COL factor")
            << ConditionColFactor
            << QStringLiteral("Condition error: Character that cannot be a factor\nLine #4 holds %1.")
                   .arg(named(kFraktur, "1D51E"));
        QTest::newRow("application values")
            << AppValues
            << QStringLiteral("\"a%1\" holds %2.").arg(kSmile, named(kSmile, "1F600"));
        // Lines #1, #4 and #6 are one-based lines of the texts built in the CellFile cases.
        QTest::newRow("cell file: application values")
            << CellFileValues
            << QStringLiteral("Error in cell list in window.\nLine #1 holds %1.").arg(named(kSmile, "1F600"));
        QTest::newRow("cell file: group factors")
            << CellFileGroup
            << QStringLiteral("Error in cell list in window.\nLine #4 holds %1.").arg(named(kSmile, "1F600"));
        QTest::newRow("cell file: cell code")
            << CellFileCode
            << QStringLiteral("Error in cell list in window.\nLine #6 holds %1.").arg(named(kFraktur, "1D51E"));
        // A column past the specifications is never checked.
        QTest::newRow("cell creation")
            << CellCreation
            << QStringLiteral("Error in group #5 in the token \"(axpm%1\": the group holds %2.\n"
                              "Token #1.  Line #1.")
                   .arg(kSmile, named(kSmile, "1F600"));
        QTest::newRow("recoding to a new token file")
            << RecodingToNewFile
            << QStringLiteral("Error in group #5 in the token \"(axpm%1\": the group holds %2.\n"
                              "Token #1.  Line #1.")
                   .arg(kSmile, named(kSmile, "1F600"));
    }

    void refusedWhereItWouldBeAFactor()
    {
        QFETCH(Place, place);
        QFETCH(QString, message);
        ScriptedPrompts& sp = scriptedPrompts();
        const QString ok = QStringLiteral("OK");

        switch (place) {
        case SpecLineFactors:
        case SpecLineDefault: {
            // The factors case gives "; /" plus the emoji, with "/" as default; the default case
            // gives "; " plus the emoji plus "ab".
            const QString line = place == SpecLineFactors ? QStringLiteral("; /") + kSmile
                                                          : QStringLiteral("; ") + kSmile + QStringLiteral("ab");
            gFactorSpecs.clear();
            // A token line and a valid first specification "; aab" come before it, so the bad one
            // is group #2.
            TokenDoc::readCurrentFormat(QStringLiteral("(aa\n; Factor specifications...\n; aab\n")
                                        + line + QLatin1Char('\n'));
            // A copy to show that the failed validation leaves the specifications as they were
            // read.
            const QVector<FactorSpec> read = gFactorSpecs;
            sp.answerButton(ok);
            QVERIFY(!ValidateFactorSpecs());
            QVERIFY(gFactorSpecs == read);
            // The listing sets the default apart: it would split the first
            // one and refuses with the same words; the second it lists whole.
            if (place == SpecLineDefault) {
                sp.answerButton(ok);
                ListFactorSpecs();
                QCOMPARE(sp.messages(), (QStringList{message, message}));
                QCOMPARE(resultsText(), QString());
                // Drops the second of the two identical records, so the shared check after the
                // switch sees one message.
                sp.records.removeLast();
            } else {
                ListFactorSpecs();
                // The factors case lists group 2 whole: default "/" and the emoji as its legal
                // factors.
                QVERIFY(resultsText().endsWith(QStringLiteral("  2         /       %1\n\n").arg(kSmile)));
            }
            break;
        }
        case DialogDefault:
        case DialogDefaultPasted:
        case DialogLegalValues:
        case DialogDefaultFromFile: {
            newSavedDocument(tokn, QString());
            gFactorSpecs = parseSpecs(kSpecs);
            // As "; " and the emoji, then "ab", reads from a file.
            if (place == DialogDefaultFromFile)
                gFactorSpecs[1] = FactorSpec(kSmile.at(0), kSmile.at(1) + QStringLiteral("ab"));
            const QVector<FactorSpec> before = gFactorSpecs;
            gSpecifyDlg->showGroup(2);
            // Kept so that after the refusal the fields can be checked to show the stored
            // specification again.
            const QString shownDefault = gSpecifyDlg->mDefaultValue->text();
            const QString shownLegal = gSpecifyDlg->mLegalValues->text();
            if (place == DialogDefault) {
                typeInto(gSpecifyDlg->mDefaultValue, kFraktur);
                QCOMPARE(gSpecifyDlg->mDefaultValue->text(), kFraktur);
            } else if (place == DialogDefaultPasted) {
                QGuiApplication::clipboard()->setText(kSmile + QStringLiteral("x"));
                gSpecifyDlg->mDefaultValue->selectAll();
                gSpecifyDlg->mDefaultValue->paste();
                // The default field keeps the first whole character of the pasted text, both units
                // of the emoji, and drops the "x".
                QCOMPARE(gSpecifyDlg->mDefaultValue->text(), kSmile);
            } else if (place == DialogLegalValues) {
                gSpecifyDlg->mLegalValues->setText(QStringLiteral("b") + kFraktur);
            } else {
                // Valid legal factors, but the default is still the split emoji, so the refusal
                // names the whole character.
                gSpecifyDlg->mLegalValues->setText(QStringLiteral("ab"));
            }
            sp.answerButton(ok);
            gSpecifyDlg->mModifyGroupButton->click();
            // A refusal changes neither the specifications, the fields nor the token document's
            // modified state.
            QVERIFY(gFactorSpecs == before);
            QCOMPARE(gSpecifyDlg->mDefaultValue->text(), shownDefault);
            QCOMPARE(gSpecifyDlg->mLegalValues->text(), shownLegal);
            QVERIFY(!textDoc(tokn)->isModified());
            break;
        }
        case TokenCheck: {
            const QString tokens = QStringLiteral("(axpm\n\n(a") + kSmile + QStringLiteral("pm\n");
            openStudy(tokens);
            sp.answerButton(ok);
            QVERIFY(!CheckTokenFile());
            // The token check refuses with a warning icon and selects the offending units in the
            // token document.
            QCOMPARE(sp.last().icon, Prompts::Warning);
            QCOMPARE(tokenSelection(), QStringLiteral("2:2-4"));
            QCOMPARE(textDoc(tokn)->text(), tokens);
            break;
        }
        case SpecScan: {
            // What follows a blank is no part of the token.
            openStudy(QStringLiteral("(axpm ") + kSmile + QStringLiteral("\n\n(ax") + kSmile
                      + QStringLiteral(" x\n"));
            sp.answerButton(ok);
            ScanTokensForSpecs();
            // The scan stops without changing the specifications or the document.
            QCOMPARE(renderSpecs(gFactorSpecs), kSpecs);
            QVERIFY(!textDoc(tokn)->isModified());
            QCOMPARE(tokenSelection(), QStringLiteral("2:3-5"));
            break;
        }
        case FillCharacter:
            gAskFillChar = true;
            // The emoji answers the fill-character prompt; the OK dismisses the refusal.
            sp.answerText(kSmile);
            sp.answerButton(ok);
            AskFillCharacter();
            QCOMPARE(gFillChar, QChar(QLatin1Char('/')));
            // Both stay as they were, so the fill character will still be asked for.
            QVERIFY(gAskFillChar);
            break;
        case ConditionValue:
        case ConditionColFactor: {
            // The value case has the emoji on the third line as a rule value; the COL case has
            // kFraktur as the COL factor on the fourth line, after a blank line.
            const QString conditions = place == ConditionValue
                ? QStringLiteral("(\n; a comment\n(1 (") + kSmile + QStringLiteral(" (COL 1 a)))\n(2)\n)\n")
                : QStringLiteral("(\n(1)\n\n(2 (x (COL 2 ") + kFraktur + QStringLiteral(")))\n)\n");
            openStudy(QString(), conditions);
            const int code = ParseConditions();
            QCOMPARE(code, 18);
            int lineFrom, columnFrom, lineTo, columnTo;
            textDoc(cond)->getSelection(&lineFrom, &columnFrom, &lineTo, &columnTo);
            // Selection lines count from zero and the message's line numbers from one, hence 2 for
            // "Line #3" and 3 for "Line #4".
            QCOMPARE(lineFrom, place == ConditionValue ? 2 : 3);
            sp.answerButton(ok);
            ShowConditionError(code);
            break;
        }
        case AppValues: {
            answerAppValues(QStringLiteral("a") + kSmile);
            sp.answerButton(ok);
            AppValuesDlg dialog;
            // The dialog refuses the queued "a" plus the emoji with a warning, returns Rejected
            // and leaves gAppValues empty.
            QCOMPARE(dialog.exec(9, QStringLiteral("ab") + kSmile), int(QDialog::Rejected));
            QCOMPARE(gAppValues, QString());
            QCOMPARE(sp.last().icon, Prompts::Warning);
            break;
        }
        case CellFileValues:
        case CellFileGroup:
        case CellFileCode: {
            // Each would read as two values, two factors or a code of two groups.
            const QString text = place == CellFileValues
                ? QStringLiteral("2") + kSmile + QStringLiteral("\n 1\n   2xy\n   1   1\nx\n  -1\n")
                : place == CellFileGroup
                ? QStringLiteral("2ab\n 1\n\n   2") + kSmile + QStringLiteral("\n   1   1\nx\n  -1\n")
                : QStringLiteral("2ab\n 2\n   2xy\n   2pq\n   1   1\n") + kFraktur + QStringLiteral("\n  -1\n");
            // Each text is refused as a whole, with the message naming the one-based line of the
            // character.
            newSavedDocument(sell, text);
            sp.answerButton(ok);
            QVERIFY(!ParseCellDocument());
            break;
        }
        case CellCreation:
        case RecodingToNewFile: {
            const QString tokens = QStringLiteral("(axpm") + kSmile + QStringLiteral("\n(bypn\n");
            // The conditions use columns 1 and 5; only column 5 holds the emoji.
            openStudy(tokens, QStringLiteral("((1)(5))"));
            // The check passes: it examines the columns of the specifications only.
            sp.answerButton(ok);
            QVERIFY(CheckTokenFile());
            // Drops the check's notice so that only the refusal below is counted.
            sp.clear();
            gTokensChecked = true;
            if (place == CellCreation) {
                answerAppValues(QStringLiteral("ab"));
                sp.answerButton(ok);
                CreateCells();
                // Creation stops before anything is made: no cells, an empty cell document and no
                // results text.
                QCOMPARE(gCellCount, 0);
                QVERIFY(!gCells);
                QCOMPARE(textDoc(sell)->text(), QString());
                QCOMPARE(resultsText(), QString());
            } else {
                sp.answerButton(ok);
                TextDoc* before = textDoc(tokn);
                RecodeTokenFile();
                // Recoding keeps the same token document object and the same specifications.
                QCOMPARE(textDoc(tokn), before);
                QCOMPARE(renderSpecs(gFactorSpecs), kSpecs);
            }
            QCOMPARE(textDoc(tokn)->text(), tokens);
            // The first line, columns 5 and 6: the emoji after "(axpm".
            QCOMPARE(tokenSelection(), QStringLiteral("0:5-7"));
            // No condition groups are left from the parse.
            QVERIFY(!gCondGroups);
            break;
        }
        }
        // Each row's place shows exactly one message, the row's own.
        QCOMPARE(sp.messages(), QStringList{message});
    }

    // The dialog refuses typed legal factors in the words the check uses
    // for the same factors read from a file.
    void oneWordingForLegalFactors()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        newSavedDocument(tokn, QString());
        gFactorSpecs = parseSpecs(kSpecs);
        gSpecifyDlg->showGroup(2);
        gSpecifyDlg->mLegalValues->setText(QStringLiteral("x") + kSmile);
        sp.answerButton(QStringLiteral("OK"));
        gSpecifyDlg->mModifyGroupButton->click();

        // The same factors set directly as group 2, so the validation gives the same text with its
        // "Invalid group #2:  " prefix.
        gFactorSpecs[1] = FactorSpec(QLatin1Char('x'), QStringLiteral("x") + kSmile);
        sp.answerButton(QStringLiteral("OK"));
        QVERIFY(!ValidateFactorSpecs());
        const QStringList shown = sp.messages();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(1), QStringLiteral("Invalid group #2:  ") + shown.at(0));
    }

    // Half a character in a recoded token that the token line does not hold
    // (conditions that no parse makes: a rule giving half a character) stops
    // the loop with an internal error naming the routine, as the others do.
    void unplacedHalfStopsWithInternalError_data()
    {
        QTest::addColumn<bool>("cells");
        QTest::addColumn<QString>("message");
        QTest::newRow("cell creation") << true << QStringLiteral("Error in Process1Token!");
        QTest::newRow("recoding to a new token file")
            << false << QStringLiteral("Error in RecodeTokensToNewFile!");
    }
    void unplacedHalfStopsWithInternalError()
    {
        QFETCH(bool, cells);
        QFETCH(QString, message);
        const QString tokens = QStringLiteral("(axpm\n(bypn\n");
        openStudy(tokens);
        // A dependent group on column 1, and a group on column 2 whose only rule has an empty
        // Predicate and gives the lone high half as its value.
        auto* dependent = new CondGroup;
        dependent->column = 1;
        auto* group = new CondGroup;
        group->column = 2;
        group->rules = new RecodeRule;
        group->rules->value = QString(kSmile.at(0));
        group->rules->condition = new Predicate;  // ELSEWHERE
        AppendCondGroup(dependent);
        AppendCondGroup(group);
        // Two application values, the second a blank.
        gAppValues = QStringLiteral("a ");
        gAppValueCount = 2;

        ScriptedPrompts& sp = scriptedPrompts();
        sp.answerButton(QStringLiteral("OK"));
        TextDoc* before = textDoc(tokn);
        if (cells) {
            // Cell creation reports failure and leaves no cells.
            QVERIFY(!RecodeTokensIntoCells());
            QVERIFY(!gCells);
        } else {
            RecodeTokensToNewFile();
            QCOMPARE(renderSpecs(gFactorSpecs), kSpecs);
        }
        QCOMPARE(sp.messages(), QStringList{message});
        // The internal error comes as an information notice under the program's caption.
        QCOMPARE(sp.last().icon, Prompts::Information);
        QCOMPARE(sp.last().caption, QStringLiteral("Pellamor"));
        // The token document is neither replaced nor changed.
        QCOMPARE(textDoc(tokn), before);
        QCOMPARE(textDoc(tokn)->text(), tokens);
    }

    // The one test of a surrogate pair: a high half at pos and a low half
    // after it, whatever pos is.
    void surrogatePairBounds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pos");
        QTest::addColumn<bool>("pair");
        const QChar high = kSmile.at(0);
        const QChar low = kSmile.at(1);
        // At pos 1 of "a" plus the emoji the pair starts one unit in; the other rows cover the low
        // half, out-of-range positions, empty text, lone or swapped halves and plain letters.
        QTest::newRow("pair") << kSmile << 0 << true;
        QTest::newRow("pair after a letter") << QStringLiteral("a") + kSmile << 1 << true;
        QTest::newRow("at the low half") << kSmile << 1 << false;
        QTest::newRow("before the text") << kSmile << -1 << false;
        QTest::newRow("past the end") << kSmile << 2 << false;
        QTest::newRow("empty text") << QString() << 0 << false;
        QTest::newRow("high half at the end") << QStringLiteral("a") + high << 1 << false;
        QTest::newRow("high half alone") << QString(high) + QStringLiteral("a") << 0 << false;
        QTest::newRow("halves swapped") << QString(low) + high << 0 << false;
        QTest::newRow("two high halves") << QString(high) + high << 0 << false;
        QTest::newRow("letter") << QStringLiteral("ab") << 0 << false;
    }
    void surrogatePairBounds()
    {
        QFETCH(QString, text);
        QFETCH(int, pos);
        QFETCH(bool, pair);
        QCOMPARE(surrogatePairAt(text, pos), pair);
    }

    // The study: an emoji in two factor columns. Saved and read back,
    // its cells used to hold "?" for the emoji, or not to load at all; now no
    // cell is made, and the specification line says why.
    void emojiColumnsMakeNoCells_data()
    {
        QTest::addColumn<QString>("conditions");
        QTest::newRow("one half taken") << QStringLiteral("((1)(2)(4))");
        QTest::newRow("both halves taken") << QStringLiteral("((1)(2)(3)(4))");
    }
    void emojiColumnsMakeNoCells()
    {
        QFETCH(QString, conditions);
        const QString path = mDir.filePath(QStringLiteral("emoji.tkn"));
        // Raw UTF-8 with CRLF endings: two tokens with the emoji in their second and third
        // columns, and the specification lines "; ddt", "; /" plus the emoji twice, and "; aab".
        QVERIFY(writeBytes(path, "(d\xF0\x9F\x98\x80" "a\r\n(t\xF0\x9F\x98\x80" "b\r\n"
                                 "; Factor specifications...\r\n; ddt\r\n"
                                 "; /\xF0\x9F\x98\x80\r\n; /\xF0\x9F\x98\x80\r\n; aab\r\n"));
        QVERIFY(loadDocument(path, tokn));
        newSavedDocument(cond, conditions, QStringLiteral("conds.cnd"));
        newDocument(sell, QStringLiteral("cells.cel"));

        ScriptedPrompts& sp = scriptedPrompts();
        sp.answerButton(QStringLiteral("OK"));
        // One OK is enough: validation refuses spec group #2 before application values are asked
        // for.
        CreateCells();
        QCOMPARE(sp.messages(),
                 QStringList{QStringLiteral("Invalid group #2:  The factors \"%1\" hold %2.")
                                 .arg(kSmile, named(kSmile, "1F600"))});
        QVERIFY(!gCells);
        QCOMPARE(textDoc(sell)->text(), QString());
        // Group 2 is the one the refusal names.
        QCOMPARE(gSpecGroup, 2);
    }

    // Outside the factors such characters stay: comment lines, text after a
    // token, lines that are no tokens, condition comments. Checked, scanned,
    // turned into cells and saved, the token file keeps every byte.
    void keptWhereItIsNoFactor()
    {
        // The emoji and kFraktur appear in a comment, after a token's blank, and on a line that is
        // no token; the tokens and specification lines hold plain factors.
        const QByteArray bytes = "; coded by \xF0\x9F\x98\x80 and \xF0\x9D\x94\x9E\r\n"
                                 "(axpm   note \xF0\x9F\x98\x80\r\n"
                                 "not a token \xF0\x9D\x94\x9E\r\n"
                                 "(byqn\r\n"
                                 "; Factor specifications...\r\n; aab\r\n; xxy\r\n; ppq\r\n; mmn\r\n";
        const QString path = mDir.filePath(QStringLiteral("kept.tkn"));
        QVERIFY(writeBytes(path, bytes));
        auto* doc = static_cast<TextDoc*>(loadDocument(path, tokn));
        QVERIFY(doc);
        newSavedDocument(cond, QStringLiteral("(\n; ") + kSmile + QStringLiteral(" stays a comment\n(1)\n(2)\n)\n"),
                         QStringLiteral("conds.cnd"));
        newDocument(sell, QStringLiteral("cells.cel"));

        ScriptedPrompts& sp = scriptedPrompts();
        sp.answerButton(QStringLiteral("OK"));
        ScanTokensForSpecs();
        sp.answerButton(QStringLiteral("OK"));
        answerAppValues(QStringLiteral("ab"));
        sp.answerButton(QStringLiteral("OK"));
        CreateCells();
        // Only the two lines starting with "(" count as tokens, found among the four lines before
        // the specifications.
        QCOMPARE(sp.messages(),
                 (QStringList{QStringLiteral("Scan complete. Number of tokens: 2."),
                              QStringLiteral("Checking of tokens completed.\n2 tokens in 4 lines."),
                              QStringLiteral("Complete.\n2 cells created.")}));
        QVERIFY(doc->writeFile());
        // Saving writes back the same bytes, CRLF endings included.
        QCOMPARE(fileBytes(path), bytes);
    }

    // A specification line is "; " and the specification; its first two
    // characters are passed over whole, so what is read is saved as read.
    void specLineKeepsWholeCharacters_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("spec");    // as renderSpecs shows it
        QTest::addColumn<QString>("saved");
        // The first two characters, ";" and the emoji, are skipped whole, leaving "x" as a default
        // with no legal factors; it is saved as "; x".
        QTest::newRow("second character outside the plane")
            << QStringLiteral(";") + kSmile + QStringLiteral("x") << QStringLiteral("x:")
            << QStringLiteral("; x");
        // "; " is skipped, then the high half reads as the default and the low half starts the
        // legal factors; saved, the line is the same as read.
        QTest::newRow("default outside the plane")
            << QStringLiteral("; ") + kSmile + QStringLiteral("ab")
            << QString(kSmile.at(0)) + QLatin1Char(':') + kSmile.at(1) + QStringLiteral("ab")
            << QStringLiteral("; ") + kSmile + QStringLiteral("ab");
    }
    void specLineKeepsWholeCharacters()
    {
        QFETCH(QString, line);
        QFETCH(QString, spec);
        QFETCH(QString, saved);
        gFactorSpecs.clear();
        TokenDoc::readCurrentFormat(QStringLiteral("; Factor specifications...\n") + line + QLatin1Char('\n'));
        QCOMPARE(renderSpecs(gFactorSpecs), QStringList{spec});

        QString content;
        int badGroup = 0;
        // Writes the specifications back as file text; the return value and badGroup report a
        // group that could not be written.
        QVERIFY(TokenDoc::fileContent(QString(), &content, &badGroup));
        QCOMPARE(content, QStringLiteral("; Factor specifications...\n") + saved + QLatin1Char('\n'));
        const QVector<FactorSpec> read = gFactorSpecs;
        gFactorSpecs.clear();
        TokenDoc::readCurrentFormat(content);
        // Reading the saved text again must give the same specifications.
        QVERIFY(gFactorSpecs == read);
    }
};

PELLAMOR_TEST_MAIN(TestOutsideBmp)
#include "tst_outsidebmp.moc"
