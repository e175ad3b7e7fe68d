/*
 * Tests the plain-text listing and reporting of groups and cells, and the freeing of long cell
 * lists. ListGroups and ListCells write into the results document, which resultsText reads back.
 * ReportCellsInMemory puts both lists under header lines, or shows a prompt when no cells are
 * loaded. The million-cell cases free a list on a thread with a small stack. cleanup checks that
 * every queued prompt was answered before resetting the clock and the documents.
 */
#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "documents/docwriter.h"
#include "engine/cells.h"
#include "framework/clock.h"

#include <QThread>

class TestCells : public QObject
{
    Q_OBJECT

private slots:
    void init() { scriptedPrompts().clear(); }
    void cleanup()
    {
        QVERIFY(scriptedPrompts().allAnswered());
        setDateTimeSource({});
        closeAllDocuments();
    }

    void listGroups()
    {
        gGroups = makeGroup(1, 2, QStringLiteral("abc"));
        gGroups->next = makeGroup(2, 0, QStringLiteral("xy"));
        gGroups->next->next = makeGroup(3, 12, QStringLiteral("z"));
        gGroups->next->next->next = makeGroup(10, 123, QStringLiteral("pq"));
        gGroupCount = 4;

        ListGroups();
        // Each line is the number, the column in parentheses padded to two places, then the factor
        // count and the factors. A wider column such as 123 is printed whole.
        QCOMPARE(resultsText(), QStringLiteral("1( 2)  3 factors:  abc\n"
                                               "2( 0)  2 factors:  xy\n"
                                               "3(12)  1 factors:  z\n"
                                               "10(123)  2 factors:  pq\n"));
    }

    void listCells_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<int>("groupCount");
        QTest::addColumn<QString>("line");

        // Each count takes three columns and is followed by two blanks before the code.
        QTest::newRow("two values") << "ab" << QList<int>{5, 12} << 2 << "  5 12  ab\n";
        QTest::newRow("zero counts") << "a/" << QList<int>{0, 0} << 2 << "  0  0  a/\n";
        // 1234 does not fit in three columns and is printed whole, which pushes the rest of the
        // line to the right.
        QTest::newRow("wide counts written whole") << "ab" << QList<int>{1234, 7} << 2 << "1234  7  ab\n";
        // Three counts are set, but only two are listed.
        QTest::newRow("three values list two") << "abc" << QList<int>{1, 2, 3} << 3 << "  1  2  abc\n";
        // The code is cut to gGroupCount characters: "abcd" becomes "ab".
        QTest::newRow("code cut to the groups") << "abcd" << QList<int>{1, 2} << 2 << "  1  2  ab\n";
    }
    void listCells()
    {
        QFETCH(QString, code);
        QFETCH(QList<int>, counts);
        QFETCH(int, groupCount);
        QFETCH(QString, line);

        auto* cell = new Cell;
        cell->code = code;
        for (int i = 0; i < counts.size(); ++i)
            cell->counts[i] = counts.at(i);
        gGroupCount = groupCount;
        ListCells(cell);
        // Freed before the comparison, so a failing QCOMPARE still releases the cell.
        DeleteCells(cell);
        QCOMPARE(resultsText(), line);
    }

    void listCellsInListOrder()
    {
        Cell* head = makeCell(QStringLiteral("ba"), {3, 1});
        head->next = makeCell(QStringLiteral("ab"), {2, 0});
        head->next->next = makeCell(QStringLiteral("a/"), {0, 9});
        gGroupCount = 2;
        ListCells(head);
        DeleteCells(head);
        // The cells come out in list order, not sorted by code.
        QCOMPARE(resultsText(), QStringLiteral("  3  1  ba\n  2  0  ab\n  0  9  a/\n"));
    }

    void reportInOnePiece()
    {
        setDateTimeSource([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7)); });
        gGroups = makeGroup(1, 2, QStringLiteral("ab"));
        gGroupCount = 1;
        gCells = makeCell(QStringLiteral("a"), {4, 6});
        gCellCount = 1;

        ReportCellsInMemory();
        // Each section is a header line followed by its lines, and each section ends with a blank
        // line.
        QCOMPARE(resultsText(), DocWriter::headerLine(QStringLiteral("GROUPS IN MEMORY:")) + "\n"
                                    + "1( 2)  2 factors:  ab\n\n"
                                    + DocWriter::headerLine(QStringLiteral("CELLS IN MEMORY:")) + "\n"
                                    + "  4  6  a\n\n");
    }

    void reportWithoutCells()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        sp.answerButton(QStringLiteral("OK"));
        ReportCellsInMemory();
        QCOMPARE(sp.messages(),
                 QStringList{QStringLiteral("There are currently no cells in memory. Cells may be loaded either "
                                            "directly from a cell file, OR by processing a token file with a "
                                            "condition file.")});
        // When there are no cells, only the message appears and no results document is created.
        QVERIFY(!gDoc[rslt]);
    }

    // A million cells must be freed with a small stack: the list may not be
    // released by recursion.
    void freeingAMillionCells_data()
    {
        QTest::addColumn<bool>("throughDeleteCells");
        QTest::newRow("delete the head") << false;
        QTest::newRow("DeleteCells") << true;
    }
    void freeingAMillionCells()
    {
        QFETCH(bool, throughDeleteCells);
        Cell* head = nullptr;
        // Prepending builds the list in constant time; only the length matters here.
        for (int i = 0; i < 1000000; ++i) {
            auto* c = new Cell;
            c->next = head;
            head = c;
        }
        QThread* thread = QThread::create([head, throughDeleteCells] {
            if (throughDeleteCells)
                DeleteCells(head);
            else
                delete head;
        });
        // 128 * 1024 = 131072 bytes, far too little for a million nested destructor frames.
        thread->setStackSize(128 * 1024);
        thread->start();
        // The thread gets 60 seconds to finish; a crash or a hang fails the test.
        QVERIFY(thread->wait(60000));
        delete thread;
    }

    void newCellsStartEmpty()
    {
        Cell cell;
        QVERIFY(cell.code.isEmpty());
        for (int n : cell.counts)
            QCOMPARE(n, 0);
        QVERIFY(!cell.next);
        // A new cell has no picture position until one is assigned.
        QCOMPARE(cell.dotX, kOffPicture);
        QCOMPARE(cell.dotY, kOffPicture);
    }
};

PELLAMOR_TEST_MAIN(TestCells)
#include "tst_cells.moc"
