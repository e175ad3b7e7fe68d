/*
 * Checks the menu bars of the text and picture windows, and every Tokens and Cells entry when only
 * the results document is open. outline opens each menu in code by emitting aboutToShow and turns
 * the entries into lines, which everyMenu compares with tables built from kTextFile, textCells,
 * windowMenu and kHelp. kNothingOpen lists, by action object name, what each Tokens and Cells
 * entry is expected to end in. nothingOpenCoversBothMenus keeps that table in step with the menus,
 * and entryWithNothingOpen triggers each entry with scripted answers and checks the prompts,
 * beeps, find dialog, results text, documents and options. init and cleanup close all documents
 * and reset the scripted prompts, so each row starts from the same state.
 */
#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "documents/pictdoc.h"
#include "documents/tokendoc.h"
#include "engine/cells.h"
#include "windows/pictwin.h"
#include "windows/textwin.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>

namespace {

// A menu as the user sees it once it has opened: one line per entry,
// "shown text|plain text|shortcut", then "[disabled]", "[off]" or "[on]" for
// a check item, and ">" for a submenu, whose entries follow one level deeper.
// "----" is a separator.
void outline(QMenu* menu, const QString& indent, QStringList* out)
{
    // Emitted before the actions are read, so anything connected to aboutToShow can update entries
    // first, as when the user opens the menu.
    emit menu->aboutToShow();
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            *out << indent + QStringLiteral("----");
            continue;
        }
        // text keeps the "&" mnemonic and iconText is read separately, so a line looks like "
        // Save &As...|Save As...|Ctrl+Shift+S"; PortableText gives the same shortcut spelling on
        // every platform.
        QString line = indent + a->text() + QLatin1Char('|') + a->iconText() + QLatin1Char('|')
                       + a->shortcut().toString(QKeySequence::PortableText);
        // Suffixes are added in a fixed order (disabled, then check state, then ">"), and the
        // expected tables rely on that order.
        if (!a->isEnabled())
            line += QLatin1String(" [disabled]");
        if (a->isCheckable())
            line += a->isChecked() ? QLatin1String(" [on]") : QLatin1String(" [off]");
        if (a->menu())
            line += QLatin1String(" >");
        *out << line;
        // Submenu entries follow right after their parent line, indented two more spaces.
        if (a->menu())
            outline(a->menu(), indent + QLatin1String("  "), out);
    }
    // Closes the menu again, as the user closing it would.
    emit menu->aboutToHide();
}

// Every menu of the window's menu bar, titles at the left.
QStringList outline(QMenuBar* bar)
{
    QStringList out;
    for (QAction* item : bar->actions()) {
        // Menu titles stand without indent; their entries start two spaces in.
        out << item->text();
        outline(item->menu(), QStringLiteral("  "), &out);
    }
    return out;
}

// The File, Edit and Tokens menus of a text window, shared by every text-window row because they
// do not depend on the options.
const QStringList kTextFile{
    "&File",
    "  &New|New| >",
    "    New &Tokens|New Tokens|Ctrl+N",
    "    New &Conditions|New Conditions|",
    "    New C&ells|New Cells|",
    "  Open...|Open...|Ctrl+O",
    "  &Import|Import| >",
    "    Pellamor &Ombrel...|Pellamor Ombrel...|",
    "    Pellamor &Ketta...|Pellamor Ketta...|",
    "  ----",
    "  Close|Close|Ctrl+W",
    "  Save|Save|Ctrl+S",
    "  Save &As...|Save As...|Ctrl+Shift+S",
    "  ----",
    "  Print...|Print...|Ctrl+P",
    "  ----",
    "  E&xit|Exit|",
    "&Edit",
    "  &Undo|Undo|Ctrl+Z",
    "  &Redo|Redo|Ctrl+Shift+Z",
    "  ----",
    "  &Cut|Cut|Ctrl+X",
    "  C&opy|Copy|Ctrl+C",
    "  &Paste|Paste|Ctrl+V",
    "  Select &All|Select All|Ctrl+A",
    "  ----",
    "  Pre&ferences|Preferences|",
    "&Tokens",
    "  Generate Factor Specifications...|Generate Factor Specifications...|",
    "  Show Factor Specifications|Show Factor Specifications|",
    "  Factor Specification Dialog...|Factor Specification Dialog...|",
    "  ----",
    "  Set Fill Character...|Set Fill Character...|",
    "  Check Tokens|Check Tokens|Ctrl+K",
    "  ----",
    "  No Recode|No Recode|",
    "  Recode Setup...|Recode Setup...|",
    "  Recode to New Token File...|Recode to New Token File...|",
    "  ----",
    "  Find and Replace...|Find and Replace...|Ctrl+F",
    "  Cross-referenced Find|Cross-referenced Find...|Ctrl+Alt+F",
    "  Find Next|Find Next|Ctrl+G",
};

// Only the two check items change: textCells(true, false) shows Centre Factors " [on]" and Show
// Model Fit " [off]". The headings "Variable Rule Analysis:" and "Options:" are disabled entries,
// not separators.
QStringList textCells(bool centre, bool fit)
{
    const auto state = [](bool on) { return on ? QStringLiteral(" [on]") : QStringLiteral(" [off]"); };
    return {
        "&Cells",
        "  Load Cells to Memory...|Load Cells to Memory...|Ctrl+L",
        "  Show Cells in Memory|Show Cells in Memory|",
        "  Show Application Values...|Show Application Values...|",
        "  Cross Tabulation...|Cross Tabulation...|Ctrl+T",
        "  ----",
        "  Variable Rule Analysis:|Variable Rule Analysis:| [disabled]",
        "  Binomial, Up and Down|Binomial, Up and Down|Ctrl+U",
        "  Binomial, One Level|Binomial, One Level|Ctrl+1",
        "  Multinomial, One Level|Multinomial, One Level|Ctrl+2",
        "  ----",
        "  Options:|Options:| [disabled]",
        "  Centre Factors|Centre Factors|" + state(centre),
        "  Show Model Fit|Show Model Fit|" + state(fit),
    };
}

// The Window menu lists every window in the order made, this one checked.
QStringList windowMenu(bool textWindowActive)
{
    // everyMenu creates the results document first and the picture second, and exactly one of the
    // two entries is checked: the window whose bar is being read.
    return {
        "&Window",
        QStringLiteral("  Untitled.res|Untitled.res|") + (textWindowActive ? " [on]" : " [off]"),
        QStringLiteral("  Cross Tabulation|Cross Tabulation|") + (textWindowActive ? " [off]" : " [on]"),
    };
}

// Ends the menu bar of both kinds of window.
const QStringList kHelp{
    "&Help",
    "  Pellamor &Help...|Pellamor Help|",
    "  ----",
    "  &About Pellamor|About Pellamor...|",
};

// What an entry of the Tokens or Cells menu ends in when nothing but the
// results document is open.
struct Outcome
{
    // The object name of the QAction, searched among the window's direct children.
    const char* action;
    const char* kind; // message, question, input, beep, dialog, report, document, flag, disabled
    const char* text; // the prompt's text, the dialog's class, the report's or
                      // document's mark, or the flag
};

// The order must be the order of the non-separator entries in the Tokens menu and then the Cells
// menu, headings included; nothingOpenCoversBothMenus enforces this.
const Outcome kNothingOpen[] = {
    {"mGenerateFactorSpecsAction", "question",
     "Generate factor specifications by scanning tokens?\n\n"
     "(These will replace the current factor specifications.)"},
    {"mShowFactorSpecsAction", "report", "GROUPS & FACTORS"},
    {"mShowFactorDialogAction", "beep", ""},
    {"mSetFillCharacterAction", "input", "Character:"},
    {"mCheckTokensAction", "message", "This command requires a token file."},
    {"mNoRecodeAction", "document", "; Identity recode:  All groups included as is."},
    {"mRecodeSetupAction", "message", "Invalid group #1:  There are less than two factors."},
    {"mRecodeToNewTokenFileAction", "message",
     "This command requires a condition file as well as a token file."},
    {"mFindAction", "dialog", "FindDlg"},
    {"mCrossRefFindAction", "dialog", "CrossRefFindDlg"},
    {"mFindNextAction", "beep", ""},
    {"mLoadCellsToMemoryAction", "message",
     "You must open a token and a condition file, OR a cell file."},
    {"mShowCellsInMemoryAction", "message",
     "There are currently no cells in memory. Cells may be loaded either directly from a cell "
     "file, OR by processing a token file with a condition file."},
    {"mShowApplicationValuesAction", "message", "No application values have been specified yet."},
    {"mCrossTabulationAction", "message", "There are no cells!"},
    {"mVariableRuleAnalysisAction", "disabled", ""},
    {"mBinomialUpAndDownAction", "message", "There are no cells!"},
    {"mBinomialOneLevelAction", "message", "There are no cells!"},
    {"mMultinomialAction", "message", "Multinomial case not yet implemented"},
    {"mOptionsAction", "disabled", ""},
    {"mCentreFactorsAction", "flag", "gCentreFactors"},
    {"mShowModelFitAction", "flag", "gShowModelFit"},
};

bool& flagNamed(const QString& name)
{
    // Any name other than "gCentreFactors" selects gShowModelFit; the table uses only these two
    // names.
    return name == QLatin1String("gCentreFactors") ? gCentreFactors : gShowModelFit;
}

} // namespace

class TestMenus : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        closeAllDocuments();
        scriptedPrompts().clear();
    }

    void cleanup()
    {
        // A leftover answer means a prompt the test expected never appeared.
        QVERIFY(scriptedPrompts().allAnswered());
        // Without a token document nothing else takes the search dialog away.
        delete gFindDlg;
        // Reset after deletion so the next row's check that gFindDlg is null sees no stale
        // pointer.
        gFindDlg = nullptr;
        closeAllDocuments();
    }

    // Each row chooses which window's bar to read, the two option values to set, and the full
    // outline expected.
    void everyMenu_data()
    {
        QTest::addColumn<bool>("pictureWindow");
        QTest::addColumn<bool>("centreFactors");
        QTest::addColumn<bool>("showModelFit");
        QTest::addColumn<QStringList>("menus");

        QTest::newRow("text window")
            << false << false << false
            << kTextFile + textCells(false, false) + windowMenu(true) + kHelp;
        // The rows set the options both together and one at a time, so each check item is shown in
        // both states.
        QTest::newRow("text window, options on")
            << false << true << true
            << kTextFile + textCells(true, true) + windowMenu(true) + kHelp;
        QTest::newRow("text window, one option on")
            << false << false << true
            << kTextFile + textCells(false, true) + windowMenu(true) + kHelp;
        // Preferences is made but offered in no menu of the picture window.
        QTest::newRow("picture window")
            << true << true << false
            << QStringList{
                   "&File",
                   "  Close|Close|Ctrl+W",
                   "  Save &As PNG...|Save As...|Ctrl+S",
                   "  ----",
                   "  Print...|Print...|Ctrl+P",
                   "  ----",
                   "  E&xit|Exit|",
                   "&Edit",
                   "  C&opy|Copy|Ctrl+C",
               } + windowMenu(false) + kHelp;
    }

    void everyMenu()
    {
        QFETCH(bool, pictureWindow);
        QFETCH(bool, centreFactors);
        QFETCH(bool, showModelFit);
        QFETCH(QStringList, menus);

        // The results document is made before the picture, which gives the Window menu order
        // expected by windowMenu.
        TextWin* text = newDocumentWithText(rslt)->textWin();
        PictDoc::newPicture(QStringLiteral("Cross Tabulation"), 40, 20, false);
        // The picture only has to exist as a second window with its own bar; its size plays no
        // part in the menus.
        pictDoc()->setPixmap(QPixmap(40, 20));
        // The options are set after both windows exist and before the menus are opened, so the
        // check states read in the outline come from these values.
        gCentreFactors = centreFactors;
        gShowModelFit = showModelFit;

        QMenuBar* bar = pictureWindow ? pictDoc()->pictWin()->mMenubar : text->mMenubar;
        // Confirms the member points at the bar object named "mMenubar".
        QCOMPARE(bar->objectName(), QStringLiteral("mMenubar"));
        const QStringList seen = outline(bar);
        // On a mismatch, the whole outline is printed so it can be compared with the table line by
        // line.
        if (seen != menus)
            qWarning().noquote() << "shown:\n" << seen.join(QLatin1Char('\n'));
        QCOMPARE(seen, menus);
        // Opening the menus leaves the options as they were.
        QCOMPARE(gCentreFactors, centreFactors);
        QCOMPARE(gShowModelFit, showModelFit);
    }

    void nothingOpenCoversBothMenus()
    {
        // Only the results document is open, as in kNothingOpen.
        TextWin* w = newSavedDocument(rslt)->textWin();
        QStringList entries;
        // Tokens first, then Cells, matching the table's order.
        for (QMenu* m : {w->mTokensMenu, w->mCellsMenu}) {
            for (const QAction* a : m->actions()) {
                if (!a->isSeparator())
                    entries << a->objectName();
            }
        }
        QStringList table;
        for (const Outcome& o : kNothingOpen)
            table << QLatin1String(o.action);
        // Adding, removing or moving a menu entry fails here until kNothingOpen is updated to
        // match.
        QCOMPARE(table, entries);
    }

    void entryWithNothingOpen_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        for (const Outcome& o : kNothingOpen)
            QTest::newRow(o.action) << o.action << o.kind << o.text;
    }

    void entryWithNothingOpen()
    {
        QFETCH(QString, action);
        QFETCH(QString, kind);
        QFETCH(QString, text);

        // The results document starts with known text, so the checks below can show that nothing
        // replaced it and that only a report added to it.
        TextWin* w = newSavedDocument(rslt, QStringLiteral("earlier report\n"))->textWin();
        QAction* entry = w->findChild<QAction*>(action, Qt::FindDirectChildrenOnly);
        QVERIFY(entry);
        ScriptedPrompts& sp = scriptedPrompts();
        // Answers are queued only for kinds that prompt: OK for a message, Cancel for a question
        // so that nothing is replaced, and a cancelled input. Every other kind queues nothing, so
        // any prompt it shows fails the test.
        if (kind == QLatin1String("message"))
            sp.answerButton(PromptButton::ok());
        else if (kind == QLatin1String("question"))
            sp.answerButton(PromptButton::cancel());
        else if (kind == QLatin1String("input"))
            sp.answerText(QString(), false);

        entry->trigger();

        // No prompt may be a placeholder with caption "Sorry" or a text ending " not
        // implemented."; "Multinomial case not yet implemented" passes because it does not end
        // that way.
        for (const PromptRecord& r : sp.records) {
            QVERIFY2(r.caption != QLatin1String("Sorry") && !r.text.endsWith(QLatin1String(" not implemented.")),
                     qPrintable(r.text));
        }
        // Read right after the first trigger, before a flag entry is triggered a second time.
        const QString results = resultsText();
        if (kind == QLatin1String("message") || kind == QLatin1String("question")
            || kind == QLatin1String("input")) {
            // Exactly one prompt is allowed. An input is recorded with kind "text", while messages
            // and questions both have kind "message", so a question is told apart only by its
            // icon.
            QCOMPARE(sp.records.size(), 1);
            const PromptRecord r = sp.records.first();
            QCOMPARE(r.text, text);
            QCOMPARE(r.kind, kind == QLatin1String("input") ? QStringLiteral("text") : QStringLiteral("message"));
            if (kind == QLatin1String("question"))
                QCOMPARE(r.icon, Prompts::Question);
            QCOMPARE(sp.beeps, 0);
        } else {
            // The other kinds must show no prompt; on failure, the text of the last prompt is
            // printed.
            QVERIFY2(sp.records.isEmpty(), qPrintable(sp.last().text));
        }
        if (kind == QLatin1String("beep"))
            QCOMPARE(sp.beeps, 1);
        // Only a dialog entry leaves the find dialog open and visible, and its class name must
        // equal the table text; this is why cleanup deletes gFindDlg.
        if (kind == QLatin1String("dialog")) {
            QVERIFY(gFindDlg);
            QCOMPARE(gFindDlg->metaObject()->className(), text);
            QVERIFY(gFindDlg->isVisible());
        } else {
            QVERIFY(!gFindDlg);
        }
        // Only a report adds to the results, and only a new recoding makes a document.
        QCOMPARE(results.startsWith(QLatin1String("earlier report\n")), true);
        // An empty text is skipped because every string contains it; otherwise a text such as
        // "GROUPS & FACTORS" must appear only for a report.
        QCOMPARE(!text.isEmpty() && results.contains(text), kind == QLatin1String("report"));
        // Only No Recode makes the condition document, and that document must hold the table's
        // identity-recode line.
        QCOMPARE(bool(gDoc[cond]), kind == QLatin1String("document"));
        if (gDoc[cond])
            QVERIFY(textDoc(cond)->text().contains(text));
        // No entry may create a token or cell document.
        QVERIFY(!gDoc[tokn] && !gDoc[sell]);

        // The first trigger must switch the flag on and check the entry, and a second trigger
        // switches it off again.
        if (kind == QLatin1String("flag")) {
            QVERIFY(flagNamed(text));
            QVERIFY(entry->isChecked());
            entry->trigger();
            QVERIFY(!flagNamed(text));
        } else {
            QVERIFY(!gCentreFactors && !gShowModelFit);
        }
        // Only the two headings, "disabled" in the table, are expected to be disabled.
        QCOMPARE(entry->isEnabled(), kind != QLatin1String("disabled"));
    }
};

PELLAMOR_TEST_MAIN(TestMenus)
#include "tst_menus.moc"
