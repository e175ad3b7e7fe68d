/*
 * Tests the binomial analysis, from merging cells to the written report and the menu actions that
 * start it. buildCells fills the global groups gGroups and cells gCells, and includeOnly marks
 * which groups a run uses. The tests then either call engine functions directly, such as
 * CombineCells, BinomialRun, BetterToAdd, BetterToCut, WriteStepResult, WriteModelFit and
 * WriteCellTable, or run BinomialAnalysis whole and compare the results text. The options
 * gCentreFactors and gShowModelFit are globals that several text windows' menus also set. init
 * fixes the clock and cleanup resets both clock sources, checks that every scripted answer was
 * used and closes all documents.
 */
#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "documents/progress.h"
#include "documents/textdoc.h"
#include "engine/binomial.h"
#include "engine/cells.h"
#include "framework/clock.h"
#include "windows/textwin.h"

#include <QAction>
#include <QMenu>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <cmath>

namespace {

// The state in memory for a binomial study: application values "a" and blank,
// groups in columns 2, 3, and on, the cells in the given order.
void buildCells(const QStringList& groups, const QList<CellRow>& cells)
{
    ::buildCells(QStringLiteral("a "), groups, cells);
}

// Three groups, abc, xy and pq; figures to compare with come from a standard
// binomial GLM with sum-to-zero contrasts on the same cells.
void buildReferenceCells()
{
    // Each row is a cell code, one factor per group, followed by its counts of tokens with and
    // without the application value: "axp" holds 21 and 2, the 23 tokens the report shows for axp.
    buildCells({QStringLiteral("abc"), QStringLiteral("xy"), QStringLiteral("pq")},
               {{"axp", 21, 2}, {"axq", 30, 11}, {"ayp", 12, 5}, {"ayq", 17, 13},
                {"bxp", 7, 5}, {"bxq", 32, 23}, {"byp", 17, 21}, {"byq", 2, 7},
                {"cxp", 15, 12}, {"cxq", 12, 21}, {"cyp", 11, 35}, {"cyq", 5, 16}});
}

// The results without the dated header line.
QString resultsAfterHeader()
{
    // The first line of the results is the dated header, so only what follows the first line end
    // is kept.
    const QString text = resultsText();
    return text.mid(text.indexOf(QLatin1Char('\n')) + 1);
}

// Sets every group's included flag from the list of group numbers; an empty list excludes every
// group.
void includeOnly(const QList<int>& numbers)
{
    for (Group* g = gGroups; g; g = g->next)
        g->included = numbers.contains(g->number);
}

// Holds the three values BinomialRun writes through its pointers: the run's log likelihood, the
// maximum possible log likelihood and the degrees of freedom.
struct RunOutputs
{
    double logLikelihood = 0;
    double maxLikelihood = 0;
    int df = 0;
};

// runNumber starts at 0, and the reports checked here name the single run "Run # 1". Callers pass
// as level the number of included groups.
RunOutputs runOnce(int level, bool stepping = true)
{
    int runNumber = 0;
    RunOutputs out;
    BinomialRun(&runNumber, stepping, &out.logLikelihood, &out.maxLikelihood, &out.df, level);
    return out;
}

// Walks gGroups to the group with the given number, which must exist, then finds the factor for
// the code character through FactorIndex and FactorByOrdinal.
Factor* factorOf(int group, QChar code)
{
    Group* g = gGroups;
    while (g->number != group)
        g = g->next;
    return FactorByOrdinal(FactorIndex(code, g), g);
}

struct Combined
{
    QString code;
    int apps;
    int others;
};

// Copies each cell's code and both counts in list order, so the result can still be compared after
// DeleteCells frees the list.
QList<Combined> combined(Cell* head)
{
    QList<Combined> list;
    for (Cell* c = head; c; c = c->next)
        list.append({c->code, c->counts[0], c->counts[1]});
    return list;
}

QStringList linesStartingWith(const QString& text, const QString& prefix)
{
    QStringList found;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix))
            found.append(line);
    }
    return found;
}

} // namespace

// Registers QList<CellRow> so it can serve as a QTest data column.
Q_DECLARE_METATYPE(QList<CellRow>)

class TestBinomial : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void levelZero_data();
    void levelZero();
    void combining_data();
    void combining();
    void referenceWeightsWithCentring();
    void referenceLikelihoods_data();
    void referenceLikelihoods();
    void weightingKeepsTheModel();
    void oneLevelReport();
    void upAndDownReport();
    void stepDownRemovesEveryGroup();
    void stepDecision_data();
    void stepDecision();
    void stepResultLists_data();
    void stepResultLists();
    void modelFit_data();
    void modelFit();
    void cellTableLayout_data();
    void cellTableLayout();
    void refusals_data();
    void refusals();
    void oneGroupHasNoFitLines();
    void divergingWeightsStayFinite();
    void strangeCodeCharacterCountsAsNotApplicable();
    void optionsAreTakenOnceAtTheStart();
    void cancelDuringTheFirstRun();
    void tensOfThousandsOfGroups();
    void largeAnalysis();

    void menuChecksBeforeAnalysis_data();
    void menuChecksBeforeAnalysis();
    void multinomialOnlyTells();
    void cellsMenuFollowsTheOptions();
};

void TestBinomial::init()
{
    scriptedPrompts().clear();
    // A fixed clock keeps the dated header of the results the same on every run.
    setDateTimeSource([] { return QDateTime(QDate(2026, 12, 13), QTime(21, 30)); });
}

void TestBinomial::cleanup()
{
    QVERIFY(scriptedPrompts().allAnswered());
    // Empty sources put both clocks back to their defaults.
    setDateTimeSource({});
    setMonotonicSource({});
    closeAllDocuments();
}

// With no group the run has one cell holding every token; its likelihood has
// a closed form, and the input converges at the second sweep unless it starts
// within 0.001 of 0.
void TestBinomial::levelZero_data()
{
    QTest::addColumn<int>("apps");
    QTest::addColumn<int>("others");
    QTest::addColumn<int>("sweeps");
    // For example, 212 of 383 tokens give an input of 0.554, while 150 of 300 give 0.500 and a log
    // likelihood of 300 ln 0.5, about -207.944.
    QTest::newRow("unbalanced") << 212 << 171 << 2;
    QTest::newRow("balanced") << 150 << 150 << 1;
}

void TestBinomial::levelZero()
{
    QFETCH(int, apps);
    QFETCH(int, others);
    QFETCH(int, sweeps);
    // The two cells add up to the row's counts, and with every group excluded the run merges them
    // into the single cell the closed form describes.
    buildCells({QStringLiteral("ab"), QStringLiteral("xy")},
               {{"ax", apps - 10, others - 20}, {"by", 10, 20}});
    includeOnly({});
    const RunOutputs out = runOnce(0);

    const double a = apps, t = apps + others;
    // The closed form is the log likelihood of one proportion, a/t, over all t tokens.
    const double closedForm = a * std::log(a / t) + (t - a) * std::log(1 - a / t);
    QVERIFY(std::fabs(out.logLikelihood - closedForm) < 1e-9);
    const QString text = resultsText();
    QVERIFY(text.contains(QStringLiteral("\nRun # 1, 1 cells:\n")));
    QVERIFY(text.contains(QStringLiteral("\nConvergence at Iteration %1\n").arg(sweeps)));
    QVERIFY(text.contains(QStringLiteral("Input %1\n").arg(a / t, 0, 'f', 3)));
    QVERIFY(!text.contains(QStringLiteral("Group #")));
}

void TestBinomial::combining_data()
{
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QList<CellRow>>("cells");
    QTest::addColumn<QList<int>>("included");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QList<int>>("apps");
    QTest::addColumn<QList<int>>("others");

    const QStringList twoGroups{QStringLiteral("ab"), QStringLiteral("bc")};
    const QList<CellRow> cells{{"ab", 1, 2}, {"ac", 3, 4}, {"bb", 5, 6}};
    // Cells that agree on every included group merge with their counts summed, and the merged cell
    // keeps the first cell's code; the list comes out in reverse of the input order. Here "ab" and
    // "ac" merge into "ab" with 4 and 6.
    QTest::newRow("group 2 left out") << twoGroups << cells << QList<int>{1}
                                      << QStringList{"bb", "ab"} << QList<int>{5, 4}
                                      << QList<int>{6, 6};
    QTest::newRow("every group") << twoGroups << cells << QList<int>{1, 2}
                                 << QStringList{"bb", "ac", "ab"} << QList<int>{5, 3, 1}
                                 << QList<int>{6, 4, 2};
    // With no group included every cell merges into one, coded "//".
    QTest::newRow("no group") << twoGroups << cells << QList<int>{} << QStringList{"//"}
                              << QList<int>{9} << QList<int>{12};
    // '/' is a value of its own: with group 2 alone, "a/" and "b/" merge into "a/" with 3 and 3,
    // while "ab" stays apart.
    QTest::newRow("not applicable") << twoGroups
                                    << QList<CellRow>{{"a/", 1, 1}, {"b/", 2, 2}, {"ab", 4, 4}}
                                    << QList<int>{2} << QStringList{"ab", "a/"}
                                    << QList<int>{4, 3} << QList<int>{4, 3};
}

void TestBinomial::combining()
{
    QFETCH(QStringList, groups);
    QFETCH(QList<CellRow>, cells);
    QFETCH(QList<int>, included);
    QFETCH(QStringList, codes);
    QFETCH(QList<int>, apps);
    QFETCH(QList<int>, others);
    buildCells(groups, cells);
    includeOnly(included);
    Cell* head = nullptr;
    // length starts at -1, so the check shows that CombineCells sets it.
    int length = -1;
    CombineCells(gGroups, gCells, &head, &length);
    const QList<Combined> list = combined(head);
    DeleteCells(head);
    QCOMPARE(length, codes.size());
    QCOMPARE(list.size(), codes.size());
    for (int i = 0; i < list.size(); ++i) {
        QCOMPARE(list[i].code, codes[i]);
        QCOMPARE(list[i].apps, apps[i]);
        QCOMPARE(list[i].others, others[i]);
    }
}

void TestBinomial::referenceWeightsWithCentring()
{
    buildReferenceCells();
    gCentreFactors = true;
    includeOnly({1, 2, 3});
    const RunOutputs out = runOnce(3);
    QVERIFY(std::fabs(out.logLikelihood - -216.4966) < 0.01);
    QVERIFY(std::fabs(2 * (out.maxLikelihood - out.logLikelihood) - 3.1877) < 0.01);
    // The degrees of freedom are the 12 cells less, for each group, its factors beyond the first:
    // 12 - 2 - 1 - 1 = 8. The line above compares the deviance 2(max - ll) with the reference's
    // 3.1877.
    QCOMPARE(out.df, 12 + (1 - 3) + (1 - 2) + (1 - 2));

    const QString text = resultsText();
    const QRegularExpressionMatch input = QRegularExpression(QStringLiteral("Input (\\S+)")).match(text);
    QVERIFY(input.hasMatch());
    QVERIFY(std::fabs(input.captured(1).toDouble() - 0.523) < 0.002);
    const struct { int group; char code; double weight; } expected[] = {
        {1, 'a', 0.717}, {1, 'b', 0.472}, {1, 'c', 0.306}, {2, 'x', 0.627},
        {2, 'y', 0.373}, {3, 'p', 0.571}, {3, 'q', 0.429}};
    for (const auto& e : expected) {
        // Factor weights are logits, and ProbabilityOfLogit turns them into the probabilities the
        // reference lists, each checked to within 0.002.
        const double weight = ProbabilityOfLogit(factorOf(e.group, QLatin1Char(e.code))->weight);
        QVERIFY2(std::fabs(weight - e.weight) < 0.002, qPrintable(QString::number(weight)));
    }
}

void TestBinomial::referenceLikelihoods_data()
{
    QTest::addColumn<QList<int>>("groups");
    QTest::addColumn<double>("logLikelihood");
    // Group 3 alone barely moves the likelihood, from -243.8457 to -243.8305; upAndDownReport
    // shows that step with a significance of 0.871.
    QTest::newRow("none") << QList<int>{} << -243.8457;
    QTest::newRow("group 1") << QList<int>{1} << -226.0349;
    QTest::newRow("group 2") << QList<int>{2} << -235.6997;
    QTest::newRow("group 3") << QList<int>{3} << -243.8305;
    QTest::newRow("all") << QList<int>{1, 2, 3} << -216.4966;
}

void TestBinomial::referenceLikelihoods()
{
    QFETCH(QList<int>, groups);
    QFETCH(double, logLikelihood);
    buildReferenceCells();
    ComputeGroupTotals();
    includeOnly(groups);
    const RunOutputs out = runOnce(groups.size());
    QVERIFY2(std::fabs(out.logLikelihood - logLikelihood) < 0.01,
             qPrintable(QString::number(out.logLikelihood, 'f', 4)));
}

// Weighting instead of centring moves weight into the input and back: the
// fitted model and its likelihood stay, and each group's token-weighted mean
// weight is 0.
void TestBinomial::weightingKeepsTheModel()
{
    buildReferenceCells();
    ComputeGroupTotals();
    includeOnly({1, 2, 3});
    const RunOutputs out = runOnce(3);
    QVERIFY(std::fabs(out.logLikelihood - -216.4966) < 0.01);
    // For each group, the factor weights weighted by each factor's token count must average to 0
    // over the group's tokenTotal.
    for (Group* g = gGroups; g; g = g->next) {
        double weighted = 0;
        for (Factor* f = g->firstFactor; f; f = f->next)
            weighted += (f->counts[0] + f->counts[1]) * f->weight;
        QVERIFY(std::fabs(weighted / g->tokenTotal) < 1e-3);
    }
}

void TestBinomial::oneLevelReport()
{
    // A cell document is opened because the report begins with its title as the cell file name.
    newDocument(sell, QString());
    buildReferenceCells();
    // false asks for the one-level analysis.
    BinomialAnalysis(false);
    // In the table the Error column is the cell's chi-square: axp, with 21 applications of 23
    // against 19.782 expected, gives (21 - 19.782)^2/19.782 + (2 - 3.218)^2/3.218 = 0.536. Cells
    // run in reverse of input order. App/Total for factor a is 80/111 = 0.72, and 3.1748 over 12
    // cells gives 0.2646 per cell.
    const QString expected = QStringLiteral("Name of cell file: ") + gDoc[sell]->title()
                             + QStringLiteral(
                                   "\n\n"
                                   "Averaging by weighting factors.\n"
                                   "One-level binomial analysis...\n"
                                   "\n"
                                   "Run # 1, 12 cells:\n"
                                   "Convergence at Iteration 7\n"
                                   "Input 0.519\n"
                                   "\n"
                                   "Group Factor Weight App/Total Input&Weight\n"
                                   "\n"
                                   "   1:    a    0.724    0.72       0.74\n"
                                   "         b    0.482    0.51       0.50\n"
                                   "         c    0.315    0.34       0.33\n"
                                   "\n"
                                   "   2:    x    0.616    0.61       0.63\n"
                                   "         y    0.363    0.40       0.38\n"
                                   "\n"
                                   "   3:    p    0.575    0.51       0.59\n"
                                   "         q    0.435    0.52       0.45\n"
                                   "\n"
                                   "  Cell  Total    App'ns      Expected      Error\n"
                                   "   cyq    21          5         3.755     0.502\n"
                                   "   cyp    46         11        12.715     0.320\n"
                                   "   cxq    33         12        12.558     0.040\n"
                                   "   cxp    27         15        14.004     0.147\n"
                                   "   byq     9          2         2.752     0.296\n"
                                   "   byp    38         17        16.562     0.021\n"
                                   "   bxq    55         32        30.473     0.172\n"
                                   "   bxp    12          7         8.226     0.581\n"
                                   "   ayq    30         17        16.622     0.019\n"
                                   "   ayp    17         12        11.653     0.033\n"
                                   "   axq    41         30        31.899     0.509\n"
                                   "   axp    23         21        19.782     0.536\n"
                                   "Total Chi-square = 3.1748\n"
                                   " Chi-square/cell = 0.2646\n"
                                   "Log likelihood = -216.497\n"
                                   "\n");
    QCOMPARE(resultsAfterHeader(), expected);
    // The first, dated line starts with a fixed title and the step count.
    QVERIFY(resultsText().startsWith(QChar(0x2022) + QStringLiteral(" BINOMIAL SEMBRIK, 1 step ")));
    // The run's cells stay for the picture window, in the table's order.
    QCOMPARE(combined(gLastRunCells).size(), 12);
    QCOMPARE(gLastRunCells->code, QStringLiteral("cyq"));
    QVERIFY(gDoc[pict]);
}

void TestBinomial::upAndDownReport()
{
    buildReferenceCells();
    gCentreFactors = true;
    gShowModelFit = true;
    // true asks for stepping up and then down.
    BinomialAnalysis(true);
    const QString text = resultsText();

    QVERIFY(text.startsWith(QChar(0x2022) + QStringLiteral(" BINOMIAL SEMBRIK ") + QChar(0x2022)));
    QVERIFY(text.contains(QStringLiteral("\nAveraging by centering factors.\n"
                                         "Threshold, step-up/down: 0.050001\n"
                                         "\nStepping up...\n"
                                         "\n---------- Level # 0 ----------\n"
                                         "\nRun # 1, 1 cells:\n")));
    QCOMPARE(linesStartingWith(text, QStringLiteral("Add ")),
             QStringList({"Add Group # 1 with factors abc", "Add Group # 2 with factors xy",
                          "Add Group # 3 with factors pq"}));
    QVERIFY(linesStartingWith(text, QStringLiteral("Cut ")).isEmpty());
    QVERIFY(!text.contains(QStringLiteral("No remaining groups significant")));
    // There are eleven runs in all. Stepping up takes level 0, three trials at level 1, two at
    // level 2 and one at level 3; stepping down takes the full run #8 and three cut trials at
    // level 2.
    QCOMPARE(text.count(QStringLiteral("Run #")), 11);
    // Fit lines follow the trials from level 2 on and the run with every group.
    QCOMPARE(text.count(QStringLiteral("Maximum possible likelihood = ")), 7);
    // Group 3 alone lifts the likelihood only from -243.846 to -243.831, with significance 0.871,
    // far above the 0.050001 threshold.
    QVERIFY(text.contains(QStringLiteral("Log likelihood = -243.831  Significance = 0.871\n")));
    QVERIFY(text.contains(QStringLiteral("\nBest stepping up run:  #7\n"
                                         "---------------------------------------------\n"
                                         "\nStepping down...\n"
                                         "\n---------- Level # 3 ----------\n"
                                         "\nRun # 8, 12 cells:\n")));
    QVERIFY(text.endsWith(QStringLiteral("\nAll remaining groups significant\n"
                                         "\nGroups eliminated while stepping down: None"
                                         "\nBest stepping  up  run: #7\n"
                                         "Best stepping down run: #8\n\n")));
    // The final model keeps every group.
    for (Group* g = gGroups; g; g = g->next)
        QVERIFY(g->included);
}

// Groups without effect: nothing is added, run #1 stays the best stepping-up
// run, and stepping down removes every group, the least significant first.
void TestBinomial::stepDownRemovesEveryGroup()
{
    buildCells({QStringLiteral("ab"), QStringLiteral("xy")},
               {{"ax", 20, 21}, {"ay", 19, 20}, {"bx", 21, 20}, {"by", 20, 22}});
    // Stepping up gives run #1 at level 0 and runs #2 and #3 trying each group. Stepping down
    // gives run #4 with both groups, runs #5 and #6 as the cut trials and run #7 at level 0.
    BinomialAnalysis(true);
    const QString text = resultsText();
    QVERIFY(text.contains(QStringLiteral("\nNo remaining groups significant\n"
                                         "\nGroups selected while stepping up: None"
                                         "\nBest stepping up run:  #1\n")));
    QVERIFY(text.contains(QStringLiteral("\nStepping down...\n"
                                         "\n---------- Level # 2 ----------\n"
                                         "\nRun # 4, 4 cells:\n")));
    // Removing group 1 changes least (0.935 against 0.816).
    QVERIFY(text.contains(QStringLiteral("Log likelihood = -112.927  Significance = 0.935\n")));
    QVERIFY(text.endsWith(QStringLiteral("\nCut Group # 1 with factors ab\n"
                                         "\n---------- Level # 0 ----------\n"
                                         "\nRun # 7, 1 cells:\n"
                                         "Convergence at Iteration 2\n"
                                         "Input 0.491\n"
                                         "Log likelihood = -112.955  Significance = 0.817\n"
                                         "\nCut Group # 2 with factors xy\n"
                                         "Groups eliminated while stepping down:  1  2\n"
                                         "\nBest stepping  up  run: #1\n"
                                         "Best stepping down run: #7\n\n")));
    for (Group* g = gGroups; g; g = g->next)
        QVERIFY(!g->included);
}

void TestBinomial::stepDecision_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<double>("significance");
    QTest::addColumn<double>("logLikelihood");
    QTest::addColumn<double>("bestSignificance");
    QTest::addColumn<double>("bestLogLikelihood");
    QTest::addColumn<bool>("better");

    // Adding needs a significance strictly below the threshold: 0.05 passes, 0.050001 does not. A
    // lower significance beats the best so far, an equal one keeps the earlier run, and only when
    // both are 0 does the higher likelihood decide.
    QTest::newRow("add: below the threshold") << true << 0.05 << -10.0 << kStepThreshold << 0.0 << true;
    QTest::newRow("add: at the threshold") << true << 0.050001 << -10.0 << kStepThreshold << 0.0 << false;
    QTest::newRow("add: lower significance") << true << 0.01 << -12.0 << 0.02 << -10.0 << true;
    QTest::newRow("add: tie keeps the earlier") << true << 0.02 << -5.0 << 0.02 << -10.0 << false;
    QTest::newRow("add: both 0, higher likelihood") << true << 0.0 << -5.0 << 0.0 << -10.0 << true;
    QTest::newRow("add: both 0, lower likelihood") << true << 0.0 << -15.0 << 0.0 << -10.0 << false;
    // Cutting mirrors this: the significance must be strictly above the threshold and a higher one
    // wins. Ties keep the earlier run, and only when both are 1 does the higher likelihood decide.
    QTest::newRow("cut: above the threshold") << false << 0.06 << -10.0 << kStepThreshold << 0.0 << true;
    QTest::newRow("cut: at the threshold") << false << 0.050001 << -10.0 << kStepThreshold << 0.0 << false;
    QTest::newRow("cut: tie keeps the earlier") << false << 0.5 << -5.0 << 0.5 << -10.0 << false;
    QTest::newRow("cut: both 1, higher likelihood") << false << 1.0 << -5.0 << 1.0 << -10.0 << true;
    QTest::newRow("cut: both 1, lower likelihood") << false << 1.0 << -15.0 << 1.0 << -10.0 << false;
}

void TestBinomial::stepDecision()
{
    QFETCH(bool, adding);
    QFETCH(double, significance);
    QFETCH(double, logLikelihood);
    QFETCH(double, bestSignificance);
    QFETCH(double, bestLogLikelihood);
    QFETCH(bool, better);
    const bool result = adding
                            ? BetterToAdd(significance, logLikelihood, bestSignificance, bestLogLikelihood)
                            : BetterToCut(significance, logLikelihood, bestSignificance, bestLogLikelihood);
    QCOMPARE(result, better);
}

void TestBinomial::stepResultLists_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<int>("level");
    QTest::addColumn<QList<int>>("chosen");
    QTest::addColumn<QString>("text");

    // chosen holds one group number per level, 0 where there is none. The list follows the order
    // of the steps, from index 1 up when adding and from the top index down when removing, so {0,
    // 2, 1, 0} reads "1 2" when removing.
    QTest::newRow("nothing added") << true << 1 << QList<int>{0, 0, 0, 0}
                                   << "\nNo remaining groups significant\n\n"
                                      "Groups selected while stepping up: None";
    QTest::newRow("two added") << true << 3 << QList<int>{0, 3, 1, 0}
                               << "\nNo remaining groups significant\n\n"
                                  "Groups selected while stepping up:  3  1";
    QTest::newRow("nothing removed") << false << 2 << QList<int>{0, 0, 0, 0}
                                     << "\nAll remaining groups significant\n\n"
                                        "Groups eliminated while stepping down: None";
    QTest::newRow("two removed") << false << 0 << QList<int>{0, 2, 1, 0}
                                 << "\nAll remaining groups significant\n\n"
                                    "Groups eliminated while stepping down:  1  2";
}

void TestBinomial::stepResultLists()
{
    QFETCH(bool, adding);
    QFETCH(int, level);
    QFETCH(QList<int>, chosen);
    QFETCH(QString, text);
    buildCells({QStringLiteral("ab"), QStringLiteral("xy"), QStringLiteral("pq")}, {{"axp", 1, 1}});
    double current = -5;
    // The current log likelihood passed in must come back unchanged.
    WriteStepResult(0, adding, level, chosen.data(), &current, -1);
    QCOMPARE(resultsText(), text);
    QCOMPARE(current, -5.0);
}

void TestBinomial::modelFit_data()
{
    QTest::addColumn<double>("maxLikelihood");
    QTest::addColumn<double>("logLikelihood");
    QTest::addColumn<int>("df");
    QTest::addColumn<QString>("text");

    // The statistic is twice the likelihood gap: 2 × (-10 - -11) = 2 on 3 degrees of freedom gives
    // p = 0.5777, accepted, while a gap of 10 gives 20 and p = 0.0002, rejected.
    QTest::newRow("accepted") << -10.0 << -11.0 << 3
                              << "Maximum possible likelihood = -10.000\n"
                                 "Fit:  X-square(3) = 2.000, accepted, p = 0.5777\n";
    QTest::newRow("rejected") << -10.0 << -20.0 << 3
                              << "Maximum possible likelihood = -10.000\n"
                                 "Fit:  X-square(3) = 20.000, rejected, p = 0.0002\n";
    // A likelihood above the maximum makes the change negative; a warning shows it, and it is
    // replaced by 0.
    QTest::newRow("better than saturated") << -10.0 << -9.5 << 2
                                           << "*** Warning, negative change in likelihood "
                                              "(-1.00000000) replaced by 0.0.\n"
                                              "Maximum possible likelihood = -10.000\n"
                                              "Fit:  X-square(2) = 0.000, accepted, p = 1.0000\n";
    // With no degrees of freedom the fit is accepted with p = 1, whatever the statistic.
    QTest::newRow("no degrees of freedom") << -10.0 << -15.0 << 0
                                           << "Maximum possible likelihood = -10.000\n"
                                              "Fit:  X-square(0) = 10.000, accepted, p = 1.0000\n";
}

void TestBinomial::modelFit()
{
    QFETCH(double, maxLikelihood);
    QFETCH(double, logLikelihood);
    QFETCH(int, df);
    QFETCH(QString, text);
    WriteModelFit(maxLikelihood, logLikelihood, df);
    QCOMPARE(resultsText(), text);
}

void TestBinomial::cellTableLayout_data()
{
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("3 groups") << QStringList{"ab", "ab", "ab"} << "abb"
                              << "  Cell  Total    App'ns      Expected      Error\n"
                                 "   abb  (No occurrences)\n"
                                 "   abb    10          3         5.000     1.600\n"
                                 "Total Chi-square = 1.6000\n"
                                 " Chi-square/cell = 0.8000\n";
    // Eight-character codes widen the Cell column by two spaces, and the codes fill it.
    QTest::newRow("8 groups") << QStringList(8, QStringLiteral("ab")) << "abbaabba"
                              << "  Cell    Total    App'ns      Expected      Error\n"
                                 "abbaabba  (No occurrences)\n"
                                 "abbaabba    10          3         5.000     1.600\n"
                                 "Total Chi-square = 1.6000\n"
                                 " Chi-square/cell = 0.8000\n";
}

void TestBinomial::cellTableLayout()
{
    QFETCH(QStringList, groups);
    QFETCH(QString, code);
    QFETCH(QString, text);
    buildCells(groups, {{code, 3, 7}});
    // Two hand-built cells share the code. The first has no tokens and prints "(No occurrences)".
    // The second holds 3 and 7, and its expected proportion of 0.5 gives 5.000 expected and an
    // error of (3-5)^2/5 + (7-5)^2/5 = 1.600.
    auto* empty = new Cell;
    empty->code = code;
    auto* full = new Cell;
    full->code = code;
    full->counts[0] = 3;
    full->counts[1] = 7;
    full->expected = 0.5;
    empty->next = full;
    // The old list is freed, and the hand-built one takes its place as gLastRunCells, as a run
    // would leave it.
    DeleteCells(gLastRunCells);
    gLastRunCells = empty;
    // The 2 passed here is the cell count the per-cell figure divides by: 1.6 / 2 = 0.8.
    WriteCellTable(empty, 2);
    QCOMPARE(resultsText(), text);
}

void TestBinomial::refusals_data()
{
    QTest::addColumn<QString>("appValues");
    QTest::addColumn<QList<CellRow>>("cells");
    QTest::addColumn<QString>("message");

    // Three application values are too many. Having no tokens with, or none without, the
    // application value is refused too, as is a negative count.
    QTest::newRow("three values") << "abc" << QList<CellRow>{{"a", 3, 4}}
                                  << "There are too many variants for the binomial case.";
    QTest::newRow("no applications") << "a " << QList<CellRow>{{"a", 0, 4}, {"b", 0, 2}}
                                     << "The binomial analysis needs tokens both with and without "
                                        "the application value.";
    QTest::newRow("only applications") << "a " << QList<CellRow>{{"a", 3, 0}, {"b", 2, 0}}
                                       << "The binomial analysis needs tokens both with and "
                                          "without the application value.";
    QTest::newRow("negative count") << "a " << QList<CellRow>{{"a", 3, 4}, {"b", 5, -1}}
                                    << "The cells hold a negative token count; the binomial "
                                       "analysis cannot use them.";
}

void TestBinomial::refusals()
{
    QFETCH(QString, appValues);
    QFETCH(QList<CellRow>, cells);
    QFETCH(QString, message);
    buildCells({QStringLiteral("ab")}, cells);
    // gAppValues and its count are set after buildCells, so the row's values are the ones the
    // analysis sees.
    gAppValues = appValues;
    gAppValueCount = appValues.size();
    ScriptedPrompts& sp = scriptedPrompts();
    sp.answerButton(PromptButton::ok());
    BinomialAnalysis(true);
    // Each refusal shows one message and creates no results document.
    QCOMPARE(sp.messages(), QStringList{message});
    QCOMPARE(sp.last().caption, QStringLiteral("Pellamor"));
    QVERIFY(!gDoc[rslt]);
}

void TestBinomial::oneGroupHasNoFitLines()
{
    // With one group each cell has its own proportion, so the log likelihood is 2 × (30 ln 0.75 +
    // 10 ln 0.25), about -44.987. No fit lines appear although gShowModelFit is on.
    buildCells({QStringLiteral("ab")}, {{"a", 30, 10}, {"b", 10, 30}});
    gShowModelFit = true;
    BinomialAnalysis(false);
    const QString text = resultsText();
    QVERIFY(!text.contains(QStringLiteral("Fit:")));
    QVERIFY(text.endsWith(QStringLiteral("Log likelihood = %1\n\n")
                              .arg(2 * (30 * std::log(0.75) + 10 * std::log(0.25)), 0, 'f', 3)));
}

// Cells that no finite weight fits (a factor with applications only, a factor
// without tokens) must still give a finite report.
void TestBinomial::divergingWeightsStayFinite()
{
    // Factor a holds applications only and factor c has no tokens at all, so both the one-level
    // and the stepping analysis stop at iteration 20 without converging.
    buildCells({QStringLiteral("abc"), QStringLiteral("xy")},
               {{"ax", 500, 0}, {"ay", 400, 0}, {"bx", 10, 30}, {"by", 3, 60}});
    gShowModelFit = true;
    BinomialAnalysis(false);
    BinomialAnalysis(true);
    const QString text = resultsText();
    QVERIFY(text.contains(QStringLiteral("No Convergence at Iteration 20\n")));
    QVERIFY(!text.contains(QStringLiteral("nan"), Qt::CaseInsensitive));
    QVERIFY(!text.contains(QStringLiteral("inf"), Qt::CaseInsensitive));
    // The factor without tokens shows a proportion of 0.
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("\n         c +\\d\\.\\d{3}    0\\.00 "))));
}

void TestBinomial::strangeCodeCharacterCountsAsNotApplicable()
{
    buildCells({QStringLiteral("ab"), QStringLiteral("xy")},
               {{"ax", 20, 10}, {"a/", 5, 5}, {"bx", 10, 20}, {"by", 8, 9}});
    // A code that a cell file could carry: z is no factor of group 2.
    gCells->next->code = QStringLiteral("az");
    BinomialAnalysis(false);
    const QString text = resultsText();
    QVERIFY(text.contains(QStringLiteral("Run # 1, 4 cells:")));
    QVERIFY(!text.contains(QStringLiteral("nan"), Qt::CaseInsensitive));
    includeOnly({2});
    Cell* head = nullptr;
    int length = 0;
    CombineCells(gGroups, gCells, &head, &length);
    QCOMPARE(length, 3);
    DeleteCells(head);
}

void TestBinomial::optionsAreTakenOnceAtTheStart()
{
    buildReferenceCells();
    // Toggling while the analysis runs (events run inside it) changes nothing.
    QTimer::singleShot(0, [] {
        gCentreFactors = true;
        gShowModelFit = true;
    });
    // Each read of the monotonic clock moves it 100 further on.
    setMonotonicSource([] {
        static qint64 now = 0;
        return now += 100;
    });
    BinomialAnalysis(true);
    const QString text = resultsText();
    QVERIFY(gCentreFactors);
    QVERIFY(text.contains(QStringLiteral("Averaging by weighting factors.")));
    QVERIFY(!text.contains(QStringLiteral("Fit:")));
}

void TestBinomial::cancelDuringTheFirstRun()
{
    buildReferenceCells();
    setMonotonicSource([] {
        static qint64 now = 0;
        return now += 100;
    });
    // The timer cancels the progress dialog as soon as events are processed, if the dialog exists
    // by then.
    QTimer::singleShot(0, [] {
        if (gProgressDialog)
            gProgressDialog->cancel();
    });
    BinomialAnalysis(true);
    // Noticed while combining, or just after: at most the run line follows.
    QString text = resultsAfterHeader();
    // A cancel noticed just after combining leaves the first run's line; it is removed so both
    // cases compare alike.
    text.remove(QRegularExpression(QStringLiteral("\nRun # 1, 1 cells:\n$")));
    QVERIFY(text.endsWith(QStringLiteral("Threshold, step-up/down: 0.050001\n"
                                         "\nStepping up...\n"
                                         "\n---------- Level # 0 ----------\n")));
    // No progress dialog remains after the cancel.
    QVERIFY(!gProgressDialog);
}

// A condition file may repeat a column: 46341 groups make the step total
// pass the int range. The dialog shows it scaled, and Cancel still stops it.
void TestBinomial::tensOfThousandsOfGroups()
{
    // (n(n + 1) + 2) / 2 for n = 46341 is 1073767312; twice that, 2147534624, is above the int
    // maximum 2147483647.
    const int n = 46341;
    buildCells(QStringLiteral("ab"), QStringList(n, QStringLiteral("xy")),
               {CellRow(QString(n, QLatin1Char('x')), 3, 1),
                CellRow(QString(n, QLatin1Char('y')), 1, 3)});
    int shownMaximum = -1;
    QTimer cancel;
    // The zero-interval timer fires on every event pass until the dialog has a maximum; it then
    // records the maximum and cancels.
    connect(&cancel, &QTimer::timeout, [&] {
        if (gProgressDialog && gProgressDialog->maximum() > 0) {
            shownMaximum = gProgressDialog->maximum();
            gProgressDialog->cancel();
        }
    });
    cancel.start(0);
    BinomialAnalysis(true);
    QCOMPARE(shownMaximum, int((qint64(n) * (n + 1) + 2) / 2));
    QVERIFY(!gProgressDialog);
    // The cancel stops the analysis before its closing summary.
    QVERIFY(!resultsText().contains(QStringLiteral("Best stepping up run")));
}

// Ten groups and thousands of cells: the analysis must stay far from the
// cost of comparing every cell with every other.
void TestBinomial::largeAnalysis()
{
    QStringList groups;
    // Group sizes cycle through 2, 3 and 4 factors.
    for (int g = 0; g < 10; ++g)
        groups << QStringLiteral("abcd").left(2 + g % 3);
    quint64 seed = 12345;
    // A linear congruential generator with a fixed seed builds the same cells on every run;
    // random(n) returns 0 to n - 1 from the high bits of the state.
    auto random = [&seed](int n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return int((seed >> 33) % quint64(n));
    };
    QSet<QString> seen;
    QList<CellRow> rows;
    while (rows.size() < 3000) {
        QString code;
        double logit = 0;
        for (int g = 0; g < 10; ++g) {
            const int k = random(groups[g].size());
            code += groups[g][k];
            // Factor k of group g moves the logit by (k - 1) × 0.015 × (10 - g), so factor index 3
            // of group 0 adds 0.3 and later groups weigh less.
            logit += (k - 1) * 0.015 * (10 - g);
        }
        // Codes are drawn until 3000 distinct ones exist, and a repeat is skipped.
        if (seen.contains(code))
            continue;
        seen.insert(code);
        // Each cell holds 1 to 20 tokens, each an application with probability 1/(1 + e^-logit).
        const int n = 1 + random(20);
        int a = 0;
        for (int i = 0; i < n; ++i)
            a += random(1000) < 1000 / (1 + std::exp(-logit));
        rows.append({code, a, n - a});
    }
    buildCells(groups, rows);
    QElapsedTimer timer;
    timer.start();
    BinomialAnalysis(true);
    const qint64 elapsed = timer.elapsed();
    const QString text = resultsText();
    // Every run must report its likelihood, and the report must end with its closing blank line;
    // the time is bounded at 20 s.
    QCOMPARE(text.count(QStringLiteral("Run #")), text.count(QStringLiteral("Log likelihood = ")));
    QVERIFY(text.endsWith(QStringLiteral("\n\n")));
    QVERIFY2(elapsed < 20000, qPrintable(QString::number(elapsed)));
}

void TestBinomial::menuChecksBeforeAnalysis_data()
{
    QTest::addColumn<bool>("cells");
    QTest::addColumn<bool>("knockout");
    QTest::addColumn<QString>("message");
    // Triggering the one-level action checks for cells and knock-outs first; each case shows one
    // message and creates no results document.
    QTest::newRow("no cells") << false << false << "There are no cells!";
    QTest::newRow("knock-outs") << true << true
                                << "The cells cannot be used for variable rule analysis because "
                                   "of knock-outs or singletons.";
}

void TestBinomial::menuChecksBeforeAnalysis()
{
    QFETCH(bool, cells);
    QFETCH(bool, knockout);
    QFETCH(QString, message);
    newDocument(tokn, QString());
    if (cells)
        buildReferenceCells();
    gKnockoutFound = knockout;
    ScriptedPrompts& sp = scriptedPrompts();
    sp.answerButton(PromptButton::ok());
    TextWin* win = textDoc(tokn)->textWin();
    win->mBinomialOneLevelAction->trigger();
    QCOMPARE(sp.messages(), QStringList{message});
    QVERIFY(!gDoc[rslt]);
}

void TestBinomial::multinomialOnlyTells()
{
    newDocument(tokn, QString());
    buildReferenceCells();
    ScriptedPrompts& sp = scriptedPrompts();
    sp.answerButton(PromptButton::ok());
    // The multinomial action only shows a message and creates no results document.
    textDoc(tokn)->textWin()->mMultinomialAction->trigger();
    QCOMPARE(sp.messages(), QStringList{QStringLiteral("Multinomial case not yet implemented")});
    QVERIFY(!gDoc[rslt]);
}

// The options are shared: a toggle in one window shows in another's Cells
// menu when that menu opens.
void TestBinomial::cellsMenuFollowsTheOptions()
{
    newDocument(tokn, QString());
    newDocument(cond, QString());
    TextWin* tokens = textDoc(tokn)->textWin();
    TextWin* conditions = textDoc(cond)->textWin();
    // The actions in the tokens window toggle the shared globals. The condition window's check
    // marks stay as they were until its Cells menu is about to show, then follow the globals;
    // toggling there turns only gShowModelFit off.
    tokens->mCentreFactorsAction->trigger();
    tokens->mShowModelFitAction->trigger();
    QVERIFY(gCentreFactors);
    QVERIFY(gShowModelFit);
    QVERIFY(!conditions->mCentreFactorsAction->isChecked());
    emit conditions->mCellsMenu->aboutToShow();
    QVERIFY(conditions->mCentreFactorsAction->isChecked());
    QVERIFY(conditions->mShowModelFitAction->isChecked());
    conditions->mShowModelFitAction->trigger();
    QVERIFY(!gShowModelFit);
    QVERIFY(gCentreFactors);
}

PELLAMOR_TEST_MAIN(TestBinomial)
#include "tst_binomial.moc"
