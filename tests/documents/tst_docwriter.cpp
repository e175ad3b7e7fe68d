/*
 * Tests DocWriter, which collects text for one document kind and appends it to that document when
 * the last writer on it ends. It also tests header lines, the case-insensitive comparison and the
 * message helper. Every test starts and ends with all documents closed and no queued prompts;
 * cleanup also restores the default date-time source. The writer tests cover nesting, writers on
 * other kinds, creating a missing results document, and documents that are closed or replaced
 * while a writer is alive.
 */
#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "documents/docwriter.h"
#include "documents/textdoc.h"
#include "framework/clock.h"
#include "framework/velkwin.h"

#include <QPointer>

namespace {

// The bullet frames the title and date and pads header lines.
const QChar kBullet(0x2022);

// The results document's text, or a marker no test expects when there is no
// results document, so that an empty text means an empty document.
QString resultsTextOrMarker()
{
    return textDoc(rslt) ? textDoc(rslt)->text() : QStringLiteral("<no results document>");
}

} // namespace

class TestDocWriter : public QObject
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
        QVERIFY(scriptedPrompts().allAnswered());
        setDateTimeSource({});
        closeAllDocuments();
    }

    // Nested writers on one document share one buffer, and nothing appears until the outer writer
    // ends. The text is then appended to whatever the document holds at that moment, giving
    // "edited\nab\nc\n". writerCount is 2 inside the inner block and 0 at the end.
    void nestedWritersAppendInOnePiece()
    {
        newDocument(rslt, QString());
        textDoc(rslt)->setText(QStringLiteral("earlier\n"));
        {
            DocWriter outer(rslt);
            outer.write(QStringLiteral("a"));
            {
                DocWriter inner(rslt);
                inner.writeLine(QStringLiteral("b"));
                QCOMPARE(textDoc(rslt)->writerCount, 2);
            }
            QCOMPARE(resultsTextOrMarker(), QStringLiteral("earlier\n"));
            // The user edits the window meanwhile: the report still lands at the end.
            textDoc(rslt)->setText(QStringLiteral("edited\n"));
            outer.writeLine(QStringLiteral("c"));
            QCOMPARE(resultsTextOrMarker(), QStringLiteral("edited\n"));
        }
        QCOMPARE(resultsTextOrMarker(), QStringLiteral("edited\nab\nc\n"));
        QCOMPARE(textDoc(rslt)->writerCount, 0);
        QVERIFY(textDoc(rslt)->outputBuffer.isEmpty());
        QVERIFY(textDoc(rslt)->isModified());
    }

    // A writer on another kind flushes when it ends, even while the results writer is still open.
    void writerOfAnotherKindKeepsItsOwnBuffer()
    {
        newDocument(rslt, QString());
        newDocument(cond, QString());
        {
            DocWriter report(rslt);
            report.write(QStringLiteral("report"));
            {
                DocWriter conditions(cond);
                conditions.write(QStringLiteral("(conditions)"));
            }
            QCOMPARE(textDoc(cond)->text(), QStringLiteral("(conditions)"));
            QCOMPARE(resultsTextOrMarker(), QString());
        }
        QCOMPARE(resultsTextOrMarker(), QStringLiteral("report"));
    }

    // A writer on a missing results document creates and shows "Untitled.res", but its output is
    // still held until the writer ends.
    void writerCreatesMissingResults()
    {
        {
            DocWriter w(rslt);
            QVERIFY(gDoc[rslt]);
            QCOMPARE(gDoc[rslt]->title(), QStringLiteral("Untitled.res"));
            QVERIFY(gDoc[rslt]->window->isVisible());
            w.writeLine(QStringLiteral("line"));
            QCOMPARE(resultsTextOrMarker(), QString());
        }
        QCOMPARE(resultsTextOrMarker(), QStringLiteral("line\n"));
    }

    void headerLine_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("short title") << QStringLiteral("CELL CREATION");
        QTest::newRow("placeholders in the title") << QStringLiteral("rates %1 & %2");
        // A 100-character title leaves no room for padding, so the line is only its start.
        QTest::newRow("no room for bullets") << QString(100, QLatin1Char('T'));
        QTest::newRow("empty title") << QString();
    }

    void headerLine()
    {
        QFETCH(QString, title);
        // The clock is fixed so the date text is known. The comparison with the current time shows
        // that the header uses the injected source.
        const QDateTime when(QDate(2026, 12, 13), QTime(21, 30));
        setDateTimeSource([when] { return when; });
        const QString date = shortDateTimeText(when);
        QVERIFY(!date.isEmpty());
        QVERIFY(date != shortDateTimeText(QDateTime::currentDateTime()));

        {
            DocWriter w(rslt);
            w.writeHeader(title);
        }
        const QString written = resultsTextOrMarker();
        QVERIFY(written.endsWith(QLatin1Char('\n')));
        const QString line = written.chopped(1);
        QVERIFY(!line.contains(QLatin1Char('\n')));

        // The expected start is bullet, title, bullet and date, each separated by one space.
        // Bullets then pad the line to 80 characters; for example, a 40-character start gets 40
        // bullets.
        const QString start = QString(kBullet) + QLatin1Char(' ') + title + QLatin1Char(' ') + kBullet
                              + QLatin1Char(' ') + date + QLatin1Char(' ');
        QVERIFY2(line.startsWith(start), qPrintable(line));
        QCOMPARE(line.size(), qMax(80, start.size()));
        QCOMPARE(line.mid(start.size()), QString(line.size() - start.size(), kBullet));
    }

    void replacedResultsKeepTheirCount_data()
    {
        QTest::addColumn<bool>("oldDeletedFirst");
        QTest::newRow("old window still pending deletion") << false;
        QTest::newRow("old window already deleted") << true;
    }

    // A writer that outlives its document drops the text buffered for the closed one. This holds
    // whether the old document is still pending deletion or already deleted.
    void replacedResultsKeepTheirCount()
    {
        QFETCH(bool, oldDeletedFirst);
        newDocument(rslt, QString());
        QPointer<TextDoc> old = textDoc(rslt);
        TextDoc* replacement = nullptr;
        {
            DocWriter report(rslt);
            report.write(QStringLiteral("before "));
            QVERIFY(closeDocument(rslt));
            newDocument(rslt, QString());
            replacement = textDoc(rslt);
            QVERIFY(replacement != old);
            if (oldDeletedFirst) {
                flushDeletes();
                QVERIFY(!old);
            }
            // Later writes follow the current document.
            report.write(QStringLiteral("after"));
            QCOMPARE(replacement->text(), QStringLiteral("after"));
        }
        // After the writer ends, the replacement counts no writers, so a new writer buffers
        // normally.
        QCOMPARE(replacement->writerCount, 0);
        QVERIFY(!replacement->text().contains(QStringLiteral("before")));

        // Buffering on the replacement still works.
        {
            DocWriter again(rslt);
            again.write(QStringLiteral(" more"));
            QCOMPARE(replacement->text(), QStringLiteral("after"));
        }
        QCOMPARE(replacement->text(), QStringLiteral("after more"));
        QCOMPARE(replacement->writerCount, 0);
    }

    // Writes made after the document is closed and deleted are dropped and do not recreate it. A
    // later writer starts a new document.
    void writesAfterCloseAreDropped()
    {
        {
            DocWriter w(rslt);
            w.write(QStringLiteral("kept?"));
            QVERIFY(closeDocument(rslt));
            flushDeletes();
            w.writeLine(QStringLiteral("lost"));
            w.writeHeader(QStringLiteral("LOST"));
            QCOMPARE(gDoc[rslt], nullptr);
        }
        QCOMPARE(gDoc[rslt], nullptr);
        {
            DocWriter w(rslt);
            w.write(QStringLiteral("fresh"));
        }
        QCOMPARE(resultsTextOrMarker(), QStringLiteral("fresh"));
    }

    void differIgnoreCase_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("differ");
        QTest::newRow("nil NIL") << "nil" << "NIL" << false;
        QTest::newRow("mixed cases") << "Nil" << "nIL" << false;
        QTest::newRow("trailing blank") << "NIL" << "NIL " << true;
        QTest::newRow("other letter") << "NIL" << "NIX" << true;
        QTest::newRow("both empty") << "" << "" << false;
        // Accented capitals and their lower-case forms compare equal.
        QTest::newRow("accented letters") << QStringLiteral("\u00C9T\u00C9") << QStringLiteral("\u00E9t\u00E9")
                                          << false;
    }

    void differIgnoreCase()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, differ);
        QCOMPARE(::differIgnoreCase(a, b), differ);
        // Both argument orders are checked, so the result must be symmetric.
        QCOMPARE(::differIgnoreCase(b, a), differ);
    }

    // showMessage raises one information box with only an OK button, and its text passes through
    // unchanged, markup included.
    void showMessageBox()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        sp.answerButton(QStringLiteral("OK"));
        showMessage(QStringLiteral("No <b>cells</b> in memory."));
        QCOMPARE(sp.records.size(), 1);
        const PromptRecord box = sp.last();
        QCOMPARE(box.kind, QStringLiteral("message"));
        QCOMPARE(box.icon, Prompts::Information);
        QCOMPARE(box.caption, QStringLiteral("Pellamor"));
        QCOMPARE(box.text, QStringLiteral("No <b>cells</b> in memory."));
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
    }
};

PELLAMOR_TEST_MAIN(TestDocWriter)
#include "tst_docwriter.moc"
