/*
 * Tests the find and cross-referenced find dialogs opened from text windows by setting their
 * widgets, clicking their buttons and checking the token document's selection and text afterwards.
 * Places are written as "line:column" strings that placeOf and setPlace convert to and from the
 * document's selection, and beeps are counted through scriptedPrompts. gFindDlg holds whichever
 * dialog is current; qobject_cast tells the two kinds apart, and cleanup deletes it so the next
 * test starts without one. replaceStepByStep rebuilds Replace All from single searches and
 * inserts, and replaceAllMakesTheSingleSteps checks that replaceAll comes to the same text,
 * selection, beeps and undo state on a thousand random cases.
 */
#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "dialogs/crossreffinddlg.h"
#include "dialogs/finddlg.h"
#include "documents/tokendoc.h"
#include "windows/textwin.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// A place in the token document as the tests write it: "line:column" for a
// cursor, "line:column-line:column" for a selection.
QString placeOf(TextDoc* doc)
{
    int l1, c1, l2, c2;
    doc->getSelection(&l1, &c1, &l2, &c2);
    // A negative start line means nothing is selected, so the cursor is reported instead, e.g.
    // "1:2" rather than "1:2-1:2".
    if (l1 < 0) {
        doc->getCursorPosition(&l1, &c1);
        return QStringLiteral("%1:%2").arg(l1).arg(c1);
    }
    return QStringLiteral("%1:%2-%3:%4").arg(l1).arg(c1).arg(l2).arg(c2);
}

// Reads a place string into a selection; for a cursor such as "0:3" there is no '-', so first and
// last are the same part and the call becomes setSelection(0, 3, 0, 3), an empty selection at that
// point.
void setPlace(TextDoc* doc, const QString& place)
{
    const QStringList ends = place.split(QLatin1Char('-'));
    const QStringList from = ends.first().split(QLatin1Char(':'));
    const QStringList to = ends.last().split(QLatin1Char(':'));
    doc->setSelection(from.at(0).toInt(), from.at(1).toInt(), to.at(0).toInt(), to.at(1).toInt());
}

FindDlg* findDialog()
{
    // qobject_cast gives null when gFindDlg is null or holds a cross-referenced find dialog.
    return qobject_cast<FindDlg*>(gFindDlg);
}

CrossRefFindDlg* crossRefDialog()
{
    // Null when gFindDlg is null or holds a plain find dialog.
    return qobject_cast<CrossRefFindDlg*>(gFindDlg);
}

// Replace All made as single steps, each one a search and a replacement
// through the document's own editing operations: what the command must come
// to, whatever it does to be fast.
void replaceStepByStep(FindDlg* dlg, TextDoc* doc)
{
    const QString find = dlg->mFindField->text();
    const QString replacement = dlg->mReplaceField->text();
    const bool columnar = dlg->mColumnarGroup->isChecked();
    const int startColumn = dlg->mStartCol->value();
    const bool caseSensitive = !dlg->mIgnoreCase->isChecked();
    // Line and column pairs are turned into absolute offsets in the QTextDocument, so a stop point
    // can still be compared after replacements of another length have moved the text.
    QTextDocument* d = doc->textWin()->mTextArea->document();
    auto position = [d](int line, int column) { return d->findBlockByNumber(line).position() + column; };
    auto cursorPosition = [doc, &position] {
        int line, column;
        doc->getCursorPosition(&line, &column);
        return position(line, column);
    };

    int line, column;
    int stop;
    // The exact, case-sensitive text of the selection is compared; when it holds the find text it
    // is replaced first and stop is set to where it began, so that after wrapping the search ends
    // at that point.
    if (!find.isEmpty() && doc->selectedText() == find) {
        int lineTo, columnTo;
        doc->getSelection(&line, &column, &lineTo, &columnTo);
        stop = position(line, column);
        doc->insert(replacement);
    } else {
        // forwardStart fills line and column with the point a forward search starts from, here the
        // point the dialog itself would use.
        forwardStart(doc, line, column);
        stop = position(line, column);
    }
    bool wrapped = false;
    int lastLine = -1, lastColumn = -1;
    while (!find.isEmpty()) {
        // After each insert the cursor sits behind the replacement, so the next scan begins there
        // and never rescans inserted text.
        forwardStart(doc, line, column);
        bool found = FindDlg::scanForward(find, caseSensitive, startColumn, line, column, columnar);
        // Only one wrap is made: when the end has been reached the scan starts again once from
        // 0:0.
        if (!found && dlg->mWrapAround->isChecked() && !wrapped) {
            wrapped = true;
            line = column = 0;
            found = FindDlg::scanForward(find, caseSensitive, startColumn, line, column, columnar);
        }
        const int at = position(line, column);
        // Without wrapping the loop ends at the first failed scan; after wrapping it also ends at
        // the first match at or past stop, which lies in text already visited.
        if (!found || (wrapped && at >= stop))
            break;
        doc->setSelection(line, column, line, column + find.size());
        doc->insert(replacement);
        // A replacement before stop shifts stop by the length change: cursorPosition() - at is the
        // inserted length, so replacing "a" by "aa" at offset 1 with stop 5 leaves the cursor at 3
        // and moves stop by 3 - 1 - 1 = 1 to 6.
        if (at < stop)
            stop += cursorPosition() - at - find.size();
        lastLine = line;
        lastColumn = column;
    }
    // lastLine stays -1 when nothing was replaced or only the selection was, so both of those end
    // with a beep, as the row "only the selected one" expects; otherwise the last replacement made
    // is selected.
    if (lastLine < 0)
        beep();
    else
        doc->setSelection(lastLine, lastColumn, lastLine, lastColumn + replacement.size());
}

} // namespace

class TestFindDlg : public QObject
{
    Q_OBJECT

private:
    // The token document of the running test, set by openFind or openCrossRef and read by outcome;
    // closeAllDocuments in cleanup closes it.
    TextDoc* mTokens = nullptr;

    // The token document holding the text and the find dialog opened from its window.
    FindDlg* openFind(const QString& text)
    {
        mTokens = newSavedDocument(tokn, text);
        // find() on the text window opens the dialog and places it in gFindDlg, where findDialog
        // reads it back.
        mTokens->textWin()->find();
        return findDialog();
    }

    CrossRefFindDlg* openCrossRef(const QString& text)
    {
        mTokens = newSavedDocument(tokn, text);
        mTokens->textWin()->crossRefFind();
        return crossRefDialog();
    }

    // The selection after a command, or "beep" when the command only beeped
    // and left the selection as it was.
    QString outcome(const QString& before)
    {
        // The beep count has been cleared by init; with one beep and an unchanged selection the
        // result is "beep", with no beep the place itself, and anything else reads like "2 beeps
        // at 0:1".
        const int beeps = scriptedPrompts().beeps;
        if (beeps == 0)
            return placeOf(mTokens);
        if (beeps == 1 && placeOf(mTokens) == before)
            return QStringLiteral("beep");
        return QStringLiteral("%1 beeps at %2").arg(beeps).arg(placeOf(mTokens));
    }

private slots:
    void init()
    {
        scriptedPrompts().clear();
    }
    void cleanup()
    {
        // Every answer queued through scriptedPrompts must have been used by the test.
        QVERIFY(scriptedPrompts().allAnswered());
        closeAllDocuments();
        // A dialog made while no token document existed has none to go with.
        delete gFindDlg;
        gFindDlg = nullptr;
    }

    void findDialogStartsAsBuilt()
    {
        FindDlg* dlg = openFind(QStringLiteral("(ab\n"));
        QVERIFY(dlg);
        QCOMPARE(dlg->objectName(), QStringLiteral("FindDlg"));
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Find in Tokens"));
        QVERIFY(dlg->isVisible());
        QVERIFY(!dlg->isModal());
        // The dialog is a top-level window without a parent widget.
        QCOMPARE(dlg->parentWidget(), nullptr);
        QVERIFY(dlg->mFindField->text().isEmpty());
        QVERIFY(dlg->mReplaceField->text().isEmpty());
        QVERIFY(!dlg->mIgnoreCase->isChecked());
        QVERIFY(!dlg->mWrapAround->isChecked());
        QVERIFY(dlg->mColumnarGroup->isChecked());
        QCOMPARE(dlg->mStartCol->value(), 1);
        QCOMPARE(dlg->mStartCol->minimum(), 1);
        QCOMPARE(dlg->mStartCol->maximum(), 99);
        QCOMPARE(dlg->mStartCol->prefix(), QStringLiteral("Start at Column "));
        // The doubled ampersand escapes the mnemonic marker, so the button shows a single "&".
        QCOMPARE(dlg->mReplaceAndFindButton->text(), QStringLiteral("Replace && Find"));
        QVERIFY(dlg->mNextButton->isDefault());
        QCOMPARE(dlg->mFindLabel->buddy(), dlg->mFindField);
        QCOMPARE(dlg->textLabel2->buddy(), dlg->mReplaceField);
        // Unchecking the checkable group box disables the widgets inside it, the start column spin
        // box among them.
        dlg->mColumnarGroup->setChecked(false);
        QVERIFY(!dlg->mStartCol->isEnabled());
    }

    void search_data()
    {
        // Token lines start with "(" and comment lines with ";"; a column search counts "(" as
        // column 0 and matches only on token lines where the find text starts at exactly that
        // column.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<int>("column");    // 0: plain search
        QTest::addColumn<bool>("ignoreCase");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QString>("result");

        QTest::newRow("column holds it") << "(abc" << "a" << 1 << false << false << "0:0" << true << "0:1-0:2";
        // "b" stands at column 2, not 1, so a column search finds nothing though the line holds
        // it.
        QTest::newRow("only the column counts") << "(abc" << "b" << 1 << false << false << "0:0" << true << "beep";
        QTest::newRow("column match on a later line")
            << "(ba\n(ab" << "b" << 2 << false << false << "0:0" << true << "1:2-1:3";
        QTest::newRow("comment line is no token") << ";ab\n(ab" << "a" << 1 << false << false << "0:0" << true << "1:1-1:2";
        QTest::newRow("plain search reads comments") << ";ab\n(ab" << "a" << 0 << false << false << "0:0" << true << "0:1-0:2";
        QTest::newRow("at the column skips its line")
            << "(ab\n(ab\n(ab" << "a" << 1 << false << false << "1:1" << true << "2:1-2:2";
        QTest::newRow("at the column skips its line backward")
            << "(ab\n(ab\n(ab" << "a" << 1 << false << false << "1:1" << false << "0:1-0:2";
        QTest::newRow("column past every line end")
            << "(ab\n(ab" << "a" << 50 << false << false << "0:0" << true << "beep";
        // The next search begins behind the selected match, so the second "a" at 0:3 is found.
        QTest::newRow("next after the selected match on its line")
            << "(aXa" << "a" << 0 << false << false << "0:1-0:2" << true << "0:3-0:4";
        // Backward from the selection 0:2-0:4, the match starting one column earlier is found
        // though it overlaps the selection.
        QTest::newRow("previous overlapping the selection")
            << "(aaa" << "aa" << 0 << false << false << "0:2-0:4" << false << "0:1-0:3";
        QTest::newRow("previous on an earlier line")
            << "(ab\n(cd" << "b" << 0 << false << false << "1:2" << false << "0:2-0:3";
        QTest::newRow("previous at the top") << "(a\n(a" << "a" << 0 << false << false << "0:0" << false << "beep";
        QTest::newRow("previous at the top wraps") << "(a\n(a" << "a" << 0 << false << true << "0:0" << false << "1:1-1:2";
        QTest::newRow("columnar previous wraps")
            << "(a\n(b\n(a" << "a" << 1 << false << true << "0:0" << false << "2:1-2:2";
        QTest::newRow("next at the end") << "(a\n(b" << "a" << 0 << false << false << "1:2" << true << "beep";
        QTest::newRow("next at the end wraps") << "(a\n(b" << "a" << 0 << false << true << "1:2" << true << "0:1-0:2";
        // With wrap on, the only match is found again and selected as it was.
        QTest::newRow("lone match found again forward")
            << "(xa\n(b" << "a" << 0 << false << true << "0:2-0:3" << true << "0:2-0:3";
        QTest::newRow("lone match found again backward")
            << "(xa\n(b" << "a" << 0 << false << true << "0:2-0:3" << false << "0:2-0:3";
        QTest::newRow("case kept") << "(ABC\n(abc" << "abc" << 0 << false << false << "0:0" << true << "1:1-1:4";
        QTest::newRow("case ignored") << "(ABC\n(abc" << "abc" << 0 << true << false << "0:0" << true << "0:1-0:4";
        QTest::newRow("case ignored in a column") << "(Ab" << "a" << 1 << true << false << "0:0" << true << "0:1-0:2";
        // No line holds the find text, so even with wrapping the search beeps.
        QTest::newRow("longer than every line") << "(ab\n(ab" << "(abc" << 0 << false << true << "0:0" << true << "beep";
        // An empty find text never matches in either direction.
        QTest::newRow("empty find text") << "(ab" << "" << 0 << false << true << "0:0" << true << "beep";
        QTest::newRow("empty find text backward") << "(ab" << "" << 0 << false << true << "0:3" << false << "beep";
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(int, column);
        QFETCH(bool, ignoreCase);
        QFETCH(bool, wrap);
        QFETCH(QString, start);
        QFETCH(bool, forward);
        QFETCH(QString, result);

        FindDlg* dlg = openFind(text);
        dlg->mFindField->setText(find);
        // A zero column unchecks the columnar group and leaves the spin box at its minimum.
        dlg->mColumnarGroup->setChecked(column > 0);
        if (column > 0)
            dlg->mStartCol->setValue(column);
        dlg->mIgnoreCase->setChecked(ignoreCase);
        dlg->mWrapAround->setChecked(wrap);
        setPlace(mTokens, start);
        if (forward)
            dlg->mNextButton->click();
        else
            dlg->mPreviousButton->click();
        // Passing the start lets a single beep that left the selection alone read as "beep".
        QCOMPARE(outcome(start), result);
        // Searching in either direction leaves the text unchanged.
        QCOMPARE(mTokens->text(), text);
    }

    void replaceTakesTheSelectionOrTheCursor_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("place");
        // Replace inserts "XY" at the cursor or over the selection even though "zzz" appears
        // nowhere; the cursor ends behind the insert, 1 + 2 = 3.
        QTest::newRow("nothing selected") << "0:1" << "(XYab" << "0:3";
        QTest::newRow("selection, whatever it holds") << "0:1-0:2" << "(XYb" << "0:3";
    }
    void replaceTakesTheSelectionOrTheCursor()
    {
        QFETCH(QString, start);
        QFETCH(QString, text);
        QFETCH(QString, place);
        FindDlg* dlg = openFind(QStringLiteral("(ab"));
        dlg->mFindField->setText(QStringLiteral("zzz"));
        dlg->mReplaceField->setText(QStringLiteral("XY"));
        setPlace(mTokens, start);
        dlg->mReplaceButton->click();
        QCOMPARE(mTokens->text(), text);
        QCOMPARE(placeOf(mTokens), place);
        // Replace by itself never beeps, and the document becomes modified.
        QCOMPARE(scriptedPrompts().beeps, 0);
        QVERIFY(mTokens->isModified());
    }

    void replaceAndFindStepsOverAnotherCase()
    {
        FindDlg* dlg = openFind(QStringLiteral("(ABC\n(abc\n(abc"));
        dlg->mColumnarGroup->setChecked(false);
        dlg->mIgnoreCase->setChecked(true);
        dlg->mFindField->setText(QStringLiteral("abc"));
        dlg->mReplaceField->setText(QStringLiteral("x"));
        dlg->next();
        QCOMPARE(placeOf(mTokens), QStringLiteral("0:1-0:4"));

        dlg->mReplaceAndFindButton->click();
        QCOMPARE(mTokens->text(), QStringLiteral("(ABC\n(abc\n(abc"));
        QCOMPARE(placeOf(mTokens), QStringLiteral("1:1-1:4"));

        dlg->mReplaceAndFindButton->click();
        QCOMPARE(mTokens->text(), QStringLiteral("(ABC\n(x\n(abc"));
        QCOMPARE(placeOf(mTokens), QStringLiteral("2:1-2:4"));

        // The last match is replaced; nothing follows without wrap, so the command beeps with the
        // cursor left behind the "x" at 2:2.
        dlg->mReplaceAndFindButton->click();
        QCOMPARE(mTokens->text(), QStringLiteral("(ABC\n(x\n(x"));
        QCOMPARE(outcome(QStringLiteral("2:2")), QStringLiteral("beep"));
    }

    void replaceAll_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<int>("column");    // 0: plain search
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("result");

        QTest::newRow("each a doubled once")
            << "(a\n(ba\n;a" << "a" << "aa" << 0 << true << "1:1" << "(aa\n(baa\n;aa" << "0:1-0:3";
        QTest::newRow("doubled from the middle of a line")
            << "(aa" << "a" << "aa" << 0 << true << "0:2" << "(aaaa" << "0:1-0:3";
        QTest::newRow("doubled from a selected match")
            << "(aa\n(a" << "a" << "aa" << 0 << true << "0:2-0:3" << "(aaaa\n(aa" << "0:1-0:3";
        QTest::newRow("no wrap: only what follows")
            << "(a\n(ba\n;a" << "a" << "aa" << 0 << false << "1:1" << "(a\n(baa\n;aa" << "2:1-2:3";
        // Each "a" is removed; the second one now stands at 0:2 and its empty replacement leaves
        // an empty selection there.
        QTest::newRow("empty replacement") << "(aba" << "a" << "" << 0 << false << "0:0" << "(b" << "0:2";
        QTest::newRow("only in the column")
            << "(aa\n(aa\n;aa" << "a" << "b" << 2 << false << "0:0" << "(ab\n(ab\n;aa" << "1:2-1:3";
        QTest::newRow("only the selected one") << "(xay" << "a" << "b" << 0 << true << "0:2-0:3" << "(xby" << "beep";
        QTest::newRow("nothing to replace") << "(xy" << "a" << "b" << 0 << true << "0:0" << "(xy" << "beep";
        QTest::newRow("empty find text") << "(xy" << "" << "b" << 0 << true << "0:0" << "(xy" << "beep";
    }
    void replaceAll()
    {
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(int, column);
        QFETCH(bool, wrap);
        QFETCH(QString, start);
        QFETCH(QString, after);
        QFETCH(QString, result);

        FindDlg* dlg = openFind(text);
        dlg->mFindField->setText(find);
        dlg->mReplaceField->setText(replacement);
        dlg->mColumnarGroup->setChecked(column > 0);
        if (column > 0)
            dlg->mStartCol->setValue(column);
        dlg->mWrapAround->setChecked(wrap);
        setPlace(mTokens, start);
        QTextDocument* d = mTokens->textWin()->mTextArea->document();
        // A freshly opened document has no undo history, so undo availability afterwards shows
        // whether anything changed.
        QVERIFY(!d->isUndoAvailable());

        dlg->mReplaceAllButton->click();
        QCOMPARE(mTokens->text(), after);
        if (result == QLatin1String("beep")) {
            QCOMPARE(scriptedPrompts().beeps, 1);
        } else {
            QCOMPARE(scriptedPrompts().beeps, 0);
            QCOMPARE(placeOf(mTokens), result);
        }
        // The text area must be left with updates enabled once the command returns.
        QVERIFY(mTokens->textWin()->mTextArea->updatesEnabled());
        // However many replacements, one undo step takes them all back.
        QCOMPARE(d->isUndoAvailable(), after != text);
        mTokens->textWin()->undo();
        QCOMPARE(mTokens->text(), text);
        QVERIFY(!d->isUndoAvailable());
    }

    void replaceAllOnManyLines()
    {
        // Every line holds one match: a quadratic loop would crawl here.
        const int lines = 20000;
        // Each line "(ab;c" holds one "b" at column 2.
        QString text;
        for (int i = 0; i < lines; ++i)
            text += QStringLiteral("(ab;c\n");
        FindDlg* dlg = openFind(text);
        dlg->mColumnarGroup->setChecked(false);
        dlg->mFindField->setText(QStringLiteral("b"));
        dlg->mReplaceField->setText(QStringLiteral("xyz"));
        dlg->replaceAll();
        QCOMPARE(mTokens->text(), QString(text).replace(QLatin1Char('b'), QLatin1String("xyz")));
        // The last replacement is on the last line, 19999, at column 2, with "xyz" running to
        // column 5.
        QCOMPARE(placeOf(mTokens), QStringLiteral("%1:2-%1:5").arg(lines - 1));
        mTokens->textWin()->undo();
        QCOMPARE(mTokens->text(), text);
        // One undo takes back all 20000 replacements.
        QVERIFY(!mTokens->textWin()->mTextArea->document()->isUndoAvailable());
    }

    void replaceAllMakesTheSingleSteps()
    {
        // Small random documents, options and starting places; the line
        // breaks in the replacements split lines under a columnar search.
        const QStringList finds = {"a", "A", "aa", "ab", "b"};
        const QStringList replacements = {"", "a", "aa", "b", "xa", "a\n", "\na", "a\r\n",
                                          "\r\na", "\r", "\n\r", QString(QChar::ParagraphSeparator)};
        // A fixed seed makes each run meet the same 1000 rounds, so a failure comes back the same
        // way.
        QRandomGenerator random(23);
        auto pick = [&random](const QStringList& from) { return from.at(random.bounded(int(from.size()))); };
        FindDlg* dlg = openFind(QString());
        QTextDocument* d = mTokens->textWin()->mTextArea->document();
        for (int round = 0; round < 1000; ++round) {
            QStringList lines;
            // One to four lines, each starting with "(", ";" or "a" and followed by up to six
            // characters, so token lines, comment lines and other lines all occur.
            for (int i = random.bounded(1, 5); i > 0; --i) {
                QString line = pick({"(", ";", "a"});
                for (int j = random.bounded(7); j > 0; --j)
                    line += pick({"a", "a", "A", "b", ";"});
                lines += line;
            }
            const QString text = lines.join(QLatin1Char('\n'));
            dlg->mFindField->setText(pick(finds));
            dlg->mReplaceField->setText(pick(replacements));
            dlg->mIgnoreCase->setChecked(random.bounded(2));
            dlg->mWrapAround->setChecked(random.bounded(2));
            // Column 0 to 3, where 0 is a plain search; the spin box takes at least 1, hence qMax.
            const int column = random.bounded(4);
            dlg->mColumnarGroup->setChecked(column > 0);
            dlg->mStartCol->setValue(qMax(1, column));
            // A cursor, any selection, or now and then a match selected.
            const int line = random.bounded(int(lines.size()));
            int from = random.bounded(int(lines.at(line).size()) + 1);
            // Half the time a cursor, otherwise a selection from from up to the end of the same
            // line.
            int to = random.bounded(2) ? from : random.bounded(from, int(lines.at(line).size()) + 1);
            // indexOf is case-sensitive and takes the first occurrence, so a third of the rounds
            // whose line holds the find text start with that match selected.
            const int match = lines.at(line).indexOf(dlg->mFindField->text());
            if (match >= 0 && random.bounded(3) == 0) {
                from = match;
                to = match + dlg->mFindField->text().size();
            }
            const QString start = QStringLiteral("%1:%2-%1:%3").arg(line).arg(from).arg(to);
            // Describes the round in the failure message so a failing case can be read off and
            // rerun.
            const QString what =
                QStringLiteral("round %1: \"%2\", find \"%3\", replace \"%4\", column %5, "
                               "wrap %6, ignore case %7, from %8")
                    .arg(QString::number(round), text, dlg->mFindField->text(), dlg->mReplaceField->text(),
                         QString::number(column), QString::number(dlg->mWrapAround->isChecked()),
                         QString::number(dlg->mIgnoreCase->isChecked()), start);

            // Both runs begin from the same text, the same place and a cleared beep count.
            mTokens->setText(text);
            setPlace(mTokens, start);
            scriptedPrompts().clear();
            replaceStepByStep(dlg, mTokens);
            const QString steps = mTokens->text();
            // An empty before never equals a place, so even a single beep is reported with the
            // place where the command left the selection, as "1 beeps at 0:2".
            const QString stepsPlace = outcome(QString());
            const bool stepsChanged = d->isUndoAvailable();

            mTokens->setText(text);
            setPlace(mTokens, start);
            scriptedPrompts().clear();
            dlg->replaceAll();
            QVERIFY2(mTokens->text() == steps, qPrintable(what));
            QVERIFY2(outcome(QString()) == stepsPlace, qPrintable(what));
            QVERIFY2(mTokens->textWin()->mTextArea->updatesEnabled(), qPrintable(what));
            QVERIFY2(d->isUndoAvailable() == stepsChanged, qPrintable(what));
            // Undo must take back everything replaceAll did in a single step.
            mTokens->textWin()->undo();
            QVERIFY2(mTokens->text() == text, qPrintable(what));
            QVERIFY2(!d->isUndoAvailable(), qPrintable(what));
        }
    }

    void replaceAllInALongLine_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("start");  // the cursor's column
        QTest::newRow("from the start") << false << 0;
        QTest::newRow("from the start, wrapping") << true << 0;
        QTest::newRow("from the middle") << false << 50000;
        QTest::newRow("from the middle, wrapping") << true << 50000;
    }
    void replaceAllInALongLine()
    {
        QFETCH(bool, wrap);
        QFETCH(int, start);
        // One token line of 100 000 characters holding 3 846 matches.
        QString text = QStringLiteral("(");
        // After "(" the letters a to z repeat, so "q" stands at 17 and every 26 columns after it.
        while (text.size() < 100000)
            text += QLatin1Char('a' + (text.size() - 1) % 26);
        FindDlg* dlg = openFind(text);
        dlg->mColumnarGroup->setChecked(false);
        dlg->mWrapAround->setChecked(wrap);
        dlg->mFindField->setText(QStringLiteral("q"));
        dlg->mReplaceField->setText(QStringLiteral("QQ"));
        setPlace(mTokens, QStringLiteral("0:%1").arg(start));

        dlg->replaceAll();
        const QString before = text.left(start);
        const QString after = text.mid(start);
        // Without wrap only the text from the start is replaced; with wrap the part before it is
        // replaced too.
        QString result = QString(after).replace(QLatin1Char('q'), QLatin1String("QQ"));
        if (wrap)
            result.prepend(QString(before).replace(QLatin1Char('q'), QLatin1String("QQ")));
        else
            result.prepend(before);
        QCOMPARE(mTokens->text(), result);
        // The last replacement made: the last match before the start once the
        // search has wrapped, else the last one of the line; it has moved by
        // one for each replacement before it.
        const int lastMatch = wrap && start > 0 ? before.lastIndexOf(QLatin1Char('q'))
                                                : text.lastIndexOf(QLatin1Char('q'));
        const int firstReplaced = wrap ? 0 : start;
        // Each "q" replaced before the last match makes it one character longer; without wrap from
        // column 0 the last match at 99987 has 3845 before it, so it ends up at 103832 and is
        // selected up to 103834.
        const int last = lastMatch + text.mid(firstReplaced, lastMatch - firstReplaced).count(QLatin1Char('q'));
        QCOMPARE(placeOf(mTokens), QStringLiteral("0:%1-0:%2").arg(last).arg(last + 2));
        QCOMPARE(scriptedPrompts().beeps, 0);
        mTokens->textWin()->undo();
        QCOMPARE(mTokens->text(), text);
        QVERIFY(!mTokens->textWin()->mTextArea->document()->isUndoAvailable());
    }

    void crossRefDialogStartsAsBuilt()
    {
        CrossRefFindDlg* dlg = openCrossRef(QStringLiteral("(ab\n"));
        QVERIFY(dlg);
        QCOMPARE(dlg->objectName(), QStringLiteral("CrossRefFindDlg"));
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Cross-referenced Find"));
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->mFindLabel2->text(), QStringLiteral("and"));
        // Both column spin boxes start with the same value, upper bound and prefix.
        for (QSpinBox* box : {dlg->mStartCol1, dlg->mStartCol2}) {
            QCOMPARE(box->value(), 1);
            QCOMPARE(box->maximum(), 99);
            QCOMPARE(box->prefix(), QStringLiteral("Start at Column "));
        }
        QVERIFY(dlg->mNextButton->isDefault());
        QCOMPARE(dlg->mFindLabel1->buddy(), dlg->mFindField1);
        QCOMPARE(dlg->mFindLabel2->buddy(), dlg->mFindField2);
    }

    void crossRefSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("text1");
        QTest::addColumn<int>("column1");
        QTest::addColumn<QString>("text2");
        QTest::addColumn<int>("column2");
        QTest::addColumn<bool>("ignoreCase");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QString>("result");

        QTest::newRow("both columns on one line")
            << "(ab\n(ba\n(bb" << "b" << 2 << "b" << 1 << false << false << "0:0" << true << "2:2-2:3";
        QTest::newRow("the match after the current one")
            << "(ab\n(ab" << "a" << 1 << "b" << 2 << false << false << "0:1-0:2" << true << "1:1-1:2";
        QTest::newRow("comment line never matches")
            << ";ab\n(ab" << "a" << 1 << "b" << 2 << false << false << "0:0" << true << "1:1-1:2";
        // Both texts may start in the same column and overlap; the selection covers the first
        // text, "ab".
        QTest::newRow("overlapping texts in one column")
            << "(ab" << "ab" << 1 << "a" << 1 << false << false << "0:0" << true << "0:1-0:3";
        QTest::newRow("case kept") << "(AB\n(ab" << "a" << 1 << "b" << 2 << false << false << "0:0" << true << "1:1-1:2";
        QTest::newRow("case ignored") << "(AB\n(ab" << "a" << 1 << "b" << 2 << true << false << "0:0" << true << "0:1-0:2";
        QTest::newRow("none found") << "(ab\n(ba" << "a" << 1 << "a" << 2 << false << true << "0:0" << true << "beep";
        QTest::newRow("column past the line end") << "(ab" << "a" << 1 << "b" << 60 << false << true << "0:0" << true << "beep";
        QTest::newRow("after the last match") << "(ab\n(cd" << "a" << 1 << "b" << 2 << false << false << "0:1-0:2" << true << "beep";
        // With wrap on, the one matching line is found again and selected as it was.
        QTest::newRow("after the last match wraps to itself")
            << "(ab\n(cd" << "a" << 1 << "b" << 2 << false << true << "0:1-0:2" << true << "0:1-0:2";
        QTest::newRow("previous") << "(ab\n(ab\n(cd" << "a" << 1 << "b" << 2 << false << false << "2:0" << false << "1:1-1:2";
        QTest::newRow("previous skips the current line")
            << "(ab\n(ab" << "a" << 1 << "b" << 2 << false << false << "1:1-1:2" << false << "0:1-0:2";
        QTest::newRow("previous at the top wraps")
            << "(ab\n(ab\n(cd" << "a" << 1 << "b" << 2 << false << true << "0:0" << false << "1:1-1:2";
        // An empty text in either field never matches, whatever the direction.
        QTest::newRow("first text empty") << "(ab" << "" << 1 << "b" << 2 << false << true << "0:0" << true << "beep";
        QTest::newRow("second text empty") << "(ab" << "a" << 1 << "" << 2 << false << true << "0:0" << false << "beep";
    }
    void crossRefSearch()
    {
        QFETCH(QString, text);
        QFETCH(QString, text1);
        QFETCH(int, column1);
        QFETCH(QString, text2);
        QFETCH(int, column2);
        QFETCH(bool, ignoreCase);
        QFETCH(bool, wrap);
        QFETCH(QString, start);
        QFETCH(bool, forward);
        QFETCH(QString, result);

        CrossRefFindDlg* dlg = openCrossRef(text);
        dlg->mFindField1->setText(text1);
        dlg->mStartCol1->setValue(column1);
        dlg->mFindField2->setText(text2);
        dlg->mStartCol2->setValue(column2);
        dlg->mIgnoreCase->setChecked(ignoreCase);
        dlg->mWrapAround->setChecked(wrap);
        setPlace(mTokens, start);
        if (forward)
            dlg->mNextButton->click();
        else
            dlg->mPreviousButton->click();
        // Unlike search, this test does not check the text afterwards.
        QCOMPARE(outcome(start), result);
    }

    void findTwiceKeepsTheDialog()
    {
        FindDlg* dlg = openFind(QStringLiteral("(ab"));
        dlg->mFindField->setText(QStringLiteral("kept"));
        dlg->move(dlg->pos() + QPoint(40, 30));
        const QPoint moved = dlg->pos();
        dlg->close();
        QVERIFY(!dlg->isVisible());
        // A second find() reuses the same hidden dialog and shows it where it was moved, with its
        // field as it was.
        mTokens->textWin()->find();
        QCOMPARE(findDialog(), dlg);
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->pos(), moved);
        QCOMPARE(dlg->mFindField->text(), QStringLiteral("kept"));
    }

    void theOtherKindTakesThePlace()
    {
        QPointer<FindDlg> find = openFind(QStringLiteral("(ab\n(ab"));
        find->mFindField->setText(QStringLiteral("a"));
        // Opening the other kind deletes the find dialog, which the QPointer shows, and gFindDlg
        // then holds the cross-referenced one.
        mTokens->textWin()->crossRefFind();
        QVERIFY(find.isNull());
        CrossRefFindDlg* cross = crossRefDialog();
        QVERIFY(cross);
        cross->mFindField1->setText(QStringLiteral("a"));
        cross->mFindField2->setText(QStringLiteral("b"));
        cross->mStartCol2->setValue(2);
        mTokens->textWin()->findNext();
        QCOMPARE(placeOf(mTokens), QStringLiteral("0:1-0:2"));

        QPointer<CrossRefFindDlg> old = cross;
        // Going back to find() deletes the cross-referenced dialog and makes a fresh find dialog
        // with an empty field.
        mTokens->textWin()->find();
        QVERIFY(old.isNull());
        QVERIFY(findDialog());
        QVERIFY(findDialog()->mFindField->text().isEmpty());
    }

    void findNextFromAnotherWindowSearchesTheTokens()
    {
        FindDlg* dlg = openFind(QStringLiteral("(ab\n(ab"));
        dlg->mColumnarGroup->setChecked(false);
        dlg->mFindField->setText(QStringLiteral("b"));
        dlg->hide();
        // A `cond` document; findNext from its window searches the token document, not its own
        // text, even while the dialog is hidden.
        TextDoc* conditions = newSavedDocument(cond, QStringLiteral("(b)"));
        conditions->textWin()->findNext();
        QCOMPARE(placeOf(mTokens), QStringLiteral("0:2-0:3"));
        conditions->textWin()->findNext();
        QCOMPARE(placeOf(mTokens), QStringLiteral("1:2-1:3"));
        QCOMPARE(conditions->text(), QStringLiteral("(b)"));
    }

    void findNextWithoutDialogBeeps()
    {
        // After cleanup no dialog exists, so findNext has nothing to search with and beeps once.
        newSavedDocument(tokn, QStringLiteral("(ab"))->textWin()->findNext();
        QCOMPARE(scriptedPrompts().beeps, 1);
    }

    void closingTheTokensTakesTheDialog()
    {
        QPointer<FindDlg> dlg = openFind(QStringLiteral("(ab"));
        dlg->mFindField->setText(QStringLiteral("a"));
        dlg->mReplaceField->setText(QStringLiteral("x"));
        // A second document stays open for the findNext at the end.
        TextDoc* conditions = newSavedDocument(cond);

        // Closed but not yet deleted: the document is on its way out.
        mTokens->textWin()->close();
        QVERIFY(!dlg.isNull());
        // All five buttons beep, one each, while the closed document still exists, and its text
        // stays as it was.
        for (QPushButton* b : {dlg->mNextButton, dlg->mPreviousButton, dlg->mReplaceButton,
                               dlg->mReplaceAndFindButton, dlg->mReplaceAllButton})
            b->click();
        QCOMPARE(scriptedPrompts().beeps, 5);
        QCOMPARE(mTokens->text(), QStringLiteral("(ab"));

        // Once the deferred deletes run, both the dialog and gFindDlg are gone, so findNext beeps
        // a sixth time.
        flushDeletes();
        QVERIFY(dlg.isNull());
        QVERIFY(!gFindDlg);
        conditions->textWin()->findNext();
        QCOMPARE(scriptedPrompts().beeps, 6);
    }

    void withoutTokensEverySearchBeeps()
    {
        TextDoc* conditions = newSavedDocument(cond, QStringLiteral("(a)"));
        // The find dialog opens from a `cond` window even with no token document; the five buttons
        // and findNext then give six beeps.
        conditions->textWin()->find();
        FindDlg* find = findDialog();
        QVERIFY(find);
        find->mFindField->setText(QStringLiteral("a"));
        find->mReplaceField->setText(QStringLiteral("b"));
        find->mColumnarGroup->setChecked(false);
        for (QPushButton* b : {find->mNextButton, find->mPreviousButton, find->mReplaceButton,
                               find->mReplaceAndFindButton, find->mReplaceAllButton})
            b->click();
        conditions->textWin()->findNext();
        QCOMPARE(scriptedPrompts().beeps, 6);

        // The cross-referenced dialog also beeps for both directions, two more, and the `cond`
        // text is untouched.
        conditions->textWin()->crossRefFind();
        CrossRefFindDlg* cross = crossRefDialog();
        cross->mFindField1->setText(QStringLiteral("a"));
        cross->mFindField2->setText(QStringLiteral("a"));
        cross->mNextButton->click();
        cross->mPreviousButton->click();
        QCOMPARE(scriptedPrompts().beeps, 8);
        QCOMPARE(conditions->text(), QStringLiteral("(a)"));
    }
};

PELLAMOR_TEST_MAIN(TestFindDlg)
#include "tst_finddlg.moc"
