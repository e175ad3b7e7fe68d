/*
 * Tests `TextDoc` documents end to end, through the global helpers `newDocument`, `loadDocument`
 * and `closeAllDocuments` and the document table `gDoc`. The areas covered are decoding by import
 * mode, warnings given on opening, line-end handling, agreement with the editor widget, loading
 * large files under progress, exact saved bytes, failed and in-place saves, unreadable paths,
 * default captions, the editing calls, and the table entry left after a window closes. Dialogs
 * never block: each expected prompt gets an answer queued in `scriptedPrompts()` beforehand, and
 * `cleanup` checks that every queued answer was used. `init` and `cleanup` both close all
 * documents, so each test starts with an empty table. Every test shares one temporary folder for
 * the whole run.
 */
#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "documents/progress.h"
#include "documents/textdoc.h"
#include "framework/busy.h"
#include "windows/textwin.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// An empty caption lets `newDocument` choose the default title; `textDoc(cond)` then returns the
// document just stored for the conditions kind.
TextDoc* newConditions()
{
    newDocument(cond, QString());
    return textDoc(cond);
}

// Caps the size of every file this process writes, so that a save really
// fails part-way while running as root (permissions would not stop it).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Keeps the old limits so the destructor can put them back after the save under test.
        getrlimit(RLIMIT_FSIZE, &mOld);
        // By default `SIGXFSZ` ends the process when a write passes the limit; ignoring it turns
        // that into a failing write the save has to report.
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = mOld;
        // Only the soft limit is lowered; the hard limit stays as it was, so the destructor can
        // raise the soft limit again.
        capped.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeLimit()
    {
        // Restores the limit before the signal handler, so no capped write can run under the
        // default handler.
        setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }

private:
    // Both soft and hard limits as they were before construction.
    rlimit mOld;
    // The handler `std::signal` returned, put back on destruction.
    void (*mOldHandler)(int);
};

// The notice about lines that end in a carriage return alone.
QString crLineEndsNotice(const QString& fileName)
{
    // Callers pass the bare file name, such as "odd.tkn", not the full path, and the text is
    // compared exactly.
    return QStringLiteral("Lines in the file \"%1\" end in a carriage return alone, as on older "
                          "systems. Saving ends every line with a carriage return and a line feed "
                          "(CR LF), so the saved file differs from this one.")
        .arg(fileName);
}

// The notice about the other characters that the editor shows as line breaks.
QString editorMarksNotice(const QString& fileName)
{
    // The same bare-name convention applies here.
    return QStringLiteral("The file \"%1\" holds characters that the editor shows as line breaks "
                          "although they end no line. Each of them (U+2029, U+FDD0 or U+FDD1) is "
                          "saved as a line end (CR LF), so the saved file differs from this one.")
        .arg(fileName);
}

} // namespace

class TestTextDoc : public QObject
{
    Q_OBJECT

private:
    // Created once for the test object, so files from earlier tests and data rows stay in it;
    // tests pick distinct names or clear their subfolder first.
    QTemporaryDir mDir;

    QString path(const QString& name) const { return mDir.filePath(name); }

private slots:
    void init()
    {
        // Empties every document slot, so `loadDocument` and `newDocument` never find a document
        // left by an earlier test.
        closeAllDocuments();
        scriptedPrompts().clear();
    }

    void cleanup()
    {
        // A queued answer left unused means a prompt the test expected never appeared.
        QVERIFY(scriptedPrompts().allAnswered());
        closeAllDocuments();
    }

    void readDecodesByImportMode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("lines");
        // A final CR LF ends the last line, so the document gets a third, empty paragraph.
        QTest::newRow("CR LF pairs") << QByteArray("(abc\r\n(def\r\n") << int(importCurrent)
                                     << QStringList{"(abc", "(def", ""};
        QTest::newRow("byte-order mark dropped")
            << QByteArray("\xEF\xBB\xBF(abc\r\n(d") << int(importCurrent) << QStringList{"(abc", "(d"};
        QTest::newRow("no-break space and line separator kept")
            << QByteArray("a\xC2\xA0" "b\xE2\x80\xA8" "c\r\nz") << int(importCurrent)
            << QStringList{QStringLiteral("a\u00A0b\u2028c"), "z"};
        QTest::newRow("Ketta reads Latin-1") << QByteArray("caf\xE9\r\n") << int(importKetta)
                                             << QStringList{QStringLiteral("caf\u00E9"), ""};
        QTest::newRow("Ombrel reads Apple Roman") << QByteArray("caf\x8E") << int(importOmbrel)
                                                  << QStringList{QStringLiteral("caf\u00E9")};
        // The row name calls 2 an unknown mode; such a mode falls back to UTF-8.
        QTest::newRow("unknown mode reads UTF-8") << QByteArray("caf\xC3\xA9") << 2
                                                  << QStringList{QStringLiteral("caf\u00E9")};
    }

    void readDecodesByImportMode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, mode);
        QFETCH(QStringList, lines);
        const QString file = path(QStringLiteral("read.cnd"));
        QVERIFY(writeBytes(file, bytes));
        gImportMode = mode;
        auto* doc = static_cast<TextDoc*>(loadDocument(file, cond));
        // The global is reset before any check that could stop the test, so a failing row never
        // leaves a different import mode for later tests.
        gImportMode = importCurrent;
        QVERIFY(doc);
        QCOMPARE(doc->paragraphs(), lines.size());
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(doc->paragraphText(i), lines.at(i));
        // `text()` joins the paragraphs with single line feeds, whatever line ends the file had.
        QCOMPARE(doc->text(), lines.join(QLatin1Char('\n')));
        QVERIFY(!doc->isModified());
        // The title is the file name without its folder.
        QCOMPARE(doc->title(), QStringLiteral("read.cnd"));
    }

    // A text that cannot be shown as the file holds it is said before it is
    // shown; the import modes and valid files read without a word.
    void lossesAreToldOnOpening_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("warnings");
        // Exact text expected, compared against what the prompt shows.
        const QString notUtf8 = QStringLiteral(
            "The file \"odd.cnd\" is not UTF-8 text. Its characters that cannot be read are shown "
            "as \uFFFD, and saving writes that character in their place.\n"
            "Files of the older editions are read with File > Import.");
        const QString marks = editorMarksNotice(QStringLiteral("odd.cnd"));
        const QString cr = crLineEndsNotice(QStringLiteral("odd.cnd"));
        QTest::newRow("Latin-1 letter") << QByteArray("(caf\xE9\r\n") << int(importCurrent)
                                        << QStringList{notUtf8};
        QTest::newRow("cut sequence at the end") << QByteArray("(a\xC3") << int(importCurrent)
                                                 << QStringList{notUtf8};
        QTest::newRow("encoded surrogate") << QByteArray("(a\xED\xA0\x80") << int(importCurrent)
                                           << QStringList{notUtf8};
        QTest::newRow("U+FDD0") << QByteArray("(NIL \xEF\xB7\x90)") << int(importCurrent)
                                << QStringList{marks};
        QTest::newRow("paragraph separator") << QByteArray("(ab\xE2\x80\xA9(cd") << int(importCurrent)
                                             << QStringList{marks};
        // When several notices apply they come in a fixed order: not-UTF-8 first, then CR line
        // ends, then editor marks, as the rows that combine them show.
        QTest::newRow("U+FDD1 and a Latin-1 letter") << QByteArray("\xEF\xB7\x91\xE9")
                                                      << int(importCurrent)
                                                      << QStringList{notUtf8, marks};
        QTest::newRow("CR line ends") << QByteArray("(ab\r(cd\r") << int(importCurrent)
                                      << QStringList{cr};
        QTest::newRow("CR line ends and U+2029") << QByteArray("(ab\xE2\x80\xA9\r(cd\r")
                                                 << int(importCurrent) << QStringList{cr, marks};
        QTest::newRow("CR line end and a Latin-1 letter") << QByteArray("(caf\xE9\r(cd")
                                                          << int(importCurrent)
                                                          << QStringList{notUtf8, cr};
        QTest::newRow("Ketta, CR line ends") << QByteArray("(caf\xE9\r(cd\r") << int(importKetta)
                                             << QStringList{cr};
        QTest::newRow("valid UTF-8") << QByteArray("\xEF\xBB\xBF(caf\xC3\xA9\xEF\xB7\x8F")
                                     << int(importCurrent) << QStringList();
        // The row names say these files are valid UTF-8 or read in Ketta mode, so opening them
        // gives no notice at all.
        QTest::newRow("Ketta reads any byte") << QByteArray("(caf\xE9") << int(importKetta)
                                              << QStringList();
    }

    void lossesAreToldOnOpening()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, mode);
        QFETCH(QStringList, warnings);
        const QString file = path(QStringLiteral("odd.cnd"));
        QVERIFY(writeBytes(file, bytes));
        ScriptedPrompts& sp = scriptedPrompts();
        // One "OK" is queued per expected warning; `messages()` then shows both how many prompts
        // appeared and in what order.
        for (int i = 0; i < warnings.size(); ++i)
            sp.answerButton(QStringLiteral("OK"));
        gImportMode = mode;
        loadDocument(file, cond);
        gImportMode = importCurrent;
        QCOMPARE(sp.messages(), warnings);
        for (const PromptRecord& r : std::as_const(sp.records)) {
            // Each of these notices is a warning box with the program's name as caption.
            QCOMPARE(r.icon, Prompts::Warning);
            QCOMPARE(r.caption, QStringLiteral("Pellamor"));
        }
    }

    // A carriage return alone is a line end, as the editor shows it, whichever
    // way the file is opened; it is told on opening, since a save writes CR LF
    // there. Only a CR right before a line feed belongs to that line end.
    void strayCarriageReturnIsTold_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("told");
        const QByteArray specs("; Factor specifications...\r\n; aab\r\n; /ab\r\n");
        const QByteArray resources("[Resources]\r\nGroups=2\r\nk=ab\r\nk=a\r\nk=ab\r\nk=/\r\n");
        const QStringList twoLines{"(ab", "(ba", ""};
        QTest::newRow("CR within a line") << "odd.cnd" << QByteArray("(ab\r(ba\r\n")
                                          << int(importCurrent) << twoLines << true;
        QTest::newRow("CR before CR LF") << "odd.cnd" << QByteArray("(ab\r\r\n") << int(importCurrent)
                                         << QStringList{"(ab", "", ""} << true;
        QTest::newRow("CR, CR LF and LF mixed") << "odd.cnd" << QByteArray("(ab\r(ba\r\n(cd\n(dc")
                                                << int(importCurrent)
                                                << QStringList{"(ab", "(ba", "(cd", "(dc"} << true;
        QTest::newRow("LF CR") << "odd.cnd" << QByteArray("(ab\n\r(ba") << int(importCurrent)
                               << QStringList{"(ab", "", "(ba"} << true;
        QTest::newRow("CR alone") << "odd.cnd" << QByteArray("\r") << int(importCurrent)
                                  << QStringList{"", ""} << true;
        QTest::newRow("CR line ends") << "odd.res" << QByteArray("(ab\r(ba\r") << int(importCurrent)
                                      << twoLines << true;
        QTest::newRow("CR LF line ends") << "odd.cnd" << QByteArray("(ab\r\n(ba\r\n")
                                         << int(importCurrent) << twoLines << false;
        QTest::newRow("token file") << "odd.tkn" << QByteArray("(ab\r(ba\r\n") + specs
                                    << int(importCurrent) << twoLines << true;
        QTest::newRow("token file, CR LF") << "odd.tkn" << QByteArray("(ab\r\n(ba\r\n") + specs
                                           << int(importCurrent) << twoLines << false;
        QTest::newRow("Ombrel, CR line ends") << "odd.tkn" << QByteArray("(ab\r(b\x8E\r")
                                              << int(importOmbrel)
                                              << QStringList{"(ab", QStringLiteral("(b\u00E9"), ""}
                                              << true;
        QTest::newRow("Ombrel, CR LF") << "odd.tkn" << QByteArray("(ab\r\n(ba\r\n") << int(importOmbrel)
                                       << twoLines << false;
        QTest::newRow("Ketta") << "odd.tkn" << QByteArray("[Data]\r\n(ab\r(ba\r\n") + resources
                               << int(importKetta) << twoLines << true;
        QTest::newRow("Ketta, CR LF") << "odd.tkn" << QByteArray("[Data]\r\n(ab\r\n(ba\r\n") + resources
                                      << int(importKetta) << twoLines << false;
    }

    void strayCarriageReturnIsTold()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, mode);
        QFETCH(QStringList, lines);
        QFETCH(bool, told);
        const QString file = path(name);
        QVERIFY(writeBytes(file, bytes));
        ScriptedPrompts& sp = scriptedPrompts();
        // Answers the file chooser that each of the open commands below shows.
        sp.answerFile(file);
        if (told)
            sp.answerButton(QStringLiteral("OK"));
        if (mode == importOmbrel)
            sp.answerButton(QStringLiteral("OK"));  // its specifications are not read
        PMApp* app = PMApp::instance();
        switch (mode) {
        case importOmbrel: app->openOmbrelFile(); break;
        case importKetta: app->openKettaFile(); break;
        default: app->openFile(); break;
        }
        // Counts only the CR notice, by bare name; other prompts, such as Ombrel's, are not
        // compared here.
        QCOMPARE(sp.messages().count(crLineEndsNotice(name)), told ? 1 : 0);

        // The document is looked up by the kind that the file name maps to, since the open command
        // chose the kind the same way.
        TextDoc* doc = textDoc(documentKindForFile(file));
        QVERIFY(doc);
        QCOMPARE(doc->paragraphs(), lines.size());
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(doc->paragraphText(i), lines.at(i));
        QCOMPARE(doc->text(), lines.join(QLatin1Char('\n')));
        QVERIFY(!doc->isModified());

        // As the notice says, a save ends every line with CR LF.
        QVERIFY(doc->writeFile());
        const QByteArray saved = fileBytes(file);
        // Only the start is compared, so anything the save writes after the document's lines is
        // not checked here; for "(ab\r(ba\r\n" the file must begin "(ab\r\n(ba\r\n".
        QVERIFY2(saved.startsWith(lines.join(QStringLiteral("\r\n")).toUtf8()), saved.constData());
        // Equal counts mean every CR in the saved file is followed by a line feed, so no lone CR
        // survives.
        QCOMPARE(saved.count('\r'), saved.count("\r\n"));
    }

    // What text() gives is what the editor holds, also after edits and undo,
    // whatever characters the editor turns into line breaks.
    void textFollowsTheEditor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("final line feed") << QStringLiteral("(ab\n(cd\n");
        QTest::newRow("blank lines, no final line feed") << QStringLiteral("\n\n(ab\n\n(cd");
        QTest::newRow("lone CR") << QStringLiteral("(ab\r(cd");
        QTest::newRow("paragraph separator") << QStringLiteral("(ab\u2029(cd");
        QTest::newRow("frame marks") << QStringLiteral("a\uFDD0b\uFDD1c");
        QTest::newRow("line separator and no-break space") << QStringLiteral("a\u2028b\u00A0c\n");
    }

    void textFollowsTheEditor()
    {
        QFETCH(QString, text);
        TextDoc* doc = newConditions();
        QPlainTextEdit* editor = doc->textWin()->mTextArea;
        // Each step below edits through a different path (`setText`, `insert` over a selection,
        // the widget's own undo, `append`) and then checks that the document's text still matches
        // the window's.
        doc->setText(text);
        QCOMPARE(doc->text(), doc->textWin()->text());
        doc->setSelection(0, 1, 0, 1);
        doc->insert(QStringLiteral("x\ny"));
        QCOMPARE(doc->text(), doc->textWin()->text());
        editor->undo();
        QCOMPARE(doc->text(), doc->textWin()->text());
        doc->append(QStringLiteral("z\n"));
        QCOMPARE(doc->text(), doc->textWin()->text());
    }

    // A large file goes into the editor piece by piece under the progress
    // dialog, with nothing else allowed to run meanwhile; the document is the
    // same as a small file's would be.
    void largeFileOpensUnderProgress()
    {
        QByteArray bytes;
        QString expected;
        // Each line is 1002 bytes: "(", 999 × "x" and CR LF. The expected text uses a single LF
        // for each line end.
        const QByteArray line(999, 'x');
        // Stops only once the size exceeds `kLargeFileBytes`, so the file takes the large-file
        // path; "(end" then adds a last line with no line end.
        while (bytes.size() <= kLargeFileBytes) {
            bytes += "(" + line + "\r\n";
            expected += QLatin1Char('(') + QString::fromLatin1(line) + QLatin1Char('\n');
        }
        bytes += "(end";
        expected += QStringLiteral("(end");
        const QString file = path(QStringLiteral("large.cnd"));
        QVERIFY(writeBytes(file, bytes));

        bool progressShown = false;
        bool busy = false;
        // A zero-delay timer fires only when events are processed, so both flags record what was
        // true in the middle of loading.
        QTimer::singleShot(0, [&] {
            progressShown = gProgressDialog != nullptr;
            busy = EngineBusy::active();
        });
        auto* doc = static_cast<TextDoc*>(loadDocument(file, cond));
        QVERIFY(progressShown);
        QVERIFY(busy);
        // Both the progress dialog and the busy state end when loading returns.
        QVERIFY(!gProgressDialog);
        QVERIFY(!EngineBusy::active());

        QCOMPARE(doc->text(), expected);
        QCOMPARE(doc->textWin()->text(), expected);
        // The paragraph count is one more than the number of line feeds, because the last line has
        // none.
        QCOMPARE(doc->paragraphs(), int(expected.count(QLatin1Char('\n'))) + 1);
        QVERIFY(!doc->isModified());
        // Filling the editor in pieces leaves no undo history and leaves the cursor at the start.
        QVERIFY(!doc->textWin()->mTextArea->document()->isUndoAvailable());
        int line0, column0;
        doc->getCursorPosition(&line0, &column0);
        QCOMPARE(line0, 0);
        QCOMPARE(column0, 0);
    }

    void saveWritesExactBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // Each LF becomes CR LF and nothing is appended at the end, so a text with no final line
        // feed is saved without one.
        QTest::newRow("CR LF, no final line end added")
            << QStringLiteral("(abc\n(def") << QByteArray("(abc\r\n(def");
        QTest::newRow("final line end kept once") << QStringLiteral("x\n") << QByteArray("x\r\n");
        QTest::newRow("blank lines") << QStringLiteral("\n\na") << QByteArray("\r\n\r\na");
        QTest::newRow("UTF-8 without byte-order mark, odd spaces kept")
            << QStringLiteral("\u00E9\u00A0\u2028\u2022")
            << QByteArray("\xC3\xA9\xC2\xA0\xE2\x80\xA8\xE2\x80\xA2");
        QTest::newRow("empty") << QString() << QByteArray();
        // The reader drops one leading mark: a text that begins with the
        // character itself needs a second.
        QTest::newRow("leading U+FEFF")
            << QStringLiteral("\uFEFFa") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a");
    }

    void saveWritesExactBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        const QString file = path(QStringLiteral("saved.cnd"));
        // The old content is longer than any row's text, so an exact comparison below shows that
        // no tail of it was left in the file.
        QVERIFY(writeBytes(file, "old content that is longer than the new one"));
        TextDoc* doc = newConditions();
        doc->setFileName(file);
        doc->setText(text);
        QVERIFY(doc->isModified());
        // The save goes through the window, which also marks the document unmodified and reports
        // the full path in its status bar.
        QVERIFY(doc->textWin()->save());
        QCOMPARE(fileBytes(file), bytes);
        QVERIFY(!doc->isModified());
        QCOMPARE(doc->textWin()->statusBar()->currentMessage(), QStringLiteral("Saved ") + file);

        // Reading the file back gives the same text.
        closeAllDocuments();
        auto* again = static_cast<TextDoc*>(loadDocument(file, cond));
        QCOMPARE(again->text(), text);
    }

    void failedSaveKeepsOldFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("capFileSize");
        QTest::newRow("folder does not exist") << QStringLiteral("missing/x.cnd") << false;
        QTest::newRow("target is a folder") << QStringLiteral("folder.cnd") << false;
        QTest::newRow("write fails part-way over an existing file") << QStringLiteral("old.cnd")
                                                                    << true;
    }

    void failedSaveKeepsOldFile()
    {
        QFETCH(QString, target);
        QFETCH(bool, capFileSize);
        const QString file = path(target);
        // The folder and the old file exist for every row, so each row can check that none of them
        // was touched.
        QVERIFY(QDir(mDir.path()).mkpath(QStringLiteral("folder.cnd")));
        QVERIFY(writeBytes(path(QStringLiteral("folder.cnd/inside.txt")), "inside"));
        QVERIFY(writeBytes(path(QStringLiteral("old.cnd")), "old\r\ntext"));
        const QStringList before = QDir(mDir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);

        TextDoc* doc = newConditions();
        doc->setFileName(file);
        // 5000 characters, far beyond the 16-byte cap, so the capped write fails part-way through.
        doc->setText(QString(5000, QLatin1Char('n')));
        // Answers the error box that the failed save shows.
        scriptedPrompts().answerButton(QStringLiteral("OK"));
        bool saved;
        {
            // Null when no cap is wanted; the cap holds only for the save and is lifted when the
            // scope ends, before anything else writes files.
            std::unique_ptr<FileSizeLimit> limit(capFileSize ? new FileSizeLimit(16) : nullptr);
            saved = doc->textWin()->save();
        }
        QVERIFY(!saved);
        QVERIFY(doc->isModified());
        QVERIFY(doc->textWin()->statusBar()->currentMessage().isEmpty());

        const PromptRecord box = scriptedPrompts().last();
        QCOMPARE(box.icon, Prompts::Critical);
        // The caption reads "Open failed" even though the failure comes from saving.
        QCOMPARE(box.caption, QStringLiteral("Open failed"));
        QVERIFY2(box.text.startsWith(QStringLiteral("Could not open file for writing: ")), qPrintable(box.text));
        // The fixed prefix is 33 characters, so a length above 34 means a reason of at least two
        // characters follows it.
        QVERIFY2(box.text.size() > 34, "the reason is missing");
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});

        // Nothing of the old content is lost and no temporary file is left behind.
        QCOMPARE(fileBytes(path(QStringLiteral("old.cnd"))), QByteArray("old\r\ntext"));
        QCOMPARE(fileBytes(path(QStringLiteral("folder.cnd/inside.txt"))), QByteArray("inside"));
        // The same entries as before the save mean no temporary file was left behind.
        QCOMPARE(QDir(mDir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), before);
        QCOMPARE(doc->text().size(), 5000);

        // The window still asks before it closes.
        scriptedPrompts().answerButton(QStringLiteral("Cancel Close"));
        // The document is still modified, so closing asks first; "Cancel Close" keeps the window
        // open and `close()` returns false.
        QVERIFY(!doc->window->close());
    }

    // A folder where the user may not create files: the atomic save cannot
    // make its new file there, so a writable file is written in place.
    void saveInLockedFolderWritesInPlace()
    {
        RUN_UNPRIVILEGED();
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(folder));
        const QString writable = folder + QStringLiteral("/open.cnd");
        const QString readOnly = folder + QStringLiteral("/kept.cnd");
        QVERIFY(writeBytes(writable, "old"));
        QVERIFY(writeBytes(readOnly, "old"));
        QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner));
        // Read and search rights only: no new entry can be made in the folder, while the existing
        // files can still be opened.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        // Gives write rights back when the test ends, so the temporary folder can be removed.
        auto unlock = qScopeGuard([&] {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });

        TextDoc* doc = newConditions();
        doc->setFileName(writable);
        doc->setText(QStringLiteral("new\ntext"));
        QVERIFY(doc->textWin()->save());
        QVERIFY(!doc->isModified());
        // Written over the existing file, with LF turned into CR LF as usual.
        QCOMPARE(fileBytes(writable), QByteArray("new\r\ntext"));

        // A file the user may not write either still fails as before.
        doc->setFileName(readOnly);
        doc->setText(QStringLiteral("newer"));
        scriptedPrompts().answerButton(QStringLiteral("OK"));
        QVERIFY(!doc->textWin()->save());
        QVERIFY(doc->isModified());
        QCOMPARE(scriptedPrompts().last().caption, QStringLiteral("Open failed"));
        QCOMPARE(fileBytes(readOnly), QByteArray("old"));
        // The listing holds only the two original files, so neither save left a temporary file in
        // the folder.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("kept.cnd"), QStringLiteral("open.cnd")}));
        // Leaves nothing unsaved, so closing all documents in `cleanup` has no question to ask.
        doc->setModified(false);
    }

    void unreadableFileGivesEmptyDocument_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");  // %1: the file's path
        // The missing-file message has no `%1`; the others name the full path.
        QTest::newRow("missing file") << "absent.res" << "Could not open file for reading: No such file or directory";
        QTest::newRow("a folder")
            << "folder.res" << "Could not open \"%1\": it is not a regular file but a folder.";
        QTest::newRow("a pipe")
            << "pipe.res" << "Could not open \"%1\": it is not a regular file but a pipe.";
        QTest::newRow("a device")
            << "zero.res" << "Could not open \"%1\": it is not a regular file but a device.";
    }

    // Whatever stands at the path when the document reads it; a pipe nobody
    // writes to must not stop the program, a device must not fill memory.
    void unreadableFileGivesEmptyDocument()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        const QString folder = path(QStringLiteral("nowhere"));
        // The shared folder keeps the pipe, link and folder from earlier rows; without clearing
        // it, `mkfifo` and `QFile::link` would fail because the names already exist.
        QDir(folder).removeRecursively();
        QVERIFY(QDir(mDir.path()).mkpath(QStringLiteral("nowhere/folder.res")));
        QCOMPARE(mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe.res")).constData(), 0600), 0);
        // A link to `/dev/zero`, a device that never reaches end of file.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("/zero.res")));
        const QString file = folder + QLatin1Char('/') + name;
        scriptedPrompts().answerButton(QStringLiteral("OK"));
        QElapsedTimer clock;
        clock.start();
        auto* doc = static_cast<TextDoc*>(loadDocument(file, rslt));
        // Opening and reading must give up quickly; a pipe without a writer or an endless device
        // would otherwise keep the load from returning.
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(doc);
        // Even a failed read stores a document in its slot, so the user gets an empty window under
        // the file's name.
        QCOMPARE(gDoc[rslt], doc);
        const PromptRecord box = scriptedPrompts().last();
        QCOMPARE(box.icon, Prompts::Critical);
        QCOMPARE(box.caption, QStringLiteral("Open failed"));
        // The expected message gets the full path in place of `%1`.
        QCOMPARE(box.text, QString(message).replace(QStringLiteral("%1"), file));
        QCOMPARE(doc->text(), QString());
        QCOMPARE(doc->title(), name);
        QCOMPARE(doc->fileName(), file);
        QVERIFY(!doc->isModified());
    }

    void laterSaveWritesUnderTheUnreadName()
    {
        // Neither the folder nor the file exists, so the load fails; the queued OK answers its
        // error box.
        const QString file = path(QStringLiteral("later/absent.res"));
        scriptedPrompts().answerButton(QStringLiteral("OK"));
        auto* doc = static_cast<TextDoc*>(loadDocument(file, rslt));
        // Creating the folder only after the failed load shows that the save uses the name kept
        // from the load.
        QVERIFY(QDir(mDir.path()).mkdir(QStringLiteral("later")));
        doc->setText(QStringLiteral("r"));
        QVERIFY(doc->textWin()->save());
        QCOMPARE(fileBytes(file), QByteArray("r"));
    }

    void loadKeepsCurrentDocument()
    {
        const QString file = path(QStringLiteral("second.cnd"));
        QVERIFY(writeBytes(file, "second"));
        TextDoc* first = newConditions();
        first->setText(QStringLiteral("first"));
        // A conditions document is already open, so the load returns it unchanged and never reads
        // the file.
        QCOMPARE(loadDocument(file, cond), static_cast<VelkDoc*>(first));
        QCOMPARE(first->text(), QStringLiteral("first"));
    }

    void newDocumentCaption_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("conditionFile"); // "" none, "-" never saved
        QTest::addColumn<QString>("cellFile");      // "" none, "-" never saved
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cells named after conditions")
            << int(sell) << "field.notes.cnd" << "" << QString() << "field.notes.cel";
        QTest::newRow("cells after never-saved conditions") << int(sell) << "-" << "" << QString() << ".cel";
        QTest::newRow("cells without conditions") << int(sell) << "" << "" << QString() << "Untitled.cel";
        QTest::newRow("results named after cells") << int(rslt) << "" << "run.cel" << QString() << "run.res";
        // Results take their name from conditions when both exist, and from cells otherwise.
        QTest::newRow("results prefer conditions")
            << int(rslt) << "study.cnd" << "run.cel" << QString() << "study.res";
        QTest::newRow("results after never-saved cells") << int(rslt) << "" << "-" << QString() << ".res";
        QTest::newRow("results without either") << int(rslt) << "" << "" << QString() << "Untitled.res";
        QTest::newRow("conditions ignore the others")
            << int(cond) << "" << "run.cel" << QString() << "Untitled.cnd";
        // Conditions and tokens do not borrow other names; without a caption they are "Untitled"
        // with their own extension.
        QTest::newRow("tokens") << int(tokn) << "study.cnd" << "" << QString() << "Untitled.tkn";
        QTest::newRow("explicit caption kept whole")
            << int(rslt) << "study.cnd" << "" << "Recoded study.tkn" << "Recoded study.tkn";
        // A given caption is used as it is: no extension is added and `%1` is not filled in.
        QTest::newRow("caption with placeholders") << int(cond) << "" << "" << "a %1 b" << "a %1 b";
    }

    void newDocumentCaption()
    {
        QFETCH(int, kind);
        QFETCH(QString, conditionFile);
        QFETCH(QString, cellFile);
        QFETCH(QString, caption);
        QFETCH(QString, expected);
        // "-" makes an unsaved document of that kind; any other non-empty name loads an empty file
        // of that name, so the kind has a saved file name.
        const auto provide = [this](DocKind k, const QString& name) {
            if (name == QLatin1String("-")) {
                newDocument(k, QString());
            } else if (!name.isEmpty()) {
                QVERIFY(writeBytes(path(name), QByteArray()));
                QVERIFY(loadDocument(path(name), k));
            }
        };
        provide(cond, conditionFile);
        provide(sell, cellFile);
        QVERIFY(newDocument(DocKind(kind), caption));
        // `gDoc` is indexed by the kind's number, and the new document must sit in its kind's
        // slot.
        VelkDoc* doc = gDoc[kind];
        QVERIFY(doc);
        QCOMPARE(doc->title(), expected);
        QVERIFY(doc->window->isVisible());
        QVERIFY(doc->fileName().isEmpty());
        QVERIFY(!doc->isModified());
    }

    void editingCalls()
    {
        TextDoc* doc = newConditions();
        doc->setText(QStringLiteral("(abc\n\n(de"));
        QCOMPARE(doc->paragraphs(), 3);
        QCOMPARE(doc->paragraphText(0), QStringLiteral("(abc"));
        QCOMPARE(doc->paragraphText(1), QString());
        QCOMPARE(doc->paragraphText(2), QStringLiteral("(de"));

        int l1, c1, l2, c2;
        doc->getEndPosition(&l1, &c1);
        QCOMPARE(QPoint(l1, c1), QPoint(2, 3));

        doc->setSelection(0, 0, 0, 0);
        doc->getSelection(&l1, &c1, &l2, &c2);
        // An empty selection is reported as all -1, not as the cursor position.
        QCOMPARE(QList<int>({l1, c1, l2, c2}), QList<int>({-1, -1, -1, -1}));

        // Either direction reports the range from its start.
        doc->setSelection(2, 2, 0, 1);
        doc->getSelection(&l1, &c1, &l2, &c2);
        // The selection was set from its end backwards, yet it is reported start first; the
        // selected text joins its lines with LF.
        QCOMPARE(QList<int>({l1, c1, l2, c2}), QList<int>({0, 1, 2, 2}));
        QCOMPARE(doc->selectedText(), QStringLiteral("abc\n\n(d"));

        // Inserting replaces the selection, line feeds start lines, the cursor follows.
        doc->setSelection(0, 1, 0, 4);
        doc->setModified(false);
        doc->insert(QStringLiteral("x\ny"));
        QVERIFY(doc->isModified());
        doc->getCursorPosition(&l1, &c1);
        QCOMPARE(QPoint(l1, c1), QPoint(1, 1));
        doc->insert(QStringLiteral("z"));
        QCOMPARE(doc->text(), QStringLiteral("(x\nyz\n\n(de"));
        // The inserted line feed raised the count from 3 to 4.
        QCOMPARE(doc->paragraphs(), 4);

        doc->setModified(false);
        doc->append(QStringLiteral("\n"));
        QVERIFY(doc->isModified());
        doc->getEndPosition(&l1, &c1);
        // The appended line feed opens an empty fifth line, so the end moves to (4, 0).
        QCOMPARE(QPoint(l1, c1), QPoint(4, 0));

        doc->setModified(false);
        doc->setText(QString());
        QVERIFY(doc->isModified());
        doc->getEndPosition(&l1, &c1);
        QCOMPARE(QPoint(l1, c1), QPoint(0, 0));
        // Setting an empty text still counts as a change; an empty document has one empty
        // paragraph, with its end at (0, 0).
        QCOMPARE(doc->paragraphs(), 1);
    }

    void closedWindowClearsOnlyItsOwnEntry()
    {
        // A replacement stored before the old window is deleted stays current.
        TextDoc* old = newConditions();
        // Closing clears the slot and hides the window at once, but the window itself is only
        // deleted later.
        QVERIFY(closeDocument(cond));
        QCOMPARE(gDoc[cond], nullptr);
        QVERIFY(!old->window->isVisible());
        TextDoc* replacement = newConditions();
        // Runs the pending deletion of the old window; its teardown must not clear the slot, which
        // now holds the replacement.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(gDoc[cond], static_cast<VelkDoc*>(replacement));
    }
};

PELLAMOR_TEST_MAIN(TestTextDoc)
#include "tst_textdoc.moc"
