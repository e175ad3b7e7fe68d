/*
 * Tests of the application object's document commands: opening files by their kind, replacing the
 * open document of a kind, save prompts on close and on Exit, program end, help, the splash window
 * and refusal while the engine is busy. Each test drives app() and checks the outcome through the
 * global gDoc table, gImportMode, gLastOpenDir, the app's windows list and scriptedPrompts(),
 * which hands out queued answers and records every prompt shown. init and cleanup run around each
 * test function so no document, answer or remembered folder carries over. Tests that need an event
 * loop use runInEventLoop and compare its result with 0 for an ended program or kStillRunning
 * otherwise.
 */
#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "documents/textdoc.h"
#include "framework/busy.h"
#include "framework/velkwin.h"
#include "windows/textwin.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QSettings>
#include <QUrl>
#include <QSplashScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <sys/stat.h>

namespace {

PMApp* app()
{
    return PMApp::instance();
}

// Gives the window of the open document of that kind, or null when gDoc holds no document for it,
// so a test can ask about a kind that has none.
QWidget* windowOf(DocKind kind)
{
    return gDoc[kind] ? gDoc[kind]->window : nullptr;
}

// Builds the exact save-prompt text. The verb is "closing" for a window close and "quitting" for
// Exit. Both values go in through one arg call, so a "%2" inside the title is not filled in a
// second time.
QString unsavedText(const QString& title, const QString& verb)
{
    return QStringLiteral("The document \"%1\" contains unsaved changes.\n"
                          "Do you want to save the changes before %2?")
        .arg(title, verb);
}

} // namespace

class TestPMApp : public QObject
{
    Q_OBJECT

private:
    // Shared folder for files written by every test function; QTemporaryDir removes it with its
    // contents when the test object is destroyed.
    QTemporaryDir mDir;

    QString path(const QString& name) const { return mDir.filePath(name); }

private slots:
    // Runs before each test function: no open documents, no queued answers and no remembered open
    // folder, so leftovers from one test can never answer another test's prompts.
    void init()
    {
        closeAllDocuments();
        scriptedPrompts().clear();
        gLastOpenDir.clear();
    }

    // Runs after each test function: fails it when a queued answer was never asked for, and checks
    // that whatever the test did, the import mode ended back at importCurrent.
    void cleanup()
    {
        QVERIFY(scriptedPrompts().allAnswered());
        closeAllDocuments();
        QCOMPARE(gImportMode, int(importCurrent));
    }

    // The kind comes from the last suffix only, compared without case; "tok" and "tkn" both give
    // tokn, a bare ".res" counts as a suffix, while a dot that sits only in a folder name or a
    // trailing dot gives none.
    void documentKindForFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("kind");
        QTest::newRow("upper-case suffix") << "Report.RES" << int(rslt);
        QTest::newRow("last suffix counts") << "data.old.tkn" << int(tokn);
        QTest::newRow("old token suffix") << "x.tok" << int(tokn);
        QTest::newRow("conditions in a folder") << "/a/b/study.Cnd" << int(cond);
        QTest::newRow("cells") << "run.cel" << int(sell);
        QTest::newRow("name starting with a dot") << ".res" << int(rslt);
        QTest::newRow("other suffix") << "notes.txt" << int(none);
        QTest::newRow("suffix beyond the kind") << "notes.tkn2" << int(none);
        QTest::newRow("no suffix") << "README" << int(none);
        QTest::newRow("dot only in the folder") << "dir.tkn/file" << int(none);
        QTest::newRow("trailing dot") << "study." << int(none);
    }

    void documentKindForFile()
    {
        QFETCH(QString, file);
        QFETCH(int, kind);
        // Compared as int so the data column can carry the enum values.
        QCOMPARE(int(::documentKindForFile(file)), kind);
    }

    // A suffix of no known kind is ignored without any prompt, the open conditions document stays
    // as it was, and the import mode set just before is still reset.
    void fileOfNoKindOpensNothing()
    {
        const QString file = path(QStringLiteral("notes.txt"));
        QVERIFY(writeBytes(file, "notes"));
        TextDoc* conditions = newDocumentWithText(cond, QStringLiteral("(kept)"));
        gImportMode = importKetta;
        app()->openDocument(file);
        QVERIFY(scriptedPrompts().records.isEmpty());
        QCOMPARE(app()->windows.size(), 1);
        QCOMPARE(textDoc(cond), conditions);
        QCOMPARE(gImportMode, int(importCurrent));
    }

    // A missing file is reported as "Open failed" yet still leaves a visible, empty window of the
    // kind its suffix names, titled with the file name.
    void missingFileOpensEmptyWindow()
    {
        gImportMode = importOmbrel;
        // Answers are queued before the command that asks for them; cleanup fails the test if one
        // is left over.
        scriptedPrompts().answerButton(QStringLiteral("OK"));
        app()->openDocument(path(QStringLiteral("absent.cnd")));
        QCOMPARE(scriptedPrompts().last().caption, QStringLiteral("Open failed"));
        QVERIFY(gDoc[cond]);
        QVERIFY(windowOf(cond)->isVisible());
        QCOMPARE(gDoc[cond]->title(), QStringLiteral("absent.cnd"));
        QCOMPARE(textDoc(cond)->text(), QString());
        QCOMPARE(gImportMode, int(importCurrent));
    }

    // Refused before the open document of that kind is asked to close, and
    // at once: nothing is read from a pipe, a device or a huge file.
    void notAFileIsRefusedBeforeClosing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");  // %1: the path
        QTest::newRow("folder") << "folder.cnd" << "Could not open \"%1\": it is not a regular file but a folder.";
        QTest::newRow("pipe") << "pipe.cnd" << "Could not open \"%1\": it is not a regular file but a pipe.";
        QTest::newRow("link to /dev/zero")
            << "zero.cnd" << "Could not open \"%1\": it is not a regular file but a device.";
        QTest::newRow("too large")
            << "huge.cnd" << "Could not open \"%1\": at 513 MiB it is larger than a document can be (512 MiB).";
    }

    // Every row builds all four odd entries in a fresh folder (a folder, a named pipe, a link to
    // /dev/zero and a file one byte over kMaxDocumentBytes) and then opens only the one its row
    // names.
    void notAFileIsRefusedBeforeClosing()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString file = dir.filePath(name);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.cnd")));
        QCOMPARE(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.cnd"))).constData(), 0600), 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("zero.cnd"))));
        QFile huge(dir.filePath(QStringLiteral("huge.cnd")));
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(kMaxDocumentBytes + 1));  // sparse
        huge.close();

        // An open conditions document with text proves the refusal comes before that document is
        // asked to close or is replaced.
        TextDoc* conditions = newDocumentWithText(cond, QStringLiteral("(kept)"));
        gImportMode = importKetta;
        scriptedPrompts().answerButton(QStringLiteral("OK"));
        QElapsedTimer clock;
        clock.start();
        app()->openDocument(file);
        // Opening a pipe for reading waits for a writer and /dev/zero never ends, so finishing
        // within five seconds shows neither was read.
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(scriptedPrompts().records.size(), 1);
        const PromptRecord box = scriptedPrompts().last();
        QCOMPARE(box.icon, Prompts::Critical);
        QCOMPARE(box.caption, QStringLiteral("Open failed"));
        // The path is put in with replace, so the expected text holds it literally.
        QCOMPARE(box.text, QString(message).replace(QStringLiteral("%1"), file));
        QCOMPARE(textDoc(cond), conditions);
        QCOMPARE(conditions->text(), QStringLiteral("(kept)"));
        QCOMPARE(gImportMode, int(importCurrent));
        conditions->setModified(false);
    }

    void openReplacesDocumentOfItsKind_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("don't save") << "Don't Save" << true;
        QTest::newRow("cancel") << "Cancel Close" << false;
    }

    // Opening a file whose kind already has an unsaved document asks first, as for a close of
    // "Untitled.cnd". Don't Save swaps in the new document and hides the old window; Cancel Close
    // keeps the old document, its text and its window.
    void openReplacesDocumentOfItsKind()
    {
        QFETCH(QString, answer);
        QFETCH(bool, replaced);
        const QString file = path(QStringLiteral("other.cnd"));
        QVERIFY(writeBytes(file, "(other)"));
        TextDoc* old = newDocumentWithText(cond, QStringLiteral("(unsaved)"));
        gImportMode = importKetta;
        scriptedPrompts().answerButton(answer);
        app()->openDocument(file);
        QCOMPARE(scriptedPrompts().last().text, unsavedText(QStringLiteral("Untitled.cnd"), QStringLiteral("closing")));
        QCOMPARE(gImportMode, int(importCurrent));
        QCOMPARE(textDoc(cond)->text(), replaced ? QStringLiteral("(other)") : QStringLiteral("(unsaved)"));
        QCOMPARE(textDoc(cond) == old, !replaced);
        QVERIFY(windowOf(cond)->isVisible());
        QCOMPARE(old->window->isVisible(), !replaced);
    }

    // openKettaFile sets the import mode for exactly one file: its single byte E9 reads as é, and
    // a plain Open straight after reads the UTF-8 pair C3 A9 as the same é.
    void importModeHoldsForOneFile()
    {
        const QString latin = path(QStringLiteral("latin.cnd"));
        const QString utf8 = path(QStringLiteral("utf8.res"));
        QVERIFY(writeBytes(latin, "caf\xE9"));
        QVERIFY(writeBytes(utf8, "caf\xC3\xA9"));
        ScriptedPrompts& sp = scriptedPrompts();

        // A cancelled import dialog only resets the mode.
        sp.answerFile(QString());
        // An empty file answer stands for a cancelled dialog: no window opens, and the mode is
        // back to importCurrent.
        app()->openKettaFile();
        QCOMPARE(gImportMode, int(importCurrent));
        QCOMPARE(app()->windows.size(), 0);

        sp.answerFile(latin);
        app()->openKettaFile();
        QCOMPARE(textDoc(cond)->text(), QStringLiteral("caf\u00E9"));
        QCOMPARE(gImportMode, int(importCurrent));

        sp.answerFile(utf8);
        app()->openFile();
        QCOMPARE(textDoc(rslt)->text(), QStringLiteral("caf\u00E9"));
    }

    // Only files chosen through the Open dialog set the remembered folder, and the next dialog
    // starts there.
    void openDialogRemembersItsFolder()
    {
        QVERIFY(QDir(mDir.path()).mkpath(QStringLiteral("sub/deeper")));
        const QString first = path(QStringLiteral("sub/first.cnd"));
        const QString other = path(QStringLiteral("sub/deeper/other.res"));
        QVERIFY(writeBytes(first, "1"));
        QVERIFY(writeBytes(other, "2"));
        ScriptedPrompts& sp = scriptedPrompts();

        // A file opened by name (command line, shell) leaves the folder alone.
        app()->openDocument(other);
        QVERIFY(gDoc[rslt]);
        QCOMPARE(gLastOpenDir, QString());

        sp.answerFile(first);
        app()->openFile();
        // No other prompt came before, so the first record is the Open dialog: with nothing
        // remembered it starts with no initial folder, and its filter lists the kinds in this
        // order before All Files, whose pattern is not checked.
        const PromptRecord dialog = sp.records.first();
        QCOMPARE(dialog.kind, QStringLiteral("open"));
        QCOMPARE(dialog.initial, QString());
        QVERIFY2(dialog.text.startsWith(QStringLiteral(
                     "Token Files (*.tok *.tkn);;Condition Files (*.cnd);;Cell Files (*.cel);;"
                     "Result Files (*.res);;All Files (")),
                 qPrintable(dialog.text));
        // The folder remembered is the absolute folder of the chosen file, not the file itself.
        QCOMPARE(gLastOpenDir, QDir(path(QStringLiteral("sub"))).absolutePath());
        QVERIFY(gDoc[cond]);

        // A cancelled dialog still starts in the remembered folder and leaves that folder
        // unchanged.
        sp.answerFile(QString());
        app()->openFile();
        QCOMPARE(sp.last().initial, gLastOpenDir);
        QCOMPARE(gLastOpenDir, QDir(path(QStringLiteral("sub"))).absolutePath());
    }

    void savePromptOnClose_data()
    {
        QTest::addColumn<bool>("named");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("saveAsName"); // for an unnamed document; "" cancels
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("written");
        QTest::newRow("save") << true << "Save" << QString() << true << true;
        QTest::newRow("don't save") << true << "Don't Save" << QString() << true << false;
        QTest::newRow("cancel") << true << "Cancel Close" << QString() << false << false;
        QTest::newRow("save unnamed, dialog cancelled") << false << "Save" << QString() << false << false;
        QTest::newRow("save unnamed, name chosen") << false << "Save" << "chosen.cnd" << true << true;
    }

    // Closing a modified window asks Save, Don't Save or Cancel Close. A named document saves
    // straight to its file. An unnamed one first asks for a name, and cancelling that dialog
    // cancels the close as well.
    void savePromptOnClose()
    {
        QFETCH(bool, named);
        QFETCH(QString, answer);
        QFETCH(QString, saveAsName);
        QFETCH(bool, closed);
        QFETCH(bool, written);
        ScriptedPrompts& sp = scriptedPrompts();
        // A "%2" in the title must survive the filling of the prompt.
        const QString file = path(named ? QStringLiteral("rates %2 & styles.cnd") : QStringLiteral("chosen.cnd"));
        // Removed first, so whether the file exists afterwards shows whether this close wrote it.
        QFile::remove(file);
        TextDoc* doc = newSavedDocument(cond);
        if (named)
            doc->setFileName(file);
        // New text on a saved document is what makes it modified and brings up the prompt.
        doc->setText(QStringLiteral("(new)"));
        // Guarded, so the window's later deletion shows up as a null pointer instead of a dangling
        // one.
        QPointer<QWidget> window = doc->window;

        sp.answerButton(answer);
        if (!named)
            sp.answerFile(saveAsName.isEmpty() ? QString() : file);
        const QString title = doc->title();
        // close() returns whether the window really closed; the prompt answers decide it.
        QCOMPARE(window->close(), closed);

        const PromptRecord box = sp.records.first();
        QCOMPARE(box.caption, QStringLiteral("Pellamor"));
        QCOMPARE(box.text, unsavedText(title, QStringLiteral("closing")));
        QCOMPARE(box.buttons, (QStringList{QStringLiteral("&Save"), QStringLiteral("&Don't Save"),
                                          QStringLiteral("&Cancel Close")}));
        if (!named) {
            QCOMPARE(sp.records.size(), 2);
            QCOMPARE(sp.records.at(1).kind, QStringLiteral("save"));
            QCOMPARE(sp.records.at(1).initial, QStringLiteral("/Untitled.cnd"));
        }
        QCOMPARE(window->isVisible(), !closed);
        QCOMPARE(QFile::exists(file), written);
        if (written)
            QCOMPARE(fileBytes(file), QByteArray("(new)"));
        // A refused close keeps the unsaved state, so a later close asks again.
        if (!closed)
            QVERIFY(doc->isModified());
        // Delivers the pending deferred deletes so a closed window is destroyed now; only then are
        // the null pointer and the emptied gDoc entry visible.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(window.isNull(), closed);
        QCOMPARE(gDoc[cond] == nullptr, closed);
    }

    // Exit asks about unsaved documents from the newest back; the oldest was saved and is never
    // asked about. Don't Save closes the newest, and Cancel Quit on the middle one stops there:
    // the program keeps running, quitting is cleared, and the two remaining windows stay in the
    // order they were opened.
    void exitStopsAtRefusal()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        TextDoc* oldest = newSavedDocument(cond);
        TextDoc* middle = newDocumentWithText(rslt, QStringLiteral("report"));
        TextDoc* newest = newDocumentWithText(sell, QStringLiteral("cells"));
        QPointer<QWidget> newestWindow = newest->window;
        const QString middleTitle = middle->title();
        const QString newestTitle = newest->title();

        sp.answerButton(QStringLiteral("Don't Save"));
        sp.answerButton(QStringLiteral("Cancel Quit"));
        const int code = runInEventLoop([] { app()->queryQuit(); });
        QCOMPARE(code, kStillRunning);
        QCOMPARE(sp.records.size(), 2);
        QCOMPARE(sp.records.at(0).text, unsavedText(newestTitle, QStringLiteral("quitting")));
        QCOMPARE(sp.records.at(1).text, unsavedText(middleTitle, QStringLiteral("quitting")));
        QCOMPARE(sp.records.at(1).buttons.last(), QStringLiteral("&Cancel Quit"));
        QVERIFY(!app()->quitting);
        // The refused-over window may already be deleted or only hidden; either counts as closed.
        QVERIFY(newestWindow.isNull() || !newestWindow->isVisible());
        QVERIFY(oldest->window->isVisible());
        QVERIFY(middle->window->isVisible());
        QCOMPARE(app()->windows, (QList<VelkWin*>{oldest->window, middle->window}));

        // A later close asks as a close again.
        sp.answerButton(QStringLiteral("Cancel Close"));
        QVERIFY(!middle->window->close());
        QCOMPARE(sp.last().text, unsavedText(middleTitle, QStringLiteral("closing")));
    }

    void programEnds_data()
    {
        QTest::addColumn<int>("scenario");
        QTest::newRow("last window closed") << 0;
        QTest::newRow("last window closed by its Close command") << 1;
        QTest::newRow("Exit with nothing modified") << 2;
        QTest::newRow("last window closed while About shows") << 3;
        QTest::newRow("Exit with a token window and its dialog") << 4;
    }

    // Each way of ending must let the event loop finish with code 0 and no prompt: closing the
    // last window directly or through its Close action, Exit with only saved documents, closing
    // the last window while About is up, and Exit with a new token window.
    void programEnds()
    {
        QFETCH(int, scenario);
        TextDoc* conditions = newSavedDocument(cond);
        if (scenario == 2) {
            newSavedDocument(rslt);
            newSavedDocument(sell);
        }
        if (scenario == 4)
            QVERIFY(app()->newTokens());
        QWidget* window = conditions->window;
        const int code = runInEventLoop([scenario, window] {
            switch (scenario) {
            case 0: window->close(); break;
            // The conditions window is a TextWin, so its Close action can be triggered the way a
            // user would.
            case 1: static_cast<TextWin*>(window)->mCloseAction->trigger(); break;
            case 2:
            case 4: app()->queryQuit(); break;
            case 3:
                app()->about();
                window->close();
                break;
            }
        });
        // Hidden here when one exists, so a splash shown during the run does not stay up for later
        // tests.
        if (app()->splash)
            app()->splash->hide();
        QCOMPARE(code, 0);
        QVERIFY(scriptedPrompts().records.isEmpty());
        QVERIFY(app()->windows.isEmpty());
    }

    void replacingTheOnlyWindowKeepsRunning_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("caption");
        QTest::newRow("New Conditions") << 0 << "Untitled.cnd";
        QTest::newRow("Open") << 1 << "other.cnd";
        QTest::newRow("open request by name") << 2 << "other.cnd";
    }

    // Replacing the only window through New Conditions, Open or an open by name closes the last
    // window, yet must not end the program: the loop keeps running, the old window is deleted and
    // the new one is the single window.
    void replacingTheOnlyWindowKeepsRunning()
    {
        QFETCH(int, command);
        QFETCH(QString, caption);
        const QString file = path(QStringLiteral("other.cnd"));
        QVERIFY(writeBytes(file, "(other)"));
        TextDoc* old = newDocumentWithText(cond, QStringLiteral("(unsaved)"));
        QPointer<QWidget> oldWindow = old->window;
        ScriptedPrompts& sp = scriptedPrompts();
        // Only the Open command asks for a file; the other two commands get no file answer, so
        // none is left over for cleanup.
        if (command == 1)
            sp.answerFile(file);
        sp.answerButton(QStringLiteral("Don't Save"));
        const int code = runInEventLoop([command, file] {
            switch (command) {
            case 0: app()->newConditions(); break;
            case 1: app()->openFile(); break;
            case 2: app()->openDocument(file); break;
            }
        });
        QCOMPARE(code, kStillRunning);
        QVERIFY(oldWindow.isNull());
        QVERIFY(windowOf(cond));
        QVERIFY(windowOf(cond)->isVisible());
        QCOMPARE(gDoc[cond]->title(), caption);
        QCOMPARE(app()->windows.size(), 1);
        QVERIFY(app()->lastWindowClosedConnected() == false);
    }

    // The notice names the action it was given ("Save As...") in a "Sorry" box whose only button
    // is OK.
    void notImplementedNotice()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        TextWin* w = newSavedDocument(cond)->textWin();
        sp.answerButton(QStringLiteral("OK"));
        app()->showNotImplemented(w->mSaveAsAction);
        QCOMPARE(sp.last().caption, QStringLiteral("Sorry"));
        QCOMPARE(sp.last().text, QStringLiteral("\"Save As...\" not implemented."));
        QCOMPARE(sp.last().buttons, QStringList{QStringLiteral("OK")});
    }

    // setting is the HelpUrl value, with empty meaning none; pageShipped puts a page at
    // helpPagePath(); opens is the scripted result of handing over a URL.
    void helpPage_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("pageShipped");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("opened");  // empty: nothing handed over
        QTest::addColumn<QString>("shownPath"); // empty: no message

        const QString page = helpPagePath();
        const QString pageUrl = QUrl::fromLocalFile(page).toString();
        // With no setting, the shipped page is handed over as a file URL. When it is missing
        // nothing is handed over, and when it cannot be shown the message names the page path.
        QTest::newRow("our page") << QString() << true << true << pageUrl << QString();
        QTest::newRow("our page, nothing can show it") << QString() << true << false << pageUrl << page;
        QTest::newRow("our page missing") << QString() << false << true << QString() << page;
        // A setting wins even with no page shipped, and a failure to show it names the setting's
        // URL.
        QTest::newRow("setting overrides") << "https://help.example.org/pellamor" << false << true
                                           << "https://help.example.org/pellamor" << QString();
        QTest::newRow("setting, nothing can show it") << "https://help.example.org/pellamor" << true << false
                                                      << "https://help.example.org/pellamor"
                                                      << "https://help.example.org/pellamor";
    }
    void helpPage()
    {
        QFETCH(QString, setting);
        QFETCH(bool, pageShipped);
        QFETCH(bool, opens);
        QFETCH(QString, opened);
        QFETCH(QString, shownPath);

        // The test programs are not the program: put a page beside them as the build does beside it.
        const QString page = helpPagePath();
        // Any page already there is removed first; the guard removes the written page again even
        // when a check returns early.
        QVERIFY(!QFileInfo::exists(page) || QFile::remove(page));
        auto removePage = qScopeGuard([page] { QFile::remove(page); });
        if (pageShipped)
            QVERIFY(writeBytes(page, "<html></html>"));
        QSettings settings;
        if (setting.isEmpty())
            settings.remove(QStringLiteral("HelpUrl"));
        else
            settings.setValue(QStringLiteral("HelpUrl"), setting);
        // The guard clears HelpUrl after the test, so the setting never reaches other tests.
        auto clearSetting = qScopeGuard([] { QSettings().remove(QStringLiteral("HelpUrl")); });

        ScriptedPrompts& sp = scriptedPrompts();
        sp.urlOpens = opens;
        // The URL result is scripted to fail only in this test; the guard puts back success for
        // the rest.
        auto restore = qScopeGuard([&sp] { sp.urlOpens = true; });
        if (!shownPath.isEmpty())
            sp.answerButton(QStringLiteral("OK"));
        app()->help();

        QCOMPARE(sp.urls, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
        if (shownPath.isEmpty()) {
            QVERIFY(sp.records.isEmpty());
        } else {
            QCOMPARE(sp.records.size(), 1);
            QCOMPARE(sp.last().caption, QStringLiteral("Pellamor"));
            // The message ends with a newline and then the path or URL that could not be shown.
            QVERIFY2(sp.last().text.endsWith(QLatin1Char('\n') + shownPath), qPrintable(sp.last().text));
        }
    }

    void splashStaysOnTop()
    {
        // The splash is built only when none exists yet, so running this after a test that shows
        // it reuses that one.
        if (!app()->splash)
            app()->makeSplash();
        QVERIFY(app()->splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(app()->splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    }

    void busyEngineRefuses_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("New Conditions") << 0;
        QTest::newRow("Open") << 1;
        QTest::newRow("Import") << 2;
        QTest::newRow("open request by name") << 3;
        QTest::newRow("close") << 4;
        QTest::newRow("Exit") << 5;
    }

    // While an EngineBusy object lives, each user command only beeps: no prompt, the same
    // document, text and window, one window in all, and the import mode reset.
    void busyEngineRefuses()
    {
        QFETCH(int, command);
        const QString file = path(QStringLiteral("other.cnd"));
        QVERIFY(writeBytes(file, "(other)"));
        TextDoc* doc = newDocumentWithText(cond, QStringLiteral("(in use)"));
        ScriptedPrompts& sp = scriptedPrompts();
        {
            // The busy state lasts to the closing brace of this block.
            EngineBusy busy;
            switch (command) {
            case 0: QVERIFY(!app()->newConditions()); break;
            case 1: app()->openFile(); break;
            case 2: app()->openKettaFile(); break;
            case 3: app()->openDocument(file); break;
            case 4: QVERIFY(!doc->window->close()); break;
            case 5: app()->queryQuit(); break;
            }
        }
        // At least one beep, as a refused command may beep more than once.
        QVERIFY(sp.beeps >= 1);
        QVERIFY(sp.records.isEmpty());
        QCOMPARE(textDoc(cond), doc);
        QVERIFY(doc->window->isVisible());
        QCOMPARE(doc->text(), QStringLiteral("(in use)"));
        QCOMPARE(app()->windows.size(), 1);
        QCOMPARE(gImportMode, int(importCurrent));

        // Once the engine is done, the same command goes through.
        sp.answerButton(QStringLiteral("Cancel Close"));
        QVERIFY(!doc->window->close());
    }

    // Direct closeDocument and newDocument calls go through while the engine is busy, and nothing
    // beeps.
    void busyEngineStillReplacesItsOwnDocument()
    {
        // A running command that rebuilds a document closes the old one
        // itself; that close is not a user's and must go through.
        TextDoc* old = newDocumentWithText(cond, QStringLiteral("(old)"));
        // With no unsaved change, closing it asks nothing, and no answer is queued.
        old->setModified(false);
        {
            EngineBusy busy;
            QVERIFY(closeDocument(cond));
            QVERIFY(newDocument(cond, QString()));
        }
        QVERIFY(textDoc(cond) != old);
        QVERIFY(!old->window->isVisible());
        QCOMPARE(scriptedPrompts().beeps, 0);
    }
};

PELLAMOR_TEST_MAIN(TestPMApp)
#include "tst_pmapp.moc"
