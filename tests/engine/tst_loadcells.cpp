/*
 * Checks the order of questions that loading cells asks and what each answer leaves in memory and
 * in the results document. Answers are queued in advance through the scripted prompts and are used
 * in order; each case then checks that every answer was taken and that the messages match. The
 * data-driven case combines open token and condition documents, an open cell document and cells
 * already in memory, and ends in one of four outcomes: created, loaded, kept or none. Other cases
 * trigger the cell window's menu actions, check the header of the loading report, and check that
 * an unreadable cell document leaves no cells or groups behind. cleanup closes all documents and
 * clears the prompts between cases.
 */
#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "documents/docwriter.h"
#include "documents/textdoc.h"
#include "engine/cells.h"
#include "engine/loadcells.h"
#include "windows/textwin.h"

#include <QAction>

namespace {

// A header-marked line: gHeaderChar, a space, then the text, as the cell file below writes its
// trailing lines and as the loading report echoes them.
QString trailer(const QString& text)
{
    return QString(gHeaderChar) + QLatin1Char(' ') + text;
}

QString cellFile()
{
    // A one-cell document: two application values "ab", one group at column 2 with factors x and
    // y, the counts 2 and 1, and the cell code x. Loaded, it gives gCellCount 1 and a token total
    // of 2 + 1 = 3. The three header-marked lines after it are copied into the loading report in
    // this order.
    return QStringLiteral("2ab\n 1\n   2xy\n   2   1\nx\n  -1\n") + trailer(QStringLiteral("today")) + QLatin1Char('\n')
        + trailer(QStringLiteral("Token file: t.tkn")) + QLatin1Char('\n')
        + trailer(QStringLiteral("Conditions: c.cnd")) + QLatin1Char('\n');
}

// Two cells of one group, as a load would leave them.
void putCellsInMemory()
{
    // Frees whatever an earlier step left before the globals are set by hand.
    ClearCells();
    gAppValues = QStringLiteral("ab");
    gAppValueCount = 2;
    gGroupCount = 1;
    gGroups = new Group;
    gGroups->number = 1;
    gGroups->column = 2;
    // The "/" code and the count of 7 differ from anything cellFile loads (code x, counts 2 and
    // 1), so the "kept" outcome can prove these cells survived.
    gCells = new Cell;
    gCells->code = QStringLiteral("/");
    gCells->counts[0] = 7;
    gCellCount = 1;
}

// An answer starting with "values:" feeds the application-values dialog with the rest of the
// string, e.g. "values:ab" gives "ab" (mid(7) skips the seven-character prefix); any other answer
// is a button label.
void queueAnswer(const QString& answer)
{
    ScriptedPrompts& sp = scriptedPrompts();
    if (!answer.startsWith(QLatin1String("values:"))) {
        sp.answerButton(answer);
        return;
    }
    answerAppValues(answer.mid(7));
}

// Exact prompt texts. The counts in kChecked and kCreated belong to the documents that
// openTokensAndConditions opens.
const QString kDiscard = QStringLiteral("There are cells and groups already in memory. Do you wish to discard them?");
const QString kCreate = QStringLiteral("Create cells from the data and conditions open on screen?");
const QString kNothingOpen = QStringLiteral("You must open a token and a condition file, OR a cell file.");
const QString kChecked = QStringLiteral("Checking of tokens completed.\n12 tokens in 13 lines.");
const QString kCreated = QStringLiteral("Complete.\n5 cells created.");
const QString kLoaded = QStringLiteral("Complete.\n1 cells loaded.");

// The title is inserted as passed; the ampersand row passes "R&&D.cel" so that it matches the
// title as shown in the question.
QString loadQuestion(const QString& title)
{
    return QStringLiteral("Load cells directly from the cell window \"%1\"?").arg(title);
}

} // namespace

class TestLoadCells : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        closeAllDocuments();
        scriptedPrompts().clear();
    }

    // tokens opens the token and condition documents; cellTitle names an open cell document (empty
    // for none); inMemory preloads cells; answers are queued in order; messages are the texts
    // expected, in order; outcome picks the checks at the end.
    void questions_data()
    {
        QTest::addColumn<bool>("tokens");
        QTest::addColumn<QString>("cellTitle");
        QTest::addColumn<bool>("inMemory");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("outcome");

        const QString cel = QStringLiteral("cells.cel");
        // With nothing open, only the error notice appears and no question is asked.
        QTest::newRow("nothing open") << false << QString() << false << QStringList{QStringLiteral("OK")}
                                      << QStringList{kNothingOpen} << QStringLiteral("none");
        QTest::newRow("only a cell document")
            << false << cel << false << QStringList{QStringLiteral("Yes"), QStringLiteral("OK")}
            << QStringList{loadQuestion(cel), kLoaded} << QStringLiteral("loaded");
        QTest::newRow("load declined") << false << cel << false << QStringList{QStringLiteral("No")}
                                       << QStringList{loadQuestion(cel)} << QStringLiteral("none");
        // A document titled "R&D.cel" must appear in the question with its ampersand doubled.
        QTest::newRow("ampersand doubled")
            << false << QStringLiteral("R&D.cel") << false << QStringList{QStringLiteral("No")}
            << QStringList{loadQuestion(QStringLiteral("R&&D.cel"))} << QStringLiteral("none");
        QTest::newRow("create declined, no cell document")
            << true << QString() << false << QStringList{QStringLiteral("No")} << QStringList{kCreate}
            << QStringLiteral("none");
        // The create question comes first; declining it falls back to offering the open cell
        // document.
        QTest::newRow("create declined, then load")
            << true << cel << false
            << QStringList{QStringLiteral("No"), QStringLiteral("Yes"), QStringLiteral("OK")}
            << QStringList{kCreate, loadQuestion(cel), kLoaded} << QStringLiteral("loaded");
        // Yes to create, OK to the checking notice, "ab" to the application-values dialog, OK to
        // the completion notice.
        QTest::newRow("create")
            << true << QString() << false
            << QStringList{QStringLiteral("Yes"), QStringLiteral("OK"), QStringLiteral("values:ab"), QStringLiteral("OK")}
            << QStringList{kCreate, kChecked, kCreated} << QStringLiteral("created");
        // Accepting creation skips the load question, and the new cells replace the cell
        // document's text.
        QTest::newRow("create replaces the cell document")
            << true << cel << false
            << QStringList{QStringLiteral("Yes"), QStringLiteral("OK"), QStringLiteral("values:ab"), QStringLiteral("OK")}
            << QStringList{kCreate, kChecked, kCreated} << QStringLiteral("created");
        // With cells in memory, the discard question comes before anything else, and No ends the
        // load at once, even with tokens and a cell document open.
        QTest::newRow("cells kept") << true << cel << true << QStringList{QStringLiteral("No")}
                                    << QStringList{kDiscard} << QStringLiteral("kept");
        QTest::newRow("cells discarded, then created")
            << true << QString() << true
            << QStringList{QStringLiteral("Yes"), QStringLiteral("Yes"), QStringLiteral("OK"),
                           QStringLiteral("values:ab"), QStringLiteral("OK")}
            << QStringList{kDiscard, kCreate, kChecked, kCreated} << QStringLiteral("created");
    }

    void questions()
    {
        QFETCH(bool, tokens);
        QFETCH(QString, cellTitle);
        QFETCH(bool, inMemory);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, messages);
        QFETCH(QString, outcome);

        if (tokens)
            openTokensAndConditions();
        if (!cellTitle.isEmpty())
            newSavedDocument(sell, cellFile(), cellTitle);
        if (inMemory)
            putCellsInMemory();
        for (const QString& answer : answers)
            queueAnswer(answer);

        LoadCells();
        // Runs the deleteLater calls made during the load before the checks look at the documents.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ScriptedPrompts& sp = scriptedPrompts();
        QVERIFY(sp.allAnswered());
        QCOMPARE(sp.messages(), messages);
        // Only the three questions are checked for icon, caption and buttons; notices such as
        // kLoaded are skipped.
        for (const PromptRecord& r : sp.records) {
            const bool asks = r.text == kDiscard || r.text == kCreate || r.text.startsWith(QLatin1String("Load cells"));
            if (!asks)
                continue;
            // Discarding warns, creating asks a question, and loading from the window is
            // informational.
            QCOMPARE(r.icon, r.text == kDiscard ? Prompts::Warning
                             : r.text == kCreate ? Prompts::Question : Prompts::Information);
            QCOMPARE(r.caption, QStringLiteral("Pellamor"));
            QCOMPARE(r.buttons, (QStringList{PromptButton::yes(), PromptButton::no()}));
        }

        const QString results = resultsText();
        if (outcome == QLatin1String("created")) {
            QCOMPARE(gCellCount, 5);
            QVERIFY(results.contains(QLatin1String(" CELL CREATION ")));
            // The created cell text replaces cellFile's: two values "ab", then a group count of 3
            // instead of 1.
            QVERIFY(textDoc(sell)->text().startsWith(QLatin1String("2ab\n 3\n")));
        } else if (outcome == QLatin1String("loaded")) {
            QCOMPARE(gCellCount, 1);
            // The single cell from cellFile, not one left from another case.
            QCOMPARE(gCells->code, QStringLiteral("x"));
            QVERIFY(results.contains(QLatin1String(" CELL LOADING ")));
        } else if (outcome == QLatin1String("kept")) {
            QCOMPARE(gCellCount, 1);
            // 7 is putCellsInMemory's count, so the earlier cells were not replaced.
            QCOMPARE(gCells->counts[0], 7);
            QVERIFY(results.isEmpty());
        } else {
            QVERIFY(!gCells);
            QVERIFY(results.isEmpty());
        }
    }

    // A notice when no cells are loaded, a load from the window's menu, then a listing once cells
    // are present.
    void menuEntries()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        newSavedDocument(sell, cellFile(), QStringLiteral("cells.cel"));
        TextWin* window = textDoc(sell)->textWin();

        queueAnswer(QStringLiteral("OK"));
        window->mShowCellsInMemoryAction->trigger();
        QCOMPARE(sp.last().text, QStringLiteral("There are currently no cells in memory. Cells may be loaded "
                                                "either directly from a cell file, OR by processing a token "
                                                "file with a condition file."));

        queueAnswer(QStringLiteral("Yes"));
        queueAnswer(QStringLiteral("OK"));
        window->mLoadCellsToMemoryAction->trigger();
        QCOMPARE(sp.last().text, kLoaded);
        QCOMPARE(gCellCount, 1);

        // No answer is queued here: with cells in memory the show action writes a listing to the
        // results instead of raising a prompt.
        window->mShowCellsInMemoryAction->trigger();
        QVERIFY(resultsText().contains(QStringLiteral("CELLS IN MEMORY:")));
        QVERIFY(sp.allAnswered());
    }

    void loadingReport()
    {
        newSavedDocument(sell, cellFile(), QStringLiteral("cells.cel"));
        queueAnswer(QStringLiteral("Yes"));
        queueAnswer(QStringLiteral("OK"));
        LoadCellsFromDocument();

        const QStringList lines = resultsText().split(QLatin1Char('\n'));
        // The first line starts with the marked "CELL LOADING " title and continues with further
        // header characters.
        QVERIFY(lines.at(0).startsWith(trailer(QStringLiteral("CELL LOADING ")) + gHeaderChar));
        QCOMPARE(lines.at(1), QString(gHeaderChar) + QStringLiteral("  Cell file: cells.cel"));
        QCOMPARE(lines.at(2), trailer(QStringLiteral("today")));
        QCOMPARE(lines.at(3), trailer(QStringLiteral("Token file: t.tkn")));
        QCOMPARE(lines.at(4), trailer(QStringLiteral("Conditions: c.cnd")));
        // The three header lines of cellFile come back in order, followed by the cell count.
        QCOMPARE(lines.at(5), QStringLiteral("       Number of cells:  1"));
        QVERIFY(gKnockoutFound);
        // 3 is the sum of the single cell's counts, 2 + 1.
        QCOMPARE(gTokenTotal, 3);
    }

    void failedLoadClearsCells()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        // Token text rather than a cell list, so parsing the cell document fails.
        newSavedDocument(sell, QStringLiteral("(axpm\n(bxpm\n"), QStringLiteral("cells.cel"));
        queueAnswer(QStringLiteral("Yes"));
        queueAnswer(QStringLiteral("OK"));
        LoadCellsFromDocument();

        QCOMPARE(sp.messages().last(), QStringLiteral("Error in cell list in window."));
        QVERIFY(!gCells);
        QVERIFY(!gGroups);
        const QStringList lines = resultsText().split(QLatin1Char('\n'));
        // Only the title and the file line get written; the final newline leaves an empty third
        // element after split.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(0).startsWith(trailer(QStringLiteral("CELL LOADING "))));
        QCOMPARE(lines.at(1), QString(gHeaderChar) + QStringLiteral("  Cell file: cells.cel"));
        QCOMPARE(lines.at(2), QString());
    }
};

PELLAMOR_TEST_MAIN(TestLoadCells)
#include "tst_loadcells.moc"
