/*
 * Tests the text-document window: its menu bar and entries, its per-window actions, the Window
 * menu, editing shortcuts, every paste route, the cursor position label, append and undo,
 * read-only mode, the preferences, long-line wrapping, Save As, the replace prompt and printing to
 * PDF. Before each test, init closes all documents and clears the scripted prompts, the last open
 * folder and the settings. After each test, cleanup checks that every queued prompt answer was
 * used. Dialogs are answered by queuing a scripted answer before the call that would show them,
 * and the last prompt record is checked afterwards. Three local helpers turn a menu into strings,
 * find a menu by its title and count the pages in a PDF file.
 */
#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "documents/textdoc.h"
#include "windows/textwin.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>

namespace {

// One menu entry as "menu text|plain text|shortcut", plus its state when
// it is not a plain enabled command; "----" for a separator.
QStringList describe(const QMenu* menu)
{
    // Builds one string per action, in the menu's own order, so a single comparison checks order,
    // separators and every entry at once.
    QStringList out;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            out << QStringLiteral("----");
            continue;
        }
        // The text keeps its mnemonic ampersand, while the icon text is compared separately, so
        // rows in which the two differ in more than the ampersand are pinned as well. For example,
        // Open gives "Open...|Open...|Ctrl+O".
        QString entry = a->text() + QLatin1Char('|') + a->iconText() + QLatin1Char('|')
                        + a->shortcut().toString(QKeySequence::PortableText);
        // Flags are appended after the shortcut field with a leading space. An action with no
        // shortcut that is disabled therefore ends in "|| disabled" with an empty field, as the
        // Cells row shows.
        if (!a->isEnabled())
            entry += QLatin1String(" disabled");
        if (a->isCheckable())
            entry += QLatin1String(" checkable");
        if (a->menu())
            entry += QLatin1String(" submenu");
        out << entry;
    }
    return out;
}

QMenu* menuTitled(TextWin* w, const QString& title)
{
    // Searches the eight menu members in this fixed order and returns the first whose title
    // matches exactly, ampersand included. If none matches, it returns nullptr, so the caller's
    // QVERIFY fails instead of dereferencing null.
    for (QMenu* m : {w->mFileMenu, w->mNewMenu, w->mImportMenu, w->mEditMenu, w->mTokensMenu,
                     w->mCellsMenu, w->mWindowMenu, w->mHelpMenu}) {
        if (m->title() == title)
            return m;
    }
    return nullptr;
}

int pdfPages(const QString& path)
{
    // Latin-1 maps each byte to one character, so binary stream data cannot break the decoding
    // before the search.
    const QString pdf = QString::fromLatin1(fileBytes(path));
    // The negative lookahead skips "/Type /Pages", which is the page tree node, so only individual
    // page objects are counted.
    return int(pdf.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))));
}

} // namespace

class TestTextWin : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so files written by one test row stay in the same folder
    // until the whole run ends.
    QTemporaryDir mDir;

    // Joins a relative name onto the temporary folder, for example "sub/new.cnd" for a file inside
    // a subfolder.
    QString path(const QString& name) const { return mDir.filePath(name); }

private slots:
    // Runs before every test function and every data row, so no window, queued answer, last folder
    // or stored preference carries over from an earlier row.
    void init()
    {
        closeAllDocuments();
        scriptedPrompts().clear();
        gLastOpenDir.clear();
        // A default-constructed QSettings uses the application's own store. Clearing it makes each
        // row start from the default font size and wrapping.
        QSettings().clear();
    }

    void cleanup()
    {
        // Fails the test when a queued answer was never consumed, which means a dialog the test
        // expected did not appear.
        QVERIFY(scriptedPrompts().allAnswered());
        closeAllDocuments();
        QSettings().clear();
    }

    void menuBarTitles()
    {
        // The order of titles is checked exactly, so adding or moving a top-level menu changes
        // this test.
        TextWin* w = newDocumentWithText(cond)->textWin();
        QStringList titles;
        for (const QAction* a : w->mMenubar->actions())
            titles << a->text();
        QCOMPARE(titles, (QStringList{"&File", "&Edit", "&Tokens", "&Cells", "&Window", "&Help"}));
        // Index 0 of File is the New submenu and index 2 is Import; Open sits between them at
        // index 1.
        QCOMPARE(w->mFileMenu->actions().at(0)->menu(), w->mNewMenu);
        QCOMPARE(w->mFileMenu->actions().at(2)->menu(), w->mImportMenu);
        QCOMPARE(w->windowMenu(), w->mWindowMenu);
        // The Window menu starts empty; the next test shows that it is filled when aboutToShow is
        // emitted.
        QVERIFY(w->mWindowMenu->actions().isEmpty());
    }

    void menuEntries_data()
    {
        // Each row pairs a menu title, as menuTitled matches it, with the exact describe() output
        // expected for that menu.
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("File") << "&File"
                              << QStringList{"&New|New| submenu",
                                             "Open...|Open...|Ctrl+O",
                                             "&Import|Import| submenu",
                                             "----",
                                             "Close|Close|Ctrl+W",
                                             "Save|Save|Ctrl+S",
                                             "Save &As...|Save As...|Ctrl+Shift+S",
                                             "----",
                                             "Print...|Print...|Ctrl+P",
                                             "----",
                                             "E&xit|Exit|"};
        QTest::newRow("New") << "&New"
                             << QStringList{"New &Tokens|New Tokens|Ctrl+N",
                                            "New &Conditions|New Conditions|",
                                            "New C&ells|New Cells|"};
        QTest::newRow("Import") << "&Import"
                                << QStringList{"Pellamor &Ombrel...|Pellamor Ombrel...|",
                                               "Pellamor &Ketta...|Pellamor Ketta...|"};
        QTest::newRow("Edit") << "&Edit"
                              << QStringList{"&Undo|Undo|Ctrl+Z",
                                             "&Redo|Redo|Ctrl+Shift+Z",
                                             "----",
                                             "&Cut|Cut|Ctrl+X",
                                             "C&opy|Copy|Ctrl+C",
                                             "&Paste|Paste|Ctrl+V",
                                             "Select &All|Select All|Ctrl+A",
                                             "----",
                                             "Pre&ferences|Preferences|"};
        QTest::newRow("Tokens") << "&Tokens"
                                << QStringList{"Generate Factor Specifications...|Generate Factor Specifications...|",
                                               "Show Factor Specifications|Show Factor Specifications|",
                                               "Factor Specification Dialog...|Factor Specification Dialog...|",
                                               "----",
                                               "Set Fill Character...|Set Fill Character...|",
                                               "Check Tokens|Check Tokens|Ctrl+K",
                                               "----",
                                               "No Recode|No Recode|",
                                               "Recode Setup...|Recode Setup...|",
                                               "Recode to New Token File...|Recode to New Token File...|",
                                               "----",
                                               "Find and Replace...|Find and Replace...|Ctrl+F",
                                               "Cross-referenced Find|Cross-referenced Find...|Ctrl+Alt+F",
                                               "Find Next|Find Next|Ctrl+G"};
        // The two disabled entries act as headings inside the menu. The last two entries are
        // checkable options with no shortcut.
        QTest::newRow("Cells") << "&Cells"
                               << QStringList{"Load Cells to Memory...|Load Cells to Memory...|Ctrl+L",
                                              "Show Cells in Memory|Show Cells in Memory|",
                                              "Show Application Values...|Show Application Values...|",
                                              "Cross Tabulation...|Cross Tabulation...|Ctrl+T",
                                              "----",
                                              "Variable Rule Analysis:|Variable Rule Analysis:| disabled",
                                              "Binomial, Up and Down|Binomial, Up and Down|Ctrl+U",
                                              "Binomial, One Level|Binomial, One Level|Ctrl+1",
                                              "Multinomial, One Level|Multinomial, One Level|Ctrl+2",
                                              "----",
                                              "Options:|Options:| disabled",
                                              "Centre Factors|Centre Factors| checkable",
                                              "Show Model Fit|Show Model Fit| checkable"};
        QTest::newRow("Help") << "&Help"
                              << QStringList{"Pellamor &Help...|Pellamor Help|",
                                             "----",
                                             "&About Pellamor|About Pellamor...|"};
    }

    void menuEntries()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, entries);
        // Any document's window serves here, since every row looks only at the menu structure.
        TextWin* w = newDocumentWithText(rslt)->textWin();
        QMenu* m = menuTitled(w, menu);
        // Stops the row before describe() could be called on null when a title is not found.
        QVERIFY(m);
        QCOMPARE(describe(m), entries);
    }

    void actionsAreTheWindowsOwn()
    {
        // Each window carries its own 44 named actions.
        TextWin* a = newDocumentWithText(cond)->textWin();
        TextWin* b = newDocumentWithText(rslt)->textWin();
        QStringList names;
        // Only direct children are counted, so actions owned by submenus or child widgets stay
        // out. The 'm' prefix keeps only the named member actions.
        for (const QAction* action : a->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (action->objectName().startsWith(QLatin1Char('m')))
                names << action->objectName();
        }
        QCOMPARE(names.size(), 44);
        // The first and last names follow the window's child order, which pins the first and last
        // actions created.
        QCOMPARE(names.first(), QStringLiteral("mNewAction"));
        QCOMPARE(names.last(), QStringLiteral("mAboutAction"));
        // Two windows holding distinct Save actions shows that the actions are not shared between
        // windows.
        QVERIFY(a->mSaveAction != b->mSaveAction);
    }

    void windowMenuListsEveryWindow()
    {
        TextDoc* first = newDocumentWithText(cond);
        // The ampersand in the name checks that the Window menu does not turn it into a mnemonic.
        first->setFileName(path(QStringLiteral("rates & styles.cnd")));
        TextDoc* second = newDocumentWithText(rslt);
        TextWin* w1 = first->textWin();
        TextWin* w2 = second->textWin();

        // Emitting aboutToShow makes the menu rebuild the way a real opening does. Each entry is
        // then rendered as its text plus " *" when it is checked.
        const auto entries = [](TextWin* w) {
            emit w->mWindowMenu->aboutToShow();
            QStringList out;
            for (const QAction* a : w->mWindowMenu->actions())
                out << a->text() + (a->isChecked() ? QLatin1String(" *") : QLatin1String(""));
            return out;
        };
        // The results are named after the conditions, ampersand included.
        QCOMPARE(second->title(), QStringLiteral("rates & styles.res"));
        // The ampersand is doubled in the menu text so it is shown literally. The checked entry is
        // the window that owns the opened menu.
        QCOMPARE(entries(w1), (QStringList{"rates && styles.cnd *", "rates && styles.res"}));
        // Rebuilt, not added to, each time it opens.
        QCOMPARE(entries(w1), (QStringList{"rates && styles.cnd *", "rates && styles.res"}));
        // The same list seen from the second window moves the check mark to its own entry.
        QCOMPARE(entries(w2), (QStringList{"rates && styles.cnd", "rates && styles.res *"}));
        for (const QAction* a : w2->mWindowMenu->actions()) {
            // Entries are checkable only to mark the current window, and they carry no shortcut
            // that could clash with the window's own actions.
            QVERIFY(a->isCheckable());
            QVERIFY(a->shortcut().isEmpty());
        }

        // Choosing an entry raises and activates that window.
        w1->activateWindow();
        // Window activation goes through the window system and is asynchronous, so the test waits
        // until the first window is actually active.
        QVERIFY(QTest::qWaitForWindowActive(w1));
        emit w1->mWindowMenu->aboutToShow();
        // Index 1 is the second window, since entries follow the order in which the documents were
        // made.
        w1->mWindowMenu->actions().at(1)->trigger();
        // Polls until the activation arrives rather than checking once.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w2));
        emit w2->mWindowMenu->aboutToShow();
        w2->mWindowMenu->actions().at(0)->trigger();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w1));

        // An index without a window does nothing.
        PMApp::instance()->windowMenuActivated(2);
        PMApp::instance()->windowMenuActivated(-1);
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w1));

        // Clearing the modified flag lets the window close without a save prompt; none is queued,
        // so cleanup would catch an unexpected one.
        second->setModified(false);
        w2->close();
        // Flushes pending deferred deletions so the closed window is destroyed before the menu is
        // rebuilt.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(entries(w1), QStringList{"rates && styles.cnd *"});
    }

    void editingKeys_data()
    {
        // Each row gives a key, whether Shift is added to Ctrl, the document text expected
        // afterwards and the clipboard text expected afterwards.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("Ctrl+C copies") << int(Qt::Key_C) << false << "hello world" << "hello";
        QTest::newRow("Ctrl+Shift+C copies") << int(Qt::Key_C) << true << "hello world" << "hello";
        QTest::newRow("Ctrl+X cuts") << int(Qt::Key_X) << false << " world" << "hello";
        QTest::newRow("Ctrl+Shift+X cuts") << int(Qt::Key_X) << true << " world" << "hello";
        // Pasting "XY" over the selected "hello" leaves "XY world".
        QTest::newRow("Ctrl+Shift+V pastes") << int(Qt::Key_V) << true << "XY world" << "XY";
    }

    void editingKeys()
    {
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(QString, text);
        QFETCH(QString, clipboard);
        TextDoc* doc = newDocumentWithText(cond, QStringLiteral("hello world"));
        // The clipboard is preset to "XY", so the copy and cut rows show it being replaced and the
        // paste row has text to insert.
        QGuiApplication::clipboard()->setText(QStringLiteral("XY"));
        doc->setSelection(0, 0, 0, 5);
        const Qt::KeyboardModifiers mods = Qt::ControlModifier | (shift ? Qt::ShiftModifier : Qt::NoModifier);
        QTest::keyClick(doc->textWin()->mTextArea, Qt::Key(key), mods);
        QCOMPARE(doc->text(), text);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    }

    // Every way of pasting meets in one place of the editor. Data that offers
    // no format at all (a clipboard nobody has filled yet) once crashed the
    // toolkit there; it must insert nothing and leave the document untouched.
    // Every route inserts the plain text the data offers, under whatever
    // type it came, as one step of Undo; data that offers no text inserts
    // nothing and leaves the selection alone.
    void pasteRoutes_data()
    {
        // Each row gives the paste route, the kind of data offered and the text expected to be
        // inserted; an empty string means nothing is inserted.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("offer");
        QTest::addColumn<QString>("pasted");
        // Rendered as markdown, the table brings the editor's own marks into
        // the text, and the emphasis loses its stars.
        const QString markdown = QStringLiteral("| **X** | *Y* |\n|---|---|\n| 1 | 2 |");
        // The "nothing" offer pairs with an empty expected text. It stands for mime data that
        // carries no format at all.
        const QList<QPair<const char*, QString>> offers = {
            {"nothing", QString()},
            {"plain text", QStringLiteral("XY")},
            {"text under a typed name", QStringLiteral("XY")},
            {"markdown first", markdown},
        };
        // Four routes times four offers gives sixteen rows, each named "route, offer".
        for (const char* route : {"Edit > Paste", "Ctrl+V", "Shift+Insert", "drop"}) {
            for (const auto& [offer, pasted] : offers) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(route), QLatin1String(offer))))
                    << QString::fromLatin1(route) << QString::fromLatin1(offer) << pasted;
            }
        }
    }

    void pasteRoutes()
    {
        QFETCH(QString, route);
        QFETCH(QString, offer);
        QFETCH(QString, pasted);
        const QString before = QStringLiteral("hello world");
        TextDoc* doc = newDocumentWithText(cond, before);
        // Clearing the flag first lets the later check tell whether this paste, and nothing
        // earlier, changed the document.
        doc->setModified(false);
        // Allocated on the heap because setMimeData hands ownership to the clipboard. The drop
        // branch keeps ownership and deletes the data itself.
        auto* data = new QMimeData;
        if (offer == QLatin1String("plain text")) {
            data->setText(pasted);
        } else if (offer == QLatin1String("text under a typed name")) {
            // The format name carries a charset parameter, so it is not exactly "text/plain", yet
            // its bytes must still be pasted as text.
            data->setData(QStringLiteral("text/plain;charset=utf-8"), pasted.toUtf8());
        } else if (offer == QLatin1String("markdown first")) {
            // Markdown is offered before plain text. The expected result is the raw markdown
            // characters, so the plain form must be the one inserted.
            data->setData(QStringLiteral("text/markdown"), pasted.toUtf8());
            data->setData(QStringLiteral("text/plain"), pasted.toUtf8());
        }
        // The same "hello" selection is used on every route, so clipboard routes replace it while
        // a drop inserts beside it.
        doc->setSelection(0, 0, 0, 5);
        TextWin* w = doc->textWin();
        const bool drop = route == QLatin1String("drop");
        if (drop) {
            // At the start of the text, without taking the selection away.
            const QPoint at = w->mTextArea->cursorRect(QTextCursor(w->mTextArea->document())).center();
            // The toolkit hands a drop to the widget that took the drag's entry.
            QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            // The drop goes to the viewport, the widget that receives mouse events for the text
            // area.
            QCoreApplication::sendEvent(w->mTextArea->viewport(), &enter);
            QDropEvent event(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w->mTextArea->viewport(), &event);
            // A drop is accepted only when the data offers text to insert.
            QCOMPARE(event.isAccepted(), !pasted.isEmpty());
            delete data;
        } else {
            QGuiApplication::clipboard()->setMimeData(data);
            // The paste command must report that it cannot paste exactly when there is no text to
            // insert.
            QCOMPARE(w->mTextArea->canPaste(), !pasted.isEmpty());
            if (route == QLatin1String("Edit > Paste"))
                w->mPasteAction->trigger();
            else if (route == QLatin1String("Ctrl+V"))
                QTest::keyClick(w->mTextArea, Qt::Key_V, Qt::ControlModifier);
            else
                QTest::keyClick(w->mTextArea, Qt::Key_Insert, Qt::ShiftModifier);
        }
        int lineFrom, columnFrom, lineTo, columnTo;
        doc->getSelection(&lineFrom, &columnFrom, &lineTo, &columnTo);
        // When nothing can be pasted, the text, the modified flag and the selection (0, 0)–(0, 5)
        // must all be left exactly as they were.
        if (pasted.isEmpty()) {
            QCOMPARE(doc->text(), before);
            QVERIFY(!doc->isModified());
            QCOMPARE(QList<int>({lineFrom, columnFrom, lineTo, columnTo}), QList<int>({0, 0, 0, 5}));
            return;
        }
        // For example, plain "XY" by Ctrl+V replaces "hello" and gives "XY world". A drop at the
        // start keeps "hello" and gives "XYhello world".
        QCOMPARE(doc->text(), pasted + (drop ? before : before.mid(5)));
        QVERIFY(doc->isModified());
        // The cursor stands after the inserted text.
        int line, column;
        doc->getCursorPosition(&line, &column);
        const QStringList lines = pasted.split(QLatin1Char('\n'));
        QCOMPARE(QList<int>({lineFrom, line, column}), QList<int>({-1, int(lines.size()) - 1, int(lines.last().size())}));
        // A single undo restores the original text, so every route inserts as one undo step.
        w->mTextArea->undo();
        QCOMPARE(doc->text(), before);
    }

    // The dialogs' one-line fields read the clipboard's text, which is empty.
    void lineEditPasteWithEmptyClipboard()
    {
        // A mime data object with no formats stands for a clipboard that has never been filled.
        QGuiApplication::clipboard()->setMimeData(new QMimeData);
        QLineEdit field(QStringLiteral("ab"));
        QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
        // Both the shortcut and the direct paste() call are tried, and neither may change "ab".
        field.paste();
        QCOMPARE(field.text(), QStringLiteral("ab"));
    }

    void undoAndRedoKeys()
    {
        TextDoc* doc = newDocumentWithText(cond);
        QPlainTextEdit* editor = doc->textWin()->mTextArea;
        QTest::keyClicks(editor, QStringLiteral("abc"));
        QCOMPARE(doc->text(), QStringLiteral("abc"));
        // One Ctrl+Z removes all three typed characters, so the keystrokes merge into one undo
        // step here.
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(doc->text(), QString());
        // Redo is bound to Ctrl+Shift+Z, matching the Edit menu row.
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(doc->text(), QStringLiteral("abc"));
    }

    void cursorLabel_data()
    {
        // Each QPoint holds (line, column) counted from 0, while the label shows the line counted
        // from 1 and the column counted from 0.
        QTest::addColumn<QPoint>("anchor"); // (line, column)
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<bool>("throughEditor");
        QTest::addColumn<QString>("label");
        QTest::newRow("start") << QPoint(0, 0) << QPoint(0, 0) << false << "Line 1 Column 0";
        QTest::newRow("cursor in a token") << QPoint(2, 3) << QPoint(2, 3) << true << "Line 3 Column 3";
        QTest::newRow("selection made forward") << QPoint(1, 2) << QPoint(2, 1) << false << "Line 2 Column 2";
        QTest::newRow("selection made backward") << QPoint(2, 1) << QPoint(1, 2) << false << "Line 2 Column 2";
        QTest::newRow("backward in the editor") << QPoint(2, 4) << QPoint(0, 1) << true << "Line 1 Column 1";
        QTest::newRow("forward in the editor") << QPoint(0, 1) << QPoint(2, 4) << true << "Line 1 Column 1";
    }

    void cursorLabel()
    {
        QFETCH(QPoint, anchor);
        QFETCH(QPoint, cursor);
        QFETCH(bool, throughEditor);
        QFETCH(QString, label);
        TextDoc* doc = newDocumentWithText(cond, QStringLiteral("(abc\n(defg\n(hijk"));
        TextWin* w = doc->textWin();
        // The label does not exist until addCursorPosLabel creates it, and it starts with the text
        // for the cursor at the very start.
        QCOMPARE(w->mCursorPosLabel, nullptr);
        w->addCursorPosLabel();
        QVERIFY(w->mCursorPosLabel);
        QCOMPARE(w->mCursorPosLabel->text(), QStringLiteral("Line 1 Column 0"));
        if (throughEditor) {
            QTextDocument* d = w->mTextArea->document();
            QTextCursor c(d);
            // Converts (line, column) into a document position. For (2, 3), block 2 starts at 11,
            // after "(abc\n" and "(defg\n", so the position is 14.
            c.setPosition(d->findBlockByNumber(anchor.x()).position() + anchor.y());
            // KeepAnchor moves only the cursor end, leaving the anchor set above, so the direction
            // of the selection is kept.
            c.setPosition(d->findBlockByNumber(cursor.x()).position() + cursor.y(), QTextCursor::KeepAnchor);
            w->mTextArea->setTextCursor(c);
        } else {
            // This path goes through the document's own selection call instead of the editor's
            // cursor.
            doc->setSelection(anchor.x(), anchor.y(), cursor.x(), cursor.y());
        }
        QCOMPARE(w->mCursorPosLabel->text(), label);
    }

    void appendLeavesNoUndoStep()
    {
        TextDoc* doc = newDocumentWithText(rslt);
        QPlainTextEdit* editor = doc->textWin()->mTextArea;
        QTest::keyClicks(editor, QStringLiteral("typed"));
        // Confirms there is typed history before the append, so the next check proves the append
        // removed it.
        QVERIFY(editor->document()->isUndoAvailable());
        doc->setModified(false);
        doc->append(QStringLiteral("\nreport line\n"));
        QCOMPARE(doc->text(), QStringLiteral("typed\nreport line\n"));
        QVERIFY(doc->isModified());
        // After the append no undo is available, yet undo stays enabled, so later typing can be
        // undone again.
        QVERIFY(!editor->document()->isUndoAvailable());
        QVERIFY(editor->isUndoRedoEnabled());
        // characterCount() includes the final paragraph separator, so count minus one is the
        // position after the last character, that is, the end of the text.
        QCOMPARE(editor->textCursor().position(), editor->document()->characterCount() - 1);

        // Typing afterwards can be undone again, down to the report.
        QTest::keyClicks(editor, QStringLiteral("x"));
        QVERIFY(editor->document()->isUndoAvailable());
        // Undo removes only the "x" and stops at the appended report.
        doc->textWin()->undo();
        QCOMPARE(doc->text(), QStringLiteral("typed\nreport line\n"));

        // The report makes the close ask about saving.
        scriptedPrompts().answerButton(QStringLiteral("Cancel Close"));
        QVERIFY(!doc->window->close());
    }

    void readOnlyDisablesEditing()
    {
        TextWin* w = newDocumentWithText(cond, QStringLiteral("x"))->textWin();
        // Undo, Redo, Cut and Paste change the text. Copy and Select All only read it, so they
        // must stay enabled when the window is read-only.
        const QList<QAction*> editing{w->mUndoAction, w->mRedoAction, w->mCutAction, w->mPasteAction};
        const QList<QAction*> reading{w->mCopyAction, w->mSelectAllAction};
        w->setReadOnly(true);
        QVERIFY(w->mTextArea->isReadOnly());
        for (QAction* a : editing)
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        for (QAction* a : reading)
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        w->setReadOnly(false);
        QVERIFY(!w->mTextArea->isReadOnly());
        // Leaving read-only mode must enable all six actions again.
        for (QAction* a : editing + reading)
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    }

    void preferences_data()
    {
        // An invalid QVariant means the key is not written at all, so the default applies.
        QTest::addColumn<QVariant>("fontSize");
        QTest::addColumn<QVariant>("wrapText");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("defaults") << QVariant() << QVariant() << 12 << true;
        // The font size is clamped to the range 6 to 24, so 3 becomes 6 and 40 becomes 24.
        QTest::newRow("too small") << QVariant(3) << QVariant(true) << 6 << true;
        QTest::newRow("too large") << QVariant(40) << QVariant() << 24 << true;
        QTest::newRow("no wrapping") << QVariant(15) << QVariant(false) << 15 << false;
        // Strings "false" and "true" are read as booleans.
        QTest::newRow("wrapping as text") << QVariant(6) << QVariant(QStringLiteral("false")) << 6 << false;
        QTest::newRow("upper bound") << QVariant(24) << QVariant(QStringLiteral("true")) << 24 << true;
        // A value that is neither a number nor a boolean falls back to the defaults: 12 points,
        // with wrapping on.
        QTest::newRow("no number, no boolean") << QVariant(QStringLiteral("abc"))
                                               << QVariant(QStringLiteral("maybe")) << 12 << true;
    }

    void preferences()
    {
        QFETCH(QVariant, fontSize);
        QFETCH(QVariant, wrapText);
        QFETCH(int, pointSize);
        QFETCH(bool, wraps);
        {
            // This settings object goes out of scope at the closing brace, before any window reads
            // the values.
            QSettings settings;
            if (fontSize.isValid())
                settings.setValue(QStringLiteral("FontSize"), fontSize);
            if (wrapText.isValid())
                settings.setValue(QStringLiteral("WrapText"), wrapText);
        }
        // A new window applies the settings; so does applyPreferences on an open one.
        TextWin* fresh = newDocumentWithText(cond)->textWin();
        TextWin* open = newDocumentWithText(rslt)->textWin();
        // Sets the opposite of the expected wrap mode, so the check below passes only if
        // applyPreferences really changes it.
        open->mTextArea->setLineWrapMode(wraps ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        open->document->setModified(false);
        open->applyPreferences();
        // Applying preferences must not mark the document as modified.
        QVERIFY(!open->document->isModified());
        for (TextWin* w : {fresh, open}) {
            const QFont font = w->mTextArea->font();
            QCOMPARE(font.pointSize(), pointSize);
            QVERIFY(font.fixedPitch());
            QCOMPARE(w->mTextArea->lineWrapMode(), wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            // The tab stop is the width of eight spaces in the chosen font, so it follows the font
            // size.
            QCOMPARE(w->mTextArea->tabStopDistance(),
                     QFontMetricsF(font).horizontalAdvance(QString(8, QLatin1Char(' '))));
        }
        // The store keeps what was written there.
        QCOMPARE(QSettings().value(QStringLiteral("FontSize")), fontSize);
    }

    // A line too long for word wrapping makes the text wrap anywhere, however
    // it comes in; other text wraps as the preferences say. A new text, or the
    // preferences applied again, looks at every line anew.
    void longLineWrapsAnywhere_data()
    {
        // Five ways the text can arrive, each with wrapping on and off, gives ten rows.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("wrapText");
        for (const char* how : {"opened", "set", "appended", "pasted", "typed"}) {
            QTest::addRow("%s, wrapping on", how) << QString::fromLatin1(how) << true;
            QTest::addRow("%s, wrapping off", how) << QString::fromLatin1(how) << false;
        }
    }

    void longLineWrapsAnywhere()
    {
        QFETCH(QString, how);
        QFETCH(bool, wrapText);
        QSettings().setValue(QStringLiteral("WrapText"), wrapText);
        // Exactly kLongLineLength characters long, so this line stays ordinary. tooLong below is
        // one character longer and crosses the limit.
        const QString longest = QLatin1Char('(') + QString(kLongLineLength - 1, QLatin1Char('a'));
        const QString ordinaryText = QStringLiteral("(ab cd\n") + longest + QLatin1Char('\n');
        const QString tooLong(kLongLineLength + 1, QLatin1Char('b'));
        const QTextOption::WrapMode ordinary =
            wrapText ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap;
        const QTextOption::WrapMode anywhere = wrapText ? QTextOption::WrapAnywhere : QTextOption::NoWrap;
        auto mode = [](TextDoc* doc) {
            return doc->textWin()->mTextArea->document()->defaultTextOption().wrapMode();
        };

        TextDoc* doc;
        if (how == QLatin1String("opened")) {
            const QString file = path(QStringLiteral("long.cnd"));
            QVERIFY(writeBytes(file, (ordinaryText + tooLong).toUtf8()));
            doc = static_cast<TextDoc*>(loadDocument(file, cond));
        } else {
            doc = newDocumentWithText(cond, ordinaryText);
            // Before the long line arrives, the ordinary text must still use the ordinary mode.
            QCOMPARE(mode(doc), ordinary);
            if (how == QLatin1String("set")) {
                doc->setText(ordinaryText + tooLong);
            } else if (how == QLatin1String("appended")) {
                doc->append(tooLong);
            } else if (how == QLatin1String("pasted")) {
                QGuiApplication::clipboard()->setText(tooLong);
                doc->setSelection(0, 3, 0, 3);
                doc->textWin()->paste();
            } else {
                doc->setSelection(1, 2, 1, 2);  // one more character in the longest line
                doc->insert(QStringLiteral("b"));
            }
        }
        // Whichever way it arrived, one line longer than the limit switches the document to
        // wrapping anywhere.
        QCOMPARE(mode(doc), anywhere);

        // Switching wrapping off and on again keeps the choice.
        QSettings().setValue(QStringLiteral("WrapText"), !wrapText);
        doc->textWin()->applyPreferences();
        // When wrapping was off and is now turned on, the result is WrapAnywhere rather than word
        // wrapping. This shows the long line was detected while wrapping was off.
        QCOMPARE(mode(doc), wrapText ? QTextOption::NoWrap : QTextOption::WrapAnywhere);
        QSettings().setValue(QStringLiteral("WrapText"), wrapText);
        doc->textWin()->applyPreferences();
        QCOMPARE(mode(doc), anywhere);

        // Replacing the text with ordinary lines checks every line again and returns to the
        // ordinary mode.
        doc->setText(ordinaryText);
        QCOMPARE(mode(doc), ordinary);
    }

    void saveAsProposal_data()
    {
        // Each row gives the last Open folder, the document's file name (empty if never saved) and
        // the path the save dialog should propose.
        QTest::addColumn<QString>("lastOpenDir");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("proposed");
        // With no folder, the proposal is "/" followed by the title, giving "/Untitled.res".
        QTest::newRow("nothing opened yet") << QString() << QString() << "/Untitled.res";
        QTest::newRow("after an Open") << "/data/study" << QString() << "/data/study/Untitled.res";
        // A file name saved earlier wins over the last Open folder.
        QTest::newRow("saved before") << "/data/study" << "/elsewhere/run.res" << "/elsewhere/run.res";
    }

    void saveAsProposal()
    {
        QFETCH(QString, lastOpenDir);
        QFETCH(QString, fileName);
        QFETCH(QString, proposed);
        TextDoc* doc = newDocumentWithText(rslt, QStringLiteral("r"));
        if (!fileName.isEmpty())
            doc->setFileName(fileName);
        gLastOpenDir = lastOpenDir;
        const QString title = doc->title();
        // An empty file answer stands for a cancelled save dialog.
        scriptedPrompts().answerFile(QString());
        QVERIFY(!doc->textWin()->saveAs());
        QCOMPARE(scriptedPrompts().last().kind, QStringLiteral("save"));
        QCOMPARE(scriptedPrompts().last().initial, proposed);
        // After the cancel, the folder, the file name, the title and the modified flag must all be
        // unchanged.
        QCOMPARE(gLastOpenDir, lastOpenDir);
        QCOMPARE(doc->fileName(), fileName);
        QCOMPARE(doc->title(), title);
        QVERIFY(doc->isModified());
    }

    void saveAsTakesTheNewName()
    {
        // Saving into a subfolder makes the change of the last Open folder visible.
        QVERIFY(QDir(mDir.path()).mkpath(QStringLiteral("sub")));
        const QString file = path(QStringLiteral("sub/new.cnd"));
        TextDoc* doc = newDocumentWithText(cond, QStringLiteral("(a\n(b"));
        scriptedPrompts().answerFile(file);
        QVERIFY(doc->textWin()->saveAs());
        // Lines are written with CRLF endings and no newline is added at the end: "(a\n(b" becomes
        // "(a\r\n(b".
        QCOMPARE(fileBytes(file), QByteArray("(a\r\n(b"));
        QCOMPARE(doc->fileName(), file);
        QCOMPARE(doc->title(), QStringLiteral("new.cnd"));
        // The last Open folder becomes the saved file's folder, as an absolute path.
        QCOMPARE(gLastOpenDir, QDir(path(QStringLiteral("sub"))).absolutePath());
        QVERIFY(!doc->isModified());
        QCOMPARE(doc->textWin()->statusBar()->currentMessage(), QStringLiteral("Saved ") + file);

        // The next new document is proposed in that folder.
        TextDoc* next = newDocumentWithText(rslt, QStringLiteral("r"));
        scriptedPrompts().answerFile(QString());
        next->textWin()->saveAs();
        // The next document is proposed in that folder under its own title.
        QCOMPARE(scriptedPrompts().last().initial, gLastOpenDir + QStringLiteral("/") + next->title());
    }

    void replacePrompt_data()
    {
        // Index 0 stands for Yes, 1 for No, and -1 for the box being closed without pressing
        // either button.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("yes") << 0 << true;
        QTest::newRow("no") << 1 << false;
        QTest::newRow("box closed otherwise") << -1 << false;
    }

    void replacePrompt()
    {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        // The markup and "&1" in the name must appear literally in the message text below.
        const QString file = path(QStringLiteral("old <b>&1.cnd"));
        QVERIFY(writeBytes(file, "old"));
        TextDoc* doc = newDocumentWithText(cond, QStringLiteral("new"));
        ScriptedPrompts& sp = scriptedPrompts();
        // The first queued answer picks the existing file, and the second answers the replace
        // question.
        sp.answerFile(file);
        sp.answerIndex(answer);
        QCOMPARE(doc->textWin()->saveAs(), replaced);

        const PromptRecord box = sp.last();
        QCOMPARE(box.caption, QStringLiteral("Pellamor"));
        QCOMPARE(box.text, QStringLiteral("A file called old <b>&1.cnd already exists\n"
                                          "are you sure you want to replace it?"));
        QCOMPARE(box.buttons, (QStringList{"&Yes", "&No"}));
        // A refusal keeps the old bytes, leaves the document modified and unnamed, and leaves the
        // last Open folder empty.
        QCOMPARE(fileBytes(file), replaced ? QByteArray("new") : QByteArray("old"));
        QCOMPARE(doc->isModified(), !replaced);
        QCOMPARE(doc->fileName(), replaced ? file : QString());
        QCOMPARE(gLastOpenDir.isEmpty(), !replaced);
    }

    void printToFile()
    {
        const QString pdf = path(QStringLiteral("out.pdf"));
        QPrinter* printer = PMApp::instance()->printer();
        // The application hands back the same printer on every call, so the output settings made
        // here reach print().
        QCOMPARE(PMApp::instance()->printer(), printer);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        // A range of (0, 0) asks for the whole document.
        printer->setFromTo(0, 0);
        ScriptedPrompts& sp = scriptedPrompts();

        QStringList lines;
        // 400 lines make the text span several pages.
        for (int i = 1; i <= 400; ++i)
            lines << QStringLiteral("(line %1").arg(i);
        TextDoc* doc = newDocumentWithText(cond, lines.join(QLatin1Char('\n')));
        TextWin* w = doc->textWin();

        sp.answerPrint(true);
        w->print();
        QCOMPARE(sp.last().kind, QStringLiteral("print"));
        QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("Printing completed"));
        QVERIFY(fileBytes(pdf).startsWith("%PDF"));
        const int allPages = pdfPages(pdf);
        // At least three pages are required so that the page ranges below fall inside the
        // document.
        QVERIFY2(allPages >= 3, qPrintable(QString::number(allPages)));

        // A page range prints only those pages, with no blank sheet before them.
        QFile::remove(pdf);
        // Pages 2 to 3 produce exactly two pages, with no blank sheet printed for page 1.
        printer->setFromTo(2, 3);
        sp.answerPrint(true);
        w->print();
        QCOMPARE(pdfPages(pdf), 2);

        QFile::remove(pdf);
        // A range running past the end is cut at the last page, so the final two pages are
        // printed.
        printer->setFromTo(allPages - 1, allPages + 5);
        sp.answerPrint(true);
        w->print();
        QCOMPARE(pdfPages(pdf), 2);

        // A range beyond the end of the text prints no sheet at all.
        QFile::remove(pdf);
        // Clearing the message first proves that this print set it again.
        w->statusBar()->clearMessage();
        // A range that starts after the last page creates no file, yet the status message still
        // reports completion.
        printer->setFromTo(allPages + 1, allPages + 5);
        sp.answerPrint(true);
        w->print();
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("Printing completed"));

        // A short text fits one page.
        QFile::remove(pdf);
        // Resets the range to the whole document before printing the short text.
        printer->setFromTo(0, 0);
        doc->setText(QStringLiteral("(short"));
        sp.answerPrint(true);
        w->print();
        QCOMPARE(pdfPages(pdf), 1);

        // A cancelled print dialog prints nothing and says nothing.
        QFile::remove(pdf);
        // A prior message shows that a cancelled print leaves the status bar untouched.
        w->statusBar()->showMessage(QStringLiteral("before"));
        sp.answerPrint(false);
        w->print();
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("before"));
        // Clears the output file so later users of the shared printer do not write into this
        // test's folder.
        printer->setOutputFileName(QString());
    }
};

PELLAMOR_TEST_MAIN(TestTextWin)
#include "tst_textwin.moc"
