#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "engine/binomial.h"
#include "engine/cells.h"
#include "engine/loadcells.h"

#include <QRegularExpression>

// The example study shipped with the program is the first thing a newcomer
// analyses: its analyses must converge, and stepping must show a selection.
class TestExample : public QObject
{
    Q_OBJECT

private:
    // The group numbers listed after a closing line of the stepwise report.
    static QList<int> listAfter(const QString& report, const QString& heading)
    {
        const int at = report.indexOf(heading);
        if (at < 0)
            return {{-1}};
        const QString rest = report.mid(at + heading.size()).section(QLatin1Char('\n'), 0, 0);
        QList<int> groups;
        for (const QString& number : rest.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            groups.append(number == QLatin1String("None") ? 0 : number.toInt());
        return groups;
    }

private slots:
    void initTestCase()
    {
        const QString examples = qEnvironmentVariable("PELLAMOR_SOURCE_DIR") + QStringLiteral("/examples/");
        QVERIFY(loadDocument(examples + QStringLiteral("tdeletion.tkn"), tokn));
        QVERIFY(loadDocument(examples + QStringLiteral("tdeletion.cnd"), cond));

        ScriptedPrompts& sp = scriptedPrompts();
        sp.answerButton(QStringLiteral("Yes"));  // create the cells from the open documents
        sp.answerButton(QStringLiteral("OK"));   // the tokens passed their check
        answerAppValues(QStringLiteral("d"));
        sp.answerButton(QStringLiteral("OK"));   // the cells were made
        LoadCells();
        QVERIFY(sp.allAnswered());
        QVERIFY2(sp.messages().last().startsWith(QLatin1String("Complete.")), qPrintable(sp.messages().join('\n')));
        QVERIFY(CellsReady());
        QVERIFY(!gKnockoutFound);
        QCOMPARE(gGroupCount, 4);
    }
    void cleanupTestCase() { closeAllDocuments(); }

    void analysesConverge_data()
    {
        QTest::addColumn<bool>("stepping");
        QTest::newRow("one level") << false;
        QTest::newRow("up and down") << true;
    }
    void analysesConverge()
    {
        QFETCH(bool, stepping);
        if (textDoc(rslt))
            textDoc(rslt)->setText(QString());
        BinomialAnalysis(stepping);
        const QString report = resultsText();
        QVERIFY(report.contains(QLatin1String("Convergence at Iteration")));
        QVERIFY2(!report.contains(QLatin1String("No Convergence")), qPrintable(report));
        QVERIFY2(!report.contains(QLatin1String("negative change in likelihood")), qPrintable(report));
        if (!stepping)
            return;

        // Some groups are kept and at least one is dropped, the same in both directions.
        const QList<int> selected = listAfter(report, QStringLiteral("Groups selected while stepping up:"));
        const QList<int> eliminated = listAfter(report, QStringLiteral("Groups eliminated while stepping down:"));
        QVERIFY2(!selected.isEmpty() && !selected.contains(0) && !selected.contains(-1), qPrintable(report));
        QVERIFY2(!eliminated.isEmpty() && !eliminated.contains(0) && !eliminated.contains(-1), qPrintable(report));
        QVERIFY(selected.size() < gGroupCount);
        for (int group : eliminated)
            QVERIFY(!selected.contains(group));
        QCOMPARE(selected.size() + eliminated.size(), gGroupCount);
    }
};

PELLAMOR_TEST_MAIN(TestExample)
#include "tst_example.moc"
