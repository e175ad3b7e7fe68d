/*
 * Drives the recoding dialog with scripted clicks and keys, then checks what it shows and the
 * condition text it writes. Each test opens the sample tokens and conditions under chosen factor
 * specifications and queues an answer for the dialog. It then starts Recode Setup from the token
 * window, which consumes that answer: the dialog is shown, the script is played, an optional check
 * inspects the widgets, and the dialog's own result is returned. Most tests then compare the
 * written conditions, read them back with ParseConditions, or recode every token through
 * gCondGroups. cleanup runs after each test and demands that every queued prompt was used and that
 * no widget still grabs the keyboard.
 */
#include "cleanup.h"
#include "dialogs/recodedlg.h"
#include "dialogs/specifydlg.h"
#include "documents/docwriter.h"
#include "documents/textdoc.h"
#include "documents/tokendoc.h"
#include "engine/cells.h"
#include "engine/conditions.h"
#include "engine/factorspec.h"
#include "engine/recode.h"
#include "fixtures.h"
#include "framework/busy.h"
#include "testmain.h"
#include "windows/textwin.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <functional>

namespace {

// Default specifications, one string per group, whose characters are that group's legal factors:
// group 2 is x, y, z and group 4 only m, n, so the widest group has 3 factors.
const QStringList kLegal = {QStringLiteral("abc"), QStringLiteral("xyz"), QStringLiteral("pqr"),
                            QStringLiteral("mn")};

// Replaces the global specifications with one FactorSpec per string, built from its first
// character and the whole string, so every string must be non-empty.
void setSpecs(const QStringList& legal)
{
    gFactorSpecs.clear();
    for (const QString& l : legal)
        gFactorSpecs.append(FactorSpec(l.at(0), l));
    // An open specify dialog is told to recount, so its group count matches the new list.
    if (gSpecifyDlg)
        gSpecifyDlg->updateGroupCount();
}

// The sample tokens and conditions, both saved, with the given specifications.
void openStudy(const QStringList& legal = kLegal)
{
    newSavedDocument(tokn, kSampleTokens, QStringLiteral("toks.tkn"));
    setSpecs(legal);
    newSavedDocument(cond, kSampleConditions, QStringLiteral("conds.cnd"));
}

void clickCell(QTableWidget* table, int row, int col, bool ctrl = false)
{
    // Clicks the centre of the cell's visual rectangle; row and column count from 0, and ctrl adds
    // to the selection instead of replacing it.
    const QRect rect = table->visualRect(table->model()->index(row, col));
    QTest::mouseClick(table->viewport(), Qt::LeftButton,
                      ctrl ? Qt::ControlModifier : Qt::NoModifier, rect.center());
}

void clickFactor(RecodeDlg* d, int group, QChar factor, bool ctrl)
{
    // Groups are numbered from 1 in scripts but rows from 0, and the column is the factor's place
    // in its group's string: with kLegal, "2:y" clicks row 1, column 1.
    const int col = gFactorSpecs.at(group - 1).legalFactors.indexOf(factor);
    // On failure QVERIFY2 records it and returns from this helper only, so the script goes on with
    // later steps.
    QVERIFY2(col >= 0, "no such factor");
    clickCell(d->mOriginals, group - 1, col, ctrl);
}

void clickRowLabel(QTableWidget* table, int row)
{
    QHeaderView* header = table->verticalHeader();
    // The point is the middle of the row's header section; sectionViewportPosition already
    // accounts for any vertical scrolling.
    const QPoint at(header->width() / 2,
                    header->sectionViewportPosition(row) + header->sectionSize(row) / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Plays a script of user steps on a shown dialog:
//   2:x / +2:x      click (or ctrl-click) factor x of group 2
//   @3,2 / +@3,2    click (or ctrl-click) the cell in row 3, column 2 (from 0)
//   copy excl recode and or remove ok cancel   click that button
//   type:xy         type keys into the table of the new recoding
//   esc ret space tab   press that key there
//   wide            type a character outside the Basic Multilingual Plane there
//   hint            click the hint box
//   close           close the dialog's window
//   row:0           click the label of a row of the new recoding
void play(RecodeDlg* d, const QString& script)
{
    // An optional "+" for ctrl, the group number, a colon and exactly one factor character: "+2:x"
    // ctrl-clicks x of group 2. "row:0" and "type:x" never match, because their prefix is not
    // digits.
    static const QRegularExpression factorStep(QStringLiteral("^(\\+?)(\\d+):(.)$"));
    // Row and column both count from 0, so "@3,2" is the third cell of group 4, which is empty
    // under kLegal because "mn" has two factors.
    static const QRegularExpression cellStep(QStringLiteral("^(\\+?)@(\\d+),(\\d+)$"));
    const QMap<QString, QPushButton*> buttons = {
        {QStringLiteral("copy"), d->mCopyButton},     {QStringLiteral("excl"), d->mExcludeButton},
        {QStringLiteral("recode"), d->mRecodeButton}, {QStringLiteral("and"), d->mAndButton},
        {QStringLiteral("or"), d->mOrButton},         {QStringLiteral("remove"), d->mRemoveButton},
        {QStringLiteral("ok"), d->mOKButton},         {QStringLiteral("cancel"), d->mCancelButton}};
    // SkipEmptyParts makes doubled spaces harmless, as in "type:-  ok"; for the same reason a
    // space can never be typed with "type:", only with the "space" step.
    for (const QString& step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QRegularExpressionMatch m;
        if ((m = factorStep.match(step)).hasMatch()) {
            clickFactor(d, m.captured(2).toInt(), m.captured(3).at(0), !m.captured(1).isEmpty());
        } else if ((m = cellStep.match(step)).hasMatch()) {
            clickCell(d->mOriginals, m.captured(2).toInt(), m.captured(3).toInt(),
                      !m.captured(1).isEmpty());
        } else if (buttons.contains(step)) {
            QTest::mouseClick(buttons.value(step), Qt::LeftButton);
        } else if (step.startsWith(QLatin1String("type:"))) {
            // Each character is sent as a Latin-1 key code, so only Latin-1 characters can be
            // typed this way.
            for (QChar c : step.mid(5))
                QTest::keyClick(d->mRecoded, c.toLatin1());
        } else if (step == QLatin1String("wide")) {
            // The event carries key code 0 and only text, because a character outside the Basic
            // Multilingual Plane has no key code; as a QString it is two UTF-16 units.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\xF0\x9F\x98\x80"));
            QApplication::sendEvent(d->mRecoded, &press);
        } else if (step == QLatin1String("esc")) {
            QTest::keyClick(d->mRecoded, Qt::Key_Escape);
        } else if (step == QLatin1String("ret")) {
            QTest::keyClick(d->mRecoded, Qt::Key_Return);
        } else if (step == QLatin1String("space")) {
            QTest::keyClick(d->mRecoded, Qt::Key_Space);
        } else if (step == QLatin1String("tab")) {
            QTest::keyClick(d->mRecoded, Qt::Key_Tab);
        } else if (step == QLatin1String("close")) {
            d->close();
        } else if (step == QLatin1String("hint")) {
            QTest::mouseClick(d->mHints, Qt::LeftButton);
        } else if (step.startsWith(QLatin1String("row:"))) {
            clickRowLabel(d->mRecoded, step.mid(4).toInt());
        } else {
            // An unknown word fails the test at once and ends the script.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
}

// Queues the recoding dialog: shown, the script played, then check (if any)
// looks at it; the result is what the dialog's own buttons made of it.
void answerRecodeDialog(const QString& script, std::function<void(RecodeDlg*)> check = {})
{
    // The lambda runs when the code under test would run the dialog; its return value stands in
    // for the dialog's exec result.
    scriptedPrompts().answerDialog([script, check](QDialog* dialog) {
        auto* d = qobject_cast<RecodeDlg*>(dialog);
        // Any other dialog is answered Rejected, so the caller goes on without recoding.
        if (!d)
            return int(QDialog::Rejected);
        d->show();
        // Clicks only land once the window is exposed, so an unexposed dialog is rejected rather
        // than played.
        if (!QTest::qWaitForWindowExposed(d))
            return int(QDialog::Rejected);
        play(d, script);
        if (check)
            check(d);
        // The result is whatever the script's OK, Cancel or close steps left in the dialog; the
        // queued answer does not choose it.
        return d->result();
    });
}

// Runs Recode Setup... from the token window with the script.
void recodeSetup(const QString& script, std::function<void(RecodeDlg*)> check = {})
{
    // The answer must be queued first, because recodeSetup runs the dialog and asks for the answer
    // before it returns.
    answerRecodeDialog(script, check);
    textDoc(tokn)->textWin()->recodeSetup();
}

QString conditionText()
{
    // An empty string when no conditions document is open, so callers need not test for a missing
    // document.
    return textDoc(cond) ? textDoc(cond)->text() : QString();
}

// gCondGroups as condition text.
QString writtenConditions()
{
    // Conditions are appended to the results document; only the text added after the old length is
    // returned, so earlier output does not matter.
    const int before = resultsText().size();
    {
        // The inner scope destroys the writer before the results text is read back.
        DocWriter writer(rslt);
        WriteConditions(writer);
    }
    return resultsText().mid(before);
}

// Every token of the token document recoded through gCondGroups, keeping
// every dependent value; "-" for an excluded token.
QString recodedTokens()
{
    // RecodeToken reads gAppValues and gAppValueCount, so both are set to two spaces and 2 for the
    // loop and restored afterwards, leaving later tests unaffected.
    const QString values = gAppValues;
    const int count = gAppValueCount;
    gAppValues = QStringLiteral("  ");
    gAppValueCount = 2;
    QStringList out;
    for (const QString& line : textDoc(tokn)->text().split(QLatin1Char('\n'))) {
        // Only lines that begin with "(" are tokens; that parenthesis is dropped before recoding,
        // so "(axpm" is recoded as "axpm".
        if (line.startsWith(QLatin1Char('('))) {
            const QString r = RecodeToken(line.mid(1));
            // An empty result marks an excluded token: with column 3 value r excluded, azrm and
            // byrn both come out as "-".
            out << (r.isEmpty() ? QStringLiteral("-") : r);
        }
    }
    gAppValues = values;
    gAppValueCount = count;
    return out.join(QLatin1Char(' '));
}

// Enabled command buttons, in their order, as one word each.
QString enabledCommands(RecodeDlg* d)
{
    QStringList on;
    const QList<QPair<QString, QPushButton*>> buttons = {
        {QStringLiteral("copy"), d->mCopyButton}, {QStringLiteral("excl"), d->mExcludeButton},
        {QStringLiteral("recode"), d->mRecodeButton}, {QStringLiteral("and"), d->mAndButton},
        {QStringLiteral("or"), d->mOrButton}, {QStringLiteral("remove"), d->mRemoveButton}};
    // Words follow the fixed order of this list, whatever order the buttons were enabled in, so an
    // expected value reads like "copy excl recode remove".
    for (const auto& b : buttons)
        if (b.second->isEnabled())
            on << b.first;
    return on.join(QLatin1Char(' '));
}

QString rowText(QTableWidget* table, int row)
{
    QString text;
    for (int c = 0; c < table->columnCount(); ++c)
        text += table->item(row, c) ? table->item(row, c)->text() : QString();
    return text;
}

QString rowLabel(QTableWidget* table, int row)
{
    // Vertical header text, such as "#4" in the originals or "1 [4]" in the new recoding.
    return table->model()->headerData(row, Qt::Vertical).toString();
}

} // namespace

// Each private slot is a test; a slot named with _data supplies rows for the slot of the same
// name, and cleanup runs after every test row.
class TestRecodeDlg : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Checked before clear, so a queued answer that no dialog used fails the test that queued
        // it.
        QVERIFY(scriptedPrompts().allAnswered());
        scriptedPrompts().clear();
        closeAllDocuments();
        ReleaseCondGroups();
        // A typed row that grabbed the keyboard and was never released would show up here.
        QVERIFY(!QWidget::keyboardGrabber());
    }

    // What the dialog writes reads back as the same recoding, and recoding
    // the tokens through it gives the tokens the steps meant.
    void writtenRecodingReadsBack_data()
    {
        // script is played on the dialog; conditions is the text OK must write; tokens are the
        // twelve sample tokens recoded through it, "-" for excluded.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("conditions");
        QTest::addColumn<QString>("tokens");

        // Tokens: axpm aypm bzqn cxpm azrm bxq/ aypm bzpn axq/ byrn azqm bxpm
        QTest::newRow("two groups copied")
            << "1:a copy 3:p copy ok"
            << "(\n(1)\n(3)\n)\n"
            << "ap ap bq cp ar bq ap bp aq br aq bp";
        QTest::newRow("copied in row order, one factor excluded")
            << "3:p +1:a copy 3:r excl ok"
            << "(\n(1 (NIL (COL 3 r)))\n(3)\n)\n"
            << "ap ap bq cp - bq ap bp aq - aq bp";
        // Copying group 1 keeps it unchanged while group 2 becomes x→x, y→x, z→y, so axpm gives
        // "ax", aypm "ax" and bzqn "by".
        QTest::newRow("recoded by typing x, x, y")
            << "1:a copy 2:x recode type:xxy ok"
            << "(\n(1)\n(2 (x (COL 2 x))\n   (x (COL 2 y))\n   (y (COL 2 z)))\n)\n"
            << "ax ax by cx ay bx ax by ax bx ay bx";
        QTest::newRow("reserved characters kept as values")
            << "1:a copy 2:x recode type:(/) ok"
            << "(\n(1)\n(2 (( (COL 2 x))\n   (/ (COL 2 y))\n   () (COL 2 z)))\n)\n"
            << "a( a/ b) c( a) b( a/ b) a( b/ a) b(";
        // Only x in column 2 with p in column 3 gives v, and q there gives w; every other token
        // takes the last value, so axpm is "av", aypm "ao" and bzqn "bo".
        QTest::newRow("AND of two groups, ELSEWHERE last")
            << "1:a copy 2:x +3:p and type:v 3:q type:w hint type:o ok"
            << "(\n(1)\n(0 (v (AND (COL 2 x) (COL 3 p) ))\n   (w (AND (COL 2 x) (COL 3 q) ))\n"
               "   (o (ELSEWHERE)))\n)\n"
            << "av ao bo cv ao bw ao bo aw bo ao bv";
        QTest::newRow("OR across groups")
            << "1:a copy 4:m +3:r or type:k hint type:j ok"
            << "(\n(1)\n(0 (k (OR (COL 3 r) (COL 4 m) ))\n   (j (ELSEWHERE)))\n)\n"
            << "ak ak bj ck ak bj ak bj aj bk ak bk";
        // The expected text has no NIL rule and no token comes out as "-", so removing row 0 left
        // no exclusion behind.
        QTest::newRow("removed dependent takes its exclusions along")
            << "3:p copy 1:a +2:x copy 2:x excl row:0 remove ok"
            << "(\n(1)\n(2)\n)\n"
            << "ax ay bz cx az bx ay bz ax by az bx";
        // The doubled space before ok is dropped by play and does not type a blank.
        QTest::newRow("recoded dependent, then a combined group")
            << "1:a recode type:ttn 2:y +4:n and type:k hint type:-  ok"
            << "(\n(1 (t (COL 1 a))\n   (t (COL 1 b))\n   (n (COL 1 c)))\n"
               "(0 (k (AND (COL 2 y) (COL 4 n) ))\n   (- (ELSEWHERE)))\n)\n"
            << "t- t- t- n- t- t- t- t- t- tk t- t-";
        // The expected AND names column 1 as well as columns 2 and 3, though only 2:y and 3:p were
        // selected for it.
        QTest::newRow("a touched group joins the combination")
            << "1:b 1:a copy 2:y +3:p and 3:p type:v hint type:w ok"
            << "(\n(1)\n(0 (v (AND (COL 1 a) (COL 2 y) (COL 3 p) ))\n   (w (ELSEWHERE)))\n)\n"
            << "aw av bw cw aw bw av bw aw bw aw bw";
    }

    // The document text must equal what WriteConditions makes of gCondGroups, both before and
    // after ParseConditions rebuilds the groups from that text, so writing and reading agree.
    void writtenRecodingReadsBack()
    {
        QFETCH(QString, script);
        QFETCH(QString, conditions);
        QFETCH(QString, tokens);

        openStudy();
        recodeSetup(script);
        const QString written = conditionText();
        QCOMPARE(written, conditions);
        QCOMPARE(writtenConditions(), written);

        // ParseConditions is expected to return 0 on the text the dialog wrote.
        QCOMPARE(ParseConditions(), 0);
        QCOMPARE(writtenConditions(), written);
        QCOMPARE(recodedTokens(), tokens);
    }

    // Rows follow the four kLegal groups and columns the widest group, 3 for "abc", "xyz" and
    // "pqr"; the new recoding starts with 3 columns and no rows.
    void opensWithTheFirstFactorSelected()
    {
        openStudy();
        recodeSetup(QString(), [](RecodeDlg* d) {
            QCOMPARE(d->objectName(), QStringLiteral("RecodeDlg"));
            QCOMPARE(d->windowTitle(), QStringLiteral("Generate conditions for recoding..."));
            QCOMPARE(d->mCopyButton->text(), QStringLiteral(">> Copy >>"));
            QCOMPARE(d->mRemoveButton->text(), QStringLiteral("Remove <<"));
            QCOMPARE(d->mOriginals->rowCount(), 4);
            QCOMPARE(d->mOriginals->columnCount(), 3);
            QCOMPARE(d->mRecoded->columnCount(), 3);
            QCOMPARE(d->mRecoded->rowCount(), 0);
            QCOMPARE(d->mOriginals->columnWidth(2), 32);
            QCOMPARE(rowLabel(d->mOriginals, 3), QStringLiteral("#4"));
            QCOMPARE(rowText(d->mOriginals, 3), QStringLiteral("mn"));
            QCOMPARE(d->mOriginals->item(0, 0)->data(Qt::TextAlignmentRole).toInt(),
                     int(Qt::AlignLeft | Qt::AlignTop));
            QCOMPARE(d->mOriginals->selectedItems(), {d->mOriginals->item(0, 0)});
            QCOMPARE(enabledCommands(d), QStringLiteral("copy recode"));
            // One default QChar per group, four with kLegal, before any factor is chosen.
            QCOMPARE(d->mChosenFactors, QVector<QChar>(4));
            QVERIFY(d->mHints->text().isEmpty());
            QVERIFY(d->width() >= 640 && d->height() >= 420);
            // Open requests wait while the dialog runs.
            QVERIFY(EngineBusy::active());
        });
        // The busy state ends once the dialog returns.
        QVERIFY(!EngineBusy::active());
    }

    void buttonsFollowTheSelection_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("enabled");

        // Ctrl-clicking a second group swaps recode for and/or; excl and remove only appear once
        // the new recoding has a row.
        QTest::newRow("one group") << "2:y" << "copy recode";
        QTest::newRow("two groups") << "2:y +3:p" << "copy and or";
        // Ctrl-clicking z after y in the same group still leaves one group selected, so recode
        // stays and and/or do not appear.
        QTest::newRow("a click picks one factor per group") << "2:y +2:z" << "copy recode";
        QTest::newRow("exclude once a group is in the list") << "1:a copy 2:y" << "copy excl recode remove";
        // Cell @3,2 is empty because group 4 has only m and n, yet the buttons act as if a factor
        // of group 4 were chosen.
        QTest::newRow("an empty cell is selected too") << "1:a copy @3,2" << "copy excl recode remove";
        QTest::newRow("nothing selected after Remove")
            << "1:a copy 2:y copy row:0 remove" << "copy excl recode";
        QTest::newRow("a finished row is selected") << "2:y recode type:abc" << "copy recode remove";
    }

    void buttonsFollowTheSelection()
    {
        QFETCH(QString, script);
        QFETCH(QString, enabled);
        openStudy();
        recodeSetup(script, [enabled](RecodeDlg* d) { QCOMPARE(enabledCommands(d), enabled); });
    }

    // The second copy holds groups 1 and 4; group 4 is refused with a hint and one beep, group 1
    // is added, and rows are labelled "position [group]".
    void copyLabelsRowsAndRefusesRepeats()
    {
        openStudy();
        ScriptedPrompts& sp = scriptedPrompts();
        recodeSetup("4:m copy 1:a +4:n copy", [&sp](RecodeDlg* d) {
            QCOMPARE(d->mHints->text(), QStringLiteral("Group #4 has already been added."));
            QCOMPARE(sp.beeps, 1);
            QCOMPARE(d->mRecoded->rowCount(), 2);
            QCOMPARE(rowLabel(d->mRecoded, 0), QStringLiteral("1 [4]"));
            QCOMPARE(rowLabel(d->mRecoded, 1), QStringLiteral("2 [1]"));
            QCOMPARE(rowText(d->mRecoded, 0), QStringLiteral("mn"));
            QCOMPARE(d->mRecoded->selectedItems().first()->row(), 1);
        });
    }

    // 62 groups of "ab"; after the AND row, selecting all and copying fills the list to 62 rows,
    // the last of which shows group 61.
    void copyStopsAtTheLargestList()
    {
        QStringList legal;
        for (int i = 0; i < 62; ++i)
            legal << QStringLiteral("ab");
        openStudy(legal);
        recodeSetup("1:a +2:a and type:v hint type:w", [](RecodeDlg* d) {
            d->mOriginals->selectAll();
            QTest::mouseClick(d->mCopyButton, Qt::LeftButton);
            QCOMPARE(d->mRecoded->rowCount(), 62);
            QCOMPARE(d->mHints->text(),
                     QStringLiteral("No more groups can be added.  The maximum number is 62."));
            QCOMPARE(rowLabel(d->mRecoded, 61), QStringLiteral("62 [61]"));
        });
    }

    // dependent is compared with the lines written after the opening "("; firstRow is the text of
    // the first row of the new recoding.
    void excludeHints_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("dependent");  // the dependent variable as written
        QTest::addColumn<QString>("firstRow");

        QTest::newRow("empty list") << "1:a copy 2:x row:0 remove excl"
                                    << "To exclude factors you must first select a group as "
                                       "dependent variable."
                                    << "" << "";
        QTest::newRow("one factor")
            << "4:m copy 2:y excl"
            << "Tokens containing \"y\" in column 2 will be excluded when recoding."
            << "(4 (NIL (COL 2 y)))\n" << "mn/";
        // The hint lists the new exclusions in row order, columns 3 then 4, while the written
        // rules put the latest first: n, q, then x.
        QTest::newRow("already excluded, then two new in row order")
            << "4:m copy 2:x excl 2:x +3:q +4:n excl"
            << "Factor \"x\" of column 2 has already been excluded.\n"
               "Tokens containing \"q\" in column 3, \"n\" in column 4 will be excluded when "
               "recoding."
            << "(4 (NIL (COL 4 n))\n   (NIL (COL 3 q))\n   (NIL (COL 2 x)))\n" << "mn/";
        QTest::newRow("two exclusions, the latest first")
            << "4:m copy 1:a excl 2:x excl"
            << "Tokens containing \"x\" in column 2 will be excluded when recoding."
            << "(4 (NIL (COL 2 x))\n   (NIL (COL 1 a)))\n" << "mn/";
        QTest::newRow("an empty cell excludes nothing")
            << "1:a copy @3,2 +2:z excl"
            << "Tokens containing \"z\" in column 2 will be excluded when recoding."
            << "(1 (NIL (COL 2 z)))\n" << "abc";
        // The empty cell @3,2 alone gives a beep, no hint and no NIL rule.
        QTest::newRow("only an empty cell: a beep, nothing excluded")
            << "1:a copy @3,2 excl" << "" << "(1)\n" << "abc";
    }

    void excludeHints()
    {
        QFETCH(QString, script);
        QFETCH(QString, hint);
        QFETCH(QString, dependent);
        QFETCH(QString, firstRow);
        openStudy();
        QString shownRow;
        // The script always ends with OK here, so every row writes conditions.
        recodeSetup(script + QStringLiteral(" ok"), [&](RecodeDlg* d) {
            QCOMPARE(d->mHints->text(), hint);
            // Every row, including the successful ones, expects at least one beep.
            QVERIFY(scriptedPrompts().beeps > 0);
            shownRow = d->mRecoded->rowCount() ? rowText(d->mRecoded, 0) : QString();
        });
        QCOMPARE(shownRow, firstRow);
        const QStringList lines = conditionText().split(QLatin1Char('\n'));
        // Takes as many lines after the first as dependent has newlines and adds the final newline
        // back; an empty dependent takes no lines and compares "" with "".
        QCOMPARE(lines.mid(1, dependent.count(QLatin1Char('\n'))).join(QLatin1Char('\n'))
                     + (dependent.isEmpty() ? "" : "\n"),
                 dependent);
    }

    // A factor that a condition cannot name would make text that the
    // program's own reader refuses.
    void unnameableFactorsAreRefused_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("recode") << "2:x recode";
        QTest::newRow("exclude") << "1:a copy 2:( excl";
        QTest::newRow("combination") << "1:a copy 2:. +3:p and type:v";
    }

    void unnameableFactorsAreRefused()
    {
        QFETCH(QString, script);
        // Group 2 holds the parentheses and the dot, group 3 a space: characters the condition
        // reader would refuse as factors.
        openStudy({QStringLiteral("abc"), QStringLiteral("x(.)"), QStringLiteral("pq r")});
        ScriptedPrompts& sp = scriptedPrompts();
        recodeSetup(script, [&](RecodeDlg* d) {
            // Exactly one beep, no rules in any group, and entry left at column 0 show the step
            // was refused before anything was built.
            QCOMPARE(sp.beeps, 1);
            QVERIFY(d->mHints->text().isEmpty()
                    || d->mHints->text().startsWith(QLatin1String("\"AND\"")));
            QVERIFY(!d->mNewGroup || !d->mNewGroup->rules);
            QCOMPARE(d->mEntryCol, 0);
            for (CondGroup* g = gCondGroups; g; g = g->next)
                QVERIFY(!g->rules);
        });
    }

    void typedValues_data()
    {
        QTest::addColumn<QString>("legal");   // the factors of each group; empty: the sample's
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("row");     // the typed row as shown
        QTest::addColumn<int>("beeps");
        QTest::addColumn<int>("entryCol");

        // Typing replaces originals from the left: "uv" over xyz shows "uvz" and leaves entry at
        // column 2.
        QTest::newRow("two of three") << "" << "2:x recode type:uv" << "uvz" << 0 << 2;
        QTest::newRow("blank refused") << "" << "2:x recode type:u space" << "uyz" << 1 << 1;
        QTest::newRow("Return refused, dialog stays") << "" << "2:x recode ret" << "xyz" << 1 << 0;
        QTest::newRow("tab refused") << "" << "2:x recode tab" << "xyz" << 1 << 0;
        QTest::newRow("OK beeps") << "" << "2:x recode type:u ok" << "uyz" << 1 << 1;
        // With a row being typed, the button and click steps are refused, giving four beeps while
        // the row and its entry column stay unchanged.
        QTest::newRow("no row added or removed meanwhile")
            << "" << "2:x recode copy row:0 remove 3:p recode 3:p +4:m and or" << "xyz" << 4 << 0;
        QTest::newRow("no row added while combining")
            << "" << "2:x +3:p and copy and or" << "" << 3 << 0;
        // v is taken for x with p; w is refused because that combination is already recoded, so
        // the row stays "v" with entry at column 1.
        QTest::newRow("repeated combination") << "" << "2:x +3:p and type:vw" << "v" << 1 << 1;
        QTest::newRow("character outside the plane refused") << "" << "2:x recode type:u wide" << "uyz" << 1 << 1;
        // Under "abc xy pq mn", cells @1,2 and @2,2 are empty because xy and pq have only two
        // factors, so the AND has no factor and gets one beep.
        QTest::newRow("combination without a factor")
            << "abc xy pq mn" << "@1,2 +@2,2 and type:v" << "" << 1 << 0;
    }

    void typedValues()
    {
        QFETCH(QString, legal);
        QFETCH(QString, script);
        QFETCH(QString, row);
        QFETCH(int, beeps);
        QFETCH(int, entryCol);
        if (legal.isEmpty())
            openStudy();
        else
            openStudy(legal.split(QLatin1Char(' ')));
        ScriptedPrompts& sp = scriptedPrompts();
        recodeSetup(script, [&](RecodeDlg* d) {
            QVERIFY(d->isVisible());
            // The dialog is still building a row, and no group reaches gCondGroups until that row
            // is finished.
            QVERIFY(d->mMode != buildIdle);
            QCOMPARE(d->mRecoded->rowCount(), 1);
            QCOMPARE(rowText(d->mRecoded, 0), row);
            QCOMPARE(d->mEntryCol, entryCol);
            QCOMPARE(sp.beeps, beeps);
            QVERIFY(!gCondGroups);
            // While a row is typed the new recoding table holds the keyboard, so keys reach it and
            // no other widget.
            QCOMPARE(QWidget::keyboardGrabber(), d->mRecoded);
            if (script.contains(QLatin1String("type:vw")))
                QCOMPARE(d->mHints->text(), QStringLiteral("You have already recoded that combination!"));
            if (script.contains(QLatin1String("wide")))
                QCOMPARE(d->mHints->text(),
                         QString::fromUtf8("The new value would be the character \"\xF0\x9F\x98\x80\" (U+1F600), "
                                           "which lies outside the Basic Multilingual Plane and cannot be a factor."));
        });
        // Dropping the dialog while a row is typed frees that row and lets the
        // keyboard go (checked in cleanup and by the leak checker).
        QCOMPARE(conditionText(), QString());
    }

    void escapeOrCancelDropsOnlyTheTypedRow_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("Escape in a recoded row") << "1:a copy 2:x recode type:uv esc";
        QTest::newRow("Cancel in a recoded row") << "1:a copy 2:x recode type:uv cancel";
        QTest::newRow("close box in a combined row") << "1:a copy 2:x +3:p and type:v close";
        QTest::newRow("hint right after AND") << "1:a copy 2:x +3:p and hint";
        QTest::newRow("Escape after a combination") << "1:a copy 2:x +3:p and type:v hint esc";
    }

    // Each script leaves a row half typed and then drops it; only the copied group 1 row, "abc",
    // must survive, and the dialog stays open and idle.
    void escapeOrCancelDropsOnlyTheTypedRow()
    {
        QFETCH(QString, script);
        openStudy();
        recodeSetup(script, [](RecodeDlg* d) {
            QVERIFY(d->isVisible());
            QCOMPARE(d->mMode, buildIdle);
            QCOMPARE(d->mRecoded->rowCount(), 1);
            QCOMPARE(rowText(d->mRecoded, 0), QStringLiteral("abc"));
            QVERIFY(gCondGroups && !gCondGroups->next);
            QVERIFY(!d->mNewGroup);
            QVERIFY(d->mHints->text().isEmpty());
            QVERIFY(!d->mRemoveButton->isEnabled());
            QVERIFY(!QWidget::keyboardGrabber());
            // The group can be started again.
            play(d, QStringLiteral("2:x recode type:uvw ok"));
        });
        QCOMPARE(conditionText(),
                 QStringLiteral("(\n(1)\n(2 (u (COL 2 x))\n   (v (COL 2 y))\n   (w (COL 2 z)))\n)\n"));
    }

    void combinedRowWidensTheTable()
    {
        openStudy();
        // Three values typed into the AND row add a fourth column as wide as the originals'
        // columns and move entry to that column.
        recodeSetup("2:x +3:p and type:a 3:q type:b 3:r type:c", [](RecodeDlg* d) {
            QCOMPARE(d->mRecoded->columnCount(), 4);
            QCOMPARE(d->mRecoded->columnWidth(3), 32);
            QCOMPARE(rowText(d->mRecoded, 0), QStringLiteral("abc"));
            QCOMPARE(d->mRecoded->currentColumn(), 3);
            QCOMPARE(d->mOriginals->selectedItems().size(), 2);
            play(d, QStringLiteral("hint"));
            QCOMPARE(d->mHints->text(),
                     QStringLiteral("Type one last factor as the new value for all\n"
                                    "combinations other than those you have selected."));
        });
    }

    // ParseConditions first fills gCondGroups from the sample conditions; after Cancel that list
    // is still in place, while the conditions document is a new, empty one.
    void cancelKeepsTheEarlierRecoding()
    {
        openStudy();
        QCOMPARE(ParseConditions(), 0);
        CondGroup* earlier = gCondGroups;
        TextDoc* oldConditions = textDoc(cond);
        recodeSetup("1:a copy 2:x recode type:xyz cancel");
        flushDeletes();
        QCOMPARE(gCondGroups, earlier);
        QVERIFY(textDoc(cond) && textDoc(cond) != oldConditions);
        QCOMPARE(conditionText(), QString());
    }

    // OK with no rows still writes the empty list "(\n)\n" and leaves no groups.
    void okWithNothingAddedWritesAnEmptyList()
    {
        openStudy();
        recodeSetup("ok");
        QCOMPARE(conditionText(), QStringLiteral("(\n)\n"));
        QVERIFY(!gCondGroups);
    }

    // Under the specifications "abc" and "x", Recode Setup shows one message, answered OK, instead
    // of the dialog, and the conditions document stays the same.
    void checksBeforeTheDialog()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        openStudy({QStringLiteral("abc"), QStringLiteral("x")});
        TextDoc* conditions = textDoc(cond);
        sp.answerButton(QStringLiteral("OK"));
        textDoc(tokn)->textWin()->recodeSetup();
        QCOMPARE(sp.records.size(), 1);
        QCOMPARE(sp.last().kind, QStringLiteral("message"));
        QCOMPARE(textDoc(cond), conditions);

        // Cancel at the save question of the modified conditions.
        setSpecs(kLegal);
        conditions->setModified(true);
        sp.clear();
        // The third button of the save question for the modified conditions cancels, so the dialog
        // never opens and the document keeps its text.
        sp.answerIndex(2);
        textDoc(tokn)->textWin()->recodeSetup();
        flushDeletes();
        QCOMPARE(sp.records.size(), 1);
        QCOMPARE(textDoc(cond), conditions);
        QCOMPARE(conditionText(), kSampleConditions);
    }
};

// The moc output is included because the Q_OBJECT test class is declared in this .cpp file.
PELLAMOR_TEST_MAIN(TestRecodeDlg)
#include "tst_recodedlg.moc"
