/*
 * Fits a binomial logistic model to the token cells, either once with every group or stepwise.
 * Each run combines the cells that agree at the included groups, then sweeps those groups with
 * damped Newton steps on their factor weights, recentring each group and moving its average into
 * the input logit, until the weights and the input settle or a sweep limit is hit. A run writes
 * its weights and log likelihood to the results document, and where asked the saturated-model fit
 * and a chi-square cell table. The stepwise analysis first adds groups to an empty model, then
 * cuts them from the full one, each level keeping the change whose chi-square significance best
 * passes kStepThreshold. Runs share global state (gGroups, gCells, factor weights and inclusion
 * flags), so they follow one another, and they read the options through a snapshot taken when the
 * analysis starts.
 */
#include "engine/binomial.h"

#include "documents/docwriter.h"
#include "documents/progress.h"
#include "engine/cells.h"
#include "engine/chisquare.h"
#include "engine/scattergram.h"
#include "framework/textutil.h"

#include <QCoreApplication>
#include <QHash>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The options as they stood when the analysis started: toggling them while it
// runs must not change its course half-way.
int sAnalysisDepth = 0;
// Copies taken by the outermost snapshot; read only while sAnalysisDepth is above zero.
bool sCentreFactors = false;
bool sShowModelFit = false;

// While an analysis runs, the value copied at its start; otherwise the live option.
bool CentreFactors()
{
    return sAnalysisDepth > 0 ? sCentreFactors : gCentreFactors;
}

bool ShowModelFit()
{
    return sAnalysisDepth > 0 ? sShowModelFit : gShowModelFit;
}

class OptionsSnapshot
{
public:
    OptionsSnapshot()
    {
        // Only the outermost snapshot copies the options, so a nested one keeps the values of the
        // analysis it sits in; the destructor undoes the count, so the copies apply for exactly
        // the outer snapshot's lifetime.
        if (sAnalysisDepth++ == 0) {
            sCentreFactors = gCentreFactors;
            sShowModelFit = gShowModelFit;
        }
    }
    ~OptionsSnapshot() { --sAnalysisDepth; }
    OptionsSnapshot(const OptionsSnapshot&) = delete;
    OptionsSnapshot& operator=(const OptionsSnapshot&) = delete;
};

// All messages of this file translate under the one context "BinomialAnalysis".
QString tr(const char* text)
{
    return QCoreApplication::translate("BinomialAnalysis", text);
}

// Asking Progress lets pending events run (rationed by time) and tells
// whether Cancel was pressed.
bool Cancelled()
{
    return Progress::wasCancelled();
}

// Passes over the combined cells ask only every so many cells: a clock read
// per cell would cost as much as the arithmetic.
const int kCellsPerPoll = 4096;

bool CancelledAt(int index)
{
    // True only at the last index of each block (4095, 8191 and so on), and then only if Cancel
    // was pressed; indices 0 to 4094 never poll.
    return index % kCellsPerPoll == kCellsPerPoll - 1 && Cancelled();
}

QString Fixed(double value, int decimals, int width = 0)
{
    // A positive width right-aligns the number, as the table columns need; 0 leaves it unpadded.
    return QStringLiteral("%1").arg(value, width, 'f', decimals);
}

QString Number(int value, int width = 0)
{
    return QStringLiteral("%1").arg(value, width);
}

void Write(const QString& text)
{
    DocWriter(rslt).write(text);
}

double Square(double x)
{
    return x * x;
}

// ln p and ln (1 - p) of a cell, falling back on its logit where p has been
// rounded to 0 or 1, so that a log likelihood is never infinite.
double LogOfExpected(double p, double logit)
{
    if (p > 0)
        return std::log(p);
    // ln(e^l / (1 + e^l)), the same value computed from the logit, which stays finite where p
    // itself came out 0.
    return logit - std::log1p(std::exp(logit));
}

double LogOfComplement(double p, double logit)
{
    const double q = 1.0 - p;
    if (q > 0)
        return std::log(q);
    // ln(1 / (1 + e^l)), finite where p rounded to exactly 1.
    return -logit - std::log1p(std::exp(-logit));
}

double OddsToProbability(double odds)
{
    // Infinite odds, from e^w overflowing, are a certain outcome; the division would give NaN.
    return std::isinf(odds) ? 1.0 : odds / (odds + 1.0);
}

// A group's factors in list order, with the position of each code character.
struct GroupFactors
{
    explicit GroupFactors(Group* g)
        : group(g)
    {
        // Codes below 256 map straight to a position, with -1 for none. Only the first factor with
        // a code is entered, so a duplicate code resolves to the earlier factor, and "/" is never
        // entered.
        latin.fill(-1);
        for (Factor* f = g->firstFactor; f; f = f->next) {
            const ushort code = f->code.unicode();
            if (code < latin.size() && latin[code] < 0 && f->code != QLatin1Char('/'))
                latin[code] = short(factors.size());
            factors.push_back(f);
        }
    }

    // The position of the first factor with this code; -1 for "/" and for a
    // character that is none of the group's factors.
    int positionOf(QChar ch) const
    {
        // For a code below 256 the table is the whole answer, -1 included; only wider characters
        // fall back on the linear search.
        if (ch.unicode() < latin.size())
            return latin[ch.unicode()];
        for (size_t i = 0; i < factors.size(); ++i) {
            if (factors[i]->code == ch)
                return int(i);
        }
        return -1;
    }

    Group* group;
    std::vector<Factor*> factors;
    std::array<short, 256> latin;
};

// The combined cells of a run, laid out for the sweeps: each cell's factor in
// every included group is looked up once, and the logits and expectations
// live in arrays until the sweeps end.
struct RunCells
{
    // The newest combined cell; the list runs through next and is not freed here, so whoever takes
    // head must delete it.
    Cell* head = nullptr;
    int length = 0;
    std::vector<Cell*> cells;
    // Indexed like cells: apps holds the tokens with the first application value, totals all
    // tokens of the cell.
    std::vector<double> apps;
    std::vector<double> totals;
    // Both start at the input's values; each Newton step adds its weight change to the cells that
    // have a factor of the stepped group.
    std::vector<double> logit;
    std::vector<double> expected;
    std::vector<GroupFactors> groups;       // by group number - 1
    // position[g][i] is cell i's factor position in group g + 1, or -1 when the cell's code there
    // is "/" or none of the group's factors.
    std::vector<std::vector<int>> position; // by group number - 1; filled for included groups

    // Copies the arrays back so that LogLikelihood and the cell table, which walk the Cell list,
    // see the fitted values.
    void storeInCells()
    {
        for (int i = 0; i < length; ++i) {
            cells[i]->logit = logit[i];
            cells[i]->expected = expected[i];
        }
    }
};

// Stands for all tokens when no group is included: "/" for every group, with the totals by value
// as its counts.
Cell* AllCombinedCell()
{
    auto* cell = new Cell;
    cell->code = QString(gGroupCount, QLatin1Char('/'));
    cell->counts[0] = gTotalsByValue[0];
    cell->counts[1] = gTotalsByValue[1];
    return cell;
}

// Combines the cells by a hash on the factor positions at the included groups.
// Returns false when cancelled (the list holds what was combined so far).
bool Combine(Group* groupList, Cell* cellList, RunCells* run)
{
    std::vector<GroupFactors> included;
    for (Group* g = groupList; g; g = g->next) {
        // Every group gets an entry so that lookups by group number - 1 work, which needs the
        // list's n-th group to be number n. included holds copies, so run->groups reallocating as
        // it grows leaves them intact.
        run->groups.emplace_back(g);
        if (g->included)
            included.push_back(run->groups.back());
    }
    run->position.assign(run->groups.size(), {});
    // With nothing included every cell falls into one combination, the totals cell, and position
    // stays empty for all groups.
    if (included.empty()) {
        run->head = AllCombinedCell();
        run->length = 1;
        run->cells.push_back(run->head);
        return true;
    }

    // A cell's key is its factor positions at the included groups, each + 1.
    // While their product fits, the key is one number in mixed radix, hashed
    // without building a string; beyond that (dozens of large groups) it is a
    // string of them.
    const size_t width = included.size();
    bool numeric = true;
    quint64 product = 1;
    for (const GroupFactors& g : included) {
        const quint64 radix = g.factors.size() + 1;
        // Stops before the product would overflow 64 bits; the string key then takes over.
        if (product > std::numeric_limits<quint64>::max() / radix) {
            numeric = false;
            break;
        }
        product *= radix;
    }
    // A small product (fewer combinations than a few times the cells) gets a
    // plain table; a larger one a hash.
    const bool tabled = numeric && product <= quint64(4) * quint64(qMax(gCellCount, 0)) + 4096;
    // A null slot is a combination not yet seen.
    std::vector<Cell*> byTable(tabled ? size_t(product) : 0, nullptr);
    QHash<quint64, Cell*> byNumber;
    QHash<QString, Cell*> byString;
    std::vector<int> digits;     // of each combination, in order of first appearance
    std::vector<int> cellDigits(width);
    QString key;
    int index = 0;
    for (Cell* c = cellList; c; c = c->next, ++index) {
        // Example: included groups of 3 and 2 factors give radices 4 and 3; a cell at positions 1
        // and 0 has digits 2 and 1 and number (0·4 + 2)·3 + 1 = 7, below the product 12. A digit
        // of 0 means the cell's character is none of that group's factors.
        quint64 number = 0;
        for (size_t k = 0; k < width; ++k) {
            const int at = included[k].group->number - 1;
            cellDigits[k] = included[k].positionOf(charAt(c->code, at)) + 1;
            number = number * (included[k].factors.size() + 1) + quint64(cellDigits[k]);
        }
        Cell** slot;
        if (tabled) {
            slot = &byTable[size_t(number)];
        } else if (numeric) {
            slot = &byNumber[number];
        } else {
            // One character per included group, holding that group's digit.
            key.resize(qsizetype(width));
            for (size_t k = 0; k < width; ++k)
                key[qsizetype(k)] = QChar(ushort(cellDigits[k]));
            slot = &byString[key];
        }
        // A reference into the table or hash, so a new combined cell is stored in the slot the
        // lookup found or made.
        Cell*& combined = *slot;
        if (combined) {
            combined->counts[0] += c->counts[0];
            combined->counts[1] += c->counts[1];
        } else {
            // The first cell of a combination lends it its code; later ones only add their counts.
            // New cells go on the front of the list while their digits go on the end, so the two
            // hold first-appearance order reversed against each other.
            combined = new Cell;
            combined->code = c->code;
            combined->counts[0] = c->counts[0];
            combined->counts[1] = c->counts[1];
            combined->next = run->head;
            run->head = combined;
            ++run->length;
            digits.insert(digits.end(), cellDigits.begin(), cellDigits.end());
        }
        // A cancelled pass stops after this cell; what was combined stays listed and still gets
        // its arrays below, so the caller can delete it.
        if (CancelledAt(index))
            break;
    }

    // The list runs from the newest combination to the oldest.
    const int n = run->length;
    run->cells.resize(n);
    Cell* c = run->head;
    for (int i = 0; i < n; ++i, c = c->next)
        run->cells[i] = c;
    // Cell i of the list (newest first) is combination n - 1 - i in first-appearance order, which
    // is where its digits sit. Example: with three combinations, cells[0] is the third and reads
    // row 2 of digits.
    for (size_t k = 0; k < width; ++k) {
        std::vector<int>& pos = run->position[included[k].group->number - 1];
        pos.resize(n);
        for (int i = 0; i < n; ++i)
            pos[i] = digits[size_t(n - 1 - i) * width + k] - 1;
    }
    // Cancel pressed at any point, even after the last poll, makes the run give up.
    return !Cancelled();
}

// For each factor of g, the log likelihood's first derivative by its weight, the sum of apps - n·p
// over its cells, and the second derivative, the sum of -n·p·(1 - p). Cells without a factor of g
// add nothing. Example: one cell with n = 10, 6 apps and p = 0.5 gives gradient 1 and hessian
// -2.5.
void SumDerivatives(Group* g, RunCells& run)
{
    const std::vector<Factor*>& factors = run.groups[g->number - 1].factors;
    const std::vector<int>& pos = run.position[g->number - 1];
    std::vector<double> gradient(factors.size(), 0.0);
    std::vector<double> hessian(factors.size(), 0.0);
    for (int i = 0; i < run.length; ++i) {
        const int k = pos[i];
        if (k >= 0) {
            const double p = run.expected[i];
            const double n = run.totals[i];
            gradient[k] += run.apps[i] - n * p;
            hessian[k] -= n * p * (1 - p);
        }
        // On cancel the sums are partial, but Sweep then abandons the run, so they are never
        // reported.
        if (CancelledAt(i))
            break;
    }
    for (size_t k = 0; k < factors.size(); ++k) {
        Factor* f = factors[k];
        f->gradient = gradient[k];
        f->hessian = hessian[k];
        // The weight before this step, the base ApplyNewtonStep steps from.
        f->savedWeight = f->weight;
    }
}

// Takes a Newton step damped to 0.3 of its length for each factor of g, then moves each cell's
// logit by its factor's change and recomputes its probability. Example: gradient 1 and hessian
// -2.5 raise the weight by 0.3 · 0.4 = 0.12.
void ApplyNewtonStep(Group* g, RunCells& run)
{
    const std::vector<Factor*>& factors = run.groups[g->number - 1].factors;
    const std::vector<int>& pos = run.position[g->number - 1];
    std::vector<double> change(factors.size(), 0.0);
    for (size_t k = 0; k < factors.size(); ++k) {
        Factor* f = factors[k];
        // A factor whose cells are all certain has no curvature to step by.
        if (f->hessian != 0)
            f->weight = f->savedWeight - 0.3 * f->gradient / f->hessian;
        change[k] = f->weight - f->savedWeight;
    }
    for (int i = 0; i < run.length; ++i) {
        const int k = pos[i];
        if (k >= 0) {
            run.logit[i] += change[k];
            run.expected[i] = ProbabilityOfLogit(run.logit[i]);
        }
        if (CancelledAt(i))
            break;
    }
}

// Clears every group, included or not, so a factor left out of a run shows weight 0 in the report.
void ResetWeights()
{
    for (Group* g = gGroups; g; g = g->next) {
        for (Factor* f = g->firstFactor; f; f = f->next) {
            f->weight = 0;
            f->innerWeight = 0;
            f->outerWeight = 0;
        }
    }
}

// Outer convergence: no weight, and not the input logit, moved by more than 0.001 (a square above
// 1e-6) since the last sweep; each call stores the current values for the next.
bool OuterTest(double inputLogit, double previousInput)
{
    bool converged = true;
    for (Group* g = gGroups; g; g = g->next) {
        for (Factor* f = g->firstFactor; f; f = f->next) {
            if (Square(f->weight - f->outerWeight) > 1e-6)
                converged = false;
            f->outerWeight = f->weight;
        }
    }
    if (Square(inputLogit - previousInput) > 1e-6)
        converged = false;
    return converged;
}

// The sweeps of a run; returns false when cancelled.
bool Sweep(RunCells& run, bool stepping, double* inputLogit, bool* converged, int* sweeps)
{
    // Starts at 0, so the first sweep converges only if the input logit lies within 0.001 of 0.
    // Example: with no group included the inner loop does nothing, and the second sweep, seeing
    // the same input, converges.
    double previousInput = 0.0;
    *converged = false;
    *sweeps = 0;
    while (!*converged && !Cancelled()) {
        if (!stepping)
            Progress::step();
        for (Group* g = gGroups; g && !Cancelled(); g = g->next) {
            if (!g->included)
                continue;
            // Inner steps on one group stop once RecentreWeights finds no weight moved by more
            // than 0.001, or after kMaxInnerSteps; the flag is set true before each step so that
            // only this step's recentring can clear it.
            for (int inner = 0; inner < kMaxInnerSteps && !Cancelled(); ++inner) {
                *converged = true;
                SumDerivatives(g, run);
                ApplyNewtonStep(g, run);
                RecentreWeights(g, converged, inputLogit);
                if (*converged)
                    break;
            }
        }
        // After the groups, the outer test replaces the inner flags, so convergence means a whole
        // sweep left weights and input still.
        if (Cancelled())
            return false;
        *converged = OuterTest(*inputLogit, previousInput);
        ++*sweeps;
        previousInput = *inputLogit;
        // A run that hits the sweep limit still returns true, with *converged false, and is
        // reported as "No Convergence".
        if (*sweeps >= kMaxSweeps)
            break;
    }
    return !Cancelled();
}

// Sums a·ln p + b·ln(1 - p) over the combined cells, skipping a zero count so that 0·ln 0 never
// arises. At level 0 every cell is given the input probability, the only prediction of the model
// with no groups.
double LogLikelihood(RunCells& run, int level, double input)
{
    double ll = 0;
    for (int i = 0; i < run.length; ++i) {
        Cell* c = run.cells[i];
        if (level == 0)
            c->expected = input;
        const double a = c->counts[0];
        const double b = c->counts[1];
        double term = 0;
        if (a > 0)
            term += a * LogOfExpected(c->expected, c->logit);
        if (b > 0)
            term += b * LogOfComplement(c->expected, c->logit);
        ll += term;
    }
    return ll;
}

} // namespace

// --- One run -------------------------------------------------------------------

double ProbabilityOfLogit(double logit)
{
    // e^logit overflows from about 709.8 on; the probability is 1 there.
    if (logit > 700)
        return 1.0;
    // e^l / (e^l + 1) written as 1 - 1/(e^l + 1); for very negative logits it comes out 0, the
    // case LogOfExpected covers.
    return 1.0 - 1.0 / (std::exp(logit) + 1.0);
}

// Totals each group's factor tokens over the first gAppValueCount values, at most kMaxAppValues;
// FactorWeightAverage divides by this when weighting factors.
void ComputeGroupTotals()
{
    for (Group* g = gGroups; g; g = g->next) {
        int total = 0;
        for (Factor* f = g->firstFactor; f; f = f->next) {
            for (int v = 0; v < gAppValueCount && v < kMaxAppValues; ++v)
                total += f->counts[v];
        }
        g->tokenTotal = total;
    }
}

// Combines for callers outside a run; a cancelled combination still hands back what it built, and
// the caller owns the list.
void CombineCells(Group* groups, Cell* cells, Cell** head, int* length)
{
    RunCells run;
    Combine(groups, cells, &run);
    *head = run.head;
    *length = run.length;
}

// The average RecentreWeights removes from a group: the plain mean of its weights when centring,
// otherwise the mean weighted by each factor's tokens. Example: weights 0.5 and -0.1 with 30 and
// 10 tokens average 0.2 centred and (15 - 1) / 40 = 0.35 weighted.
double FactorWeightAverage(Group* group)
{
    if (group->factorCount <= 0)
        return 0;
    double sum = 0;
    if (CentreFactors()) {
        for (Factor* f = group->firstFactor; f; f = f->next)
            sum += f->weight / group->factorCount;
        return sum;
    }
    // A group whose tokens all lie outside it has nothing to weight by.
    if (group->tokenTotal == 0)
        return 0;
    for (Factor* f = group->firstFactor; f; f = f->next)
        sum += double(f->counts[0] + f->counts[1]) * f->weight / group->tokenTotal;
    return sum;
}

void RecentreWeights(Group* group, bool* converged, double* inputLogit)
{
    const double average = FactorWeightAverage(group);
    for (Factor* f = group->firstFactor; f; f = f->next) {
        f->weight -= average;
        if (Square(f->innerWeight - f->weight) > 1e-6)
            *converged = false;
        f->innerWeight = f->weight;
    }
    *inputLogit += average;
}

// The likelihood of a model that fits each cell exactly, p = a/(a + b), and the degrees of freedom
// left against it: one per cell, less factorCount - 1 per included group. Example: 12 cells with
// included groups of 3 and 4 factors leave 12 - 2 - 3 = 7.
void SaturatedLikelihood(Cell* head, double* maxLikelihood, int* df)
{
    double sum = 0;
    int cells = 0;
    for (Cell* c = head; c; c = c->next, ++cells) {
        const double a = c->counts[0];
        const double b = c->counts[1];
        if (a > 0)
            sum += a * std::log(a / (a + b));
        if (b > 0)
            sum += b * std::log(b / (a + b));
    }
    *maxLikelihood = sum;
    int freedom = cells;
    for (Group* g = gGroups; g; g = g->next) {
        if (g->included)
            freedom += 1 - g->factorCount;
    }
    *df = freedom;
}

// One fit of the included groups, with results in the out-parameters; maxLikelihood and fitDf are
// set only when level is above 1, and nothing is set when the run is cancelled.
void BinomialRun(int* runNumber, bool stepping, double* logLikelihood, double* maxLikelihood,
                 int* fitDf, int level)
{
    RunCells run;
    if (!Combine(gGroups, gCells, &run)) {
        DeleteCells(run.head);
        return;
    }
    // Every run starts from zero weights, so the trials of a stepwise analysis don't inherit each
    // other's fit.
    ResetWeights();

    const double a = gTotalsByValue[0];
    const double t = gTokenTotal;
    // All cells start at the overall proportion: with 30 of 100 tokens, a logit of ln(30/70) ≈
    // -0.847 and expected 1 - 1/(30/70 + 1) = 0.3. CountsUsable keeps 0 < a < t, so both are
    // finite.
    double inputLogit = std::log(a / (t - a));
    const double startExpected = 1 - 1 / (a / (t - a) + 1);
    const int n = run.length;
    run.apps.resize(n);
    run.totals.resize(n);
    run.logit.assign(n, inputLogit);
    run.expected.assign(n, startExpected);
    for (int i = 0; i < n; ++i) {
        run.apps[i] = run.cells[i]->counts[0];
        run.totals[i] = double(run.cells[i]->counts[0]) + run.cells[i]->counts[1];
    }

    // Counted before the run's output, so its heading and the best-run numbers the stepwise
    // analysis records name this run.
    ++*runNumber;
    Write(tr("\nRun # %1, %2 cells:\n").arg(*runNumber).arg(n));

    bool converged = false;
    int sweeps = 0;
    if (!Sweep(run, stepping, &inputLogit, &converged, &sweeps)) {
        DeleteCells(run.head);
        return;
    }
    run.storeInCells();
    if (!stepping)
        Progress::setFraction(1.0);

    Write(tr("%1Convergence at Iteration %2\n")
              .arg(converged ? QString() : tr("No "), Number(sweeps)));
    // The input's odds, which WriteFactorWeights combines with each factor's odds.
    const double e = std::exp(inputLogit);
    const double input = ProbabilityOfLogit(inputLogit);
    Write(tr("Input %1\n").arg(Fixed(input, 3)));
    if (stepping)
        WriteStepWeights();
    else
        WriteFactorWeights(e);

    *logLikelihood = LogLikelihood(run, level, input);
    // Levels 0 and 1 leave the caller's saturated values as they were.
    if (level > 1)
        SaturatedLikelihood(run.head, maxLikelihood, fitDf);

    // Stepping trials discard their cells; a one-level run's cells replace those kept in
    // gLastRunCells and are tabulated.
    if (stepping) {
        DeleteCells(run.head);
        return;
    }
    DeleteCells(gLastRunCells);
    gLastRunCells = run.head;
    WriteCellTable(run.head, n);
}

// One line per included group, each factor with its weight as a probability, e^w / (e^w + 1).
void WriteStepWeights()
{
    DocWriter out(rslt);
    for (Group* g = gGroups; g; g = g->next) {
        if (!g->included)
            continue;
        QString line = tr("Group #%1 --").arg(Number(g->number, 2));
        for (Factor* f = g->firstFactor; f; f = f->next) {
            line += QStringLiteral(" %1: %2%3")
                        .arg(QString(f->code), Fixed(ProbabilityOfLogit(f->weight), 3),
                             f->next ? QStringLiteral(",") : QString());
        }
        out.write(line + QLatin1Char('\n'));
    }
}

// Every group, included or not: per factor its weight as a probability, the share of its tokens
// with the first value, and the probability of input and weight together from the product of their
// odds. Example: weight 0.4 and input odds 0.5 give odds 1.492 · 0.5 ≈ 0.746, a probability of
// about 0.427.
void WriteFactorWeights(double e)
{
    DocWriter out(rslt);
    out.write(tr("\nGroup Factor Weight App/Total Input&Weight\n"));
    for (Group* g = gGroups; g; g = g->next) {
        for (Factor* f = g->firstFactor; f; f = f->next) {
            const QString prefix = f == g->firstFactor
                                       ? QStringLiteral("\n%1:").arg(Number(g->number, 4))
                                       : QStringLiteral("     ");
            const double ew = std::exp(f->weight);
            const double inputAndWeightOdds = ew * e;
            // inf · 0 gives NaN; then the sum of the logits stands in for the product of the odds.
            const double inputAndWeight = std::isnan(inputAndWeightOdds)
                                              ? ProbabilityOfLogit(f->weight + std::log(e))
                                              : OddsToProbability(inputAndWeightOdds);
            const double tokens = double(f->counts[0]) + f->counts[1];
            // A factor without tokens has no proportion to show.
            const double proportion = tokens > 0 ? f->counts[0] / tokens : 0.0;
            out.write(QStringLiteral("%1    %2 %3 %4 %5\n")
                          .arg(prefix, QString(f->code), Fixed(OddsToProbability(ew), 3, 8),
                               Fixed(proportion, 2, 7), Fixed(inputAndWeight, 2, 10)));
        }
    }
    out.write(QStringLiteral("\n"));
}

void WriteCellTable(Cell* head, int length)
{
    DocWriter out(rslt);
    // Codes longer than six groups widen the header; shorter ones are padded in front, so the
    // columns stay aligned.
    const QString widen(qMax(0, gGroupCount - 6), QLatin1Char(' '));
    out.write(QStringLiteral("  Cell") + widen
              + tr("  Total    App'ns      Expected      Error\n"));
    const QString pad(qMax(0, 6 - gGroupCount), QLatin1Char(' '));
    double sum = 0;
    for (Cell* c = head; c; c = c->next) {
        const int a = c->counts[0];
        const int n = a + c->counts[1];
        if (n == 0) {
            out.write(pad + c->code + tr("  (No occurrences)") + QLatin1Char('\n'));
            continue;
        }
        // Expected apps e = n·p and the chi-square term (a - e)²/e + (a - e)²/(n - e). Example: n
        // = 10, 6 apps and p = 0.5 give e = 5 and 1/5 + 1/5 = 0.4.
        const double e = n * c->expected;
        const double d2 = Square(a - e);
        // A certain outcome that came true adds nothing; the quotient is undefined.
        double error = 0;
        if (n - e > 0)
            error += d2 / (n - e);
        if (e > 0)
            error += d2 / e;
        sum += error;
        out.write(pad + c->code + Number(n, 6) + Number(a, 11) + QStringLiteral("   ")
                  + Fixed(e, 3, 11) + QLatin1Char(' ') + Fixed(error, 3, 9) + QLatin1Char('\n'));
    }
    // The per-cell mean divides by length, which counts cells with no occurrences too.
    out.write(tr("Total Chi-square = %1\n Chi-square/cell = %2\n")
                  .arg(Fixed(sum, 4), Fixed(length > 0 ? sum / length : 0.0, 4)));
    DrawScattergram(head);
}

// --- The analysis ----------------------------------------------------------------

bool BetterToAdd(double significance, double logLikelihood, double bestSignificance,
                 double bestLogLikelihood)
{
    // Significance is a p value, so lower is better for adding; at 0, where p values no longer
    // tell candidates apart, the higher log likelihood wins.
    return significance < bestSignificance
           || (bestSignificance == 0.0 && logLikelihood > bestLogLikelihood);
}

bool BetterToCut(double significance, double logLikelihood, double bestSignificance,
                 double bestLogLikelihood)
{
    // Cutting looks for the group least needed, the highest p value; at 1 the higher log
    // likelihood decides.
    return significance > bestSignificance
           || (bestSignificance == 1.0 && logLikelihood > bestLogLikelihood);
}

void ClampLikelihoodChange(double* chi)
{
    // NaN fails this test too and is shown as undefined; a negative or undefined change counts as
    // none.
    if (*chi >= 0)
        return;
    Write(tr("*** Warning, negative change in likelihood (%1) replaced by 0.0.\n")
              .arg(std::isnan(*chi) ? tr("undefined") : Fixed(*chi, 8)));
    *chi = 0;
}

void WriteModelFit(double maxLikelihood, double logLikelihood, int df)
{
    // Twice the gap to the saturated likelihood, tested on fitDf degrees of freedom; a p value
    // above kStepThreshold accepts the model.
    double chi = 2 * (maxLikelihood - logLikelihood);
    ClampLikelihoodChange(&chi);
    const double significance = ChiSquareSignificance(chi, df);
    DocWriter out(rslt);
    out.write(tr("Maximum possible likelihood = %1\n").arg(Fixed(maxLikelihood, 3)));
    out.write(tr("Fit:  X-square(%1) = %2").arg(Number(df), Fixed(chi, 3)));
    out.write(tr(", %1, p = %2\n")
                  .arg(significance > kStepThreshold ? tr("accepted") : tr("rejected"),
                       Fixed(significance, 4)));
}

void WriteLevelHeader(int level)
{
    Write(tr("\n---------- Level # %1 ----------\n").arg(level));
}

// With a group, records it at chosen[level], sets its inclusion and takes candidate as the current
// log likelihood. With 0, no change passed the threshold, and it writes the summary: stepping up
// lists chosen[1] to chosen[level - 1], stepping down chosen[gGroupCount - 1] down to chosen[level
// + 1].
void WriteStepResult(int group, bool adding, int level, int* chosen, double* current,
                     double candidate)
{
    DocWriter out(rslt);
    if (group != 0) {
        chosen[level] = group;
        Group* g = gGroups;
        // A number that matches no group is still recorded and announced, with no factors.
        while (g && g->number != group)
            g = g->next;
        if (g)
            g->included = adding;
        *current = candidate;
        out.write(tr("\n%1 Group # %2 with factors %3\n")
                      .arg(adding ? tr("Add") : tr("Cut"), Number(group), g ? g->factors : QString()));
        return;
    }
    QString list;
    if (adding) {
        out.write(tr("\nNo remaining groups significant\n\nGroups selected while stepping up:"));
        for (int i = 1; i <= level - 1; ++i)
            list += Number(chosen[i], 3);
    } else {
        out.write(tr("\nAll remaining groups significant\n\nGroups eliminated while stepping down:"));
        const int m = gGroupCount - 1;
        for (int i = m; i >= level + 1; --i)
            list += Number(chosen[i], 3);
    }
    out.write(list.isEmpty() ? tr(" None") : list);
}

namespace {

struct RunResult
{
    double logLikelihood = 0;
    double maxLikelihood = 0;
    int fitDf = 0;
};

QString LikelihoodLine(double logLikelihood)
{
    return tr("Log likelihood = %1\n").arg(Fixed(logLikelihood, 3));
}

QString TrialLine(double logLikelihood, double significance)
{
    return tr("Log likelihood = %1  Significance = %2\n")
        .arg(Fixed(logLikelihood, 3), Fixed(significance, 3));
}

void IncludeAll(bool included)
{
    for (Group* g = gGroups; g; g = g->next)
        g->included = included;
}

// The refusals that keep the fit away from ln 0 and from meaningless counts.
bool CountsUsable()
{
    // Checks the totals, then each cell, stopping at the first negative count.
    bool negative = gTotalsByValue[0] < 0 || gTotalsByValue[1] < 0;
    for (Cell* c = gCells; c && !negative; c = c->next)
        negative = c->counts[0] < 0 || c->counts[1] < 0;
    if (negative) {
        showMessage(tr("The cells hold a negative token count; the binomial analysis cannot use them."));
        return false;
    }
    const int a = gTotalsByValue[0];
    // 0 < a < total keeps the starting logit ln(a / (total - a)) finite.
    if (a <= 0 || a >= gTokenTotal) {
        showMessage(tr("The binomial analysis needs tokens both with and without the application "
                       "value."));
        return false;
    }
    return true;
}

// The state of one stepwise analysis: runNumber counts every run, level is the number of groups in
// the current model, current its log likelihood, and chosen holds the group added or cut at each
// level, indexed 0 to gGroupCount.
class StepwiseAnalysis
{
public:
    void run();

private:
    bool runAt(int level, RunResult* result);
    void writeFit(const RunResult& result);
    void tryGroup(Group* g, bool adding, double* bestSignificance);
    bool stepUp();
    void stepDown();

    const int n = gGroupCount;
    int runNumber = 0;
    // The level-0 run is run 1 and stands as the best until a trial beats it.
    int bestUpRun = 1;
    int bestDownRun = 0;
    int level = 0;
    // -1 before a level has run, 0 after a level found no group, otherwise the best group's
    // number.
    int bestCandidate = -1;
    double current = 0;
    double bestLogLikelihood = 0;
    std::vector<int> chosen = std::vector<int>(size_t(qMax(gGroupCount, 0)) + 1, 0);
};

bool StepwiseAnalysis::runAt(int runLevel, RunResult* result)
{
    // Stepping runs: cells are neither kept nor tabulated, and each call advances runNumber.
    BinomialRun(&runNumber, true, &result->logLikelihood, &result->maxLikelihood, &result->fitDf,
                runLevel);
    return !Cancelled();
}

void StepwiseAnalysis::writeFit(const RunResult& result)
{
    WriteModelFit(result.maxLikelihood, result.logLikelihood, result.fitDf);
}

// One trial of a level: the model with g added (or cut), compared with the
// current one. The group's inclusion is restored afterwards.
void StepwiseAnalysis::tryGroup(Group* g, bool adding, double* bestSignificance)
{
    g->included = adding;
    RunResult result;
    if (Cancelled() || !runAt(level, &result)) {
        g->included = !adding;
        return;
    }
    // The likelihood ratio statistic, oriented so that a change that matters is positive, tested
    // on the group's factorCount - 1 degrees of freedom.
    double chi = 2 * (adding ? result.logLikelihood - current : current - result.logLikelihood);
    ClampLikelihoodChange(&chi);
    const double significance = ChiSquareSignificance(chi, g->factorCount - 1);
    const bool better = adding ? BetterToAdd(significance, result.logLikelihood, *bestSignificance,
                                             bestLogLikelihood)
                               : BetterToCut(significance, result.logLikelihood, *bestSignificance,
                                             bestLogLikelihood);
    // bestSignificance starts each level at kStepThreshold, so only a trial that passes it can be
    // chosen; bestUpRun or bestDownRun then names this trial's run.
    if (better) {
        bestCandidate = g->number;
        *bestSignificance = significance;
        bestLogLikelihood = result.logLikelihood;
        (adding ? bestUpRun : bestDownRun) = runNumber;
    }
    Write(TrialLine(result.logLikelihood, significance));
    if (ShowModelFit() && level > 1)
        writeFit(result);
    Progress::step();
    // The trial's flag is undone; only WriteStepResult changes the model, and only for the chosen
    // group.
    g->included = !adding;
}

void StepwiseAnalysis::run()
{
    Write(tr("Threshold, step-up/down: %1\n").arg(kStepThreshold, 6, 'g', 6));
    // Stepping down follows only a stepping up that was not cancelled.
    if (stepUp())
        stepDown();
}

bool StepwiseAnalysis::stepUp()
{
    IncludeAll(false);
    // A Progress with no step count covers the level-0 run; the counted one below, n(n+1) + 2
    // steps, leaves room for the at most n(n+1)/2 trials in each direction.
    Progress busy(tr("Stepping up..."), true, 0);
    Write(tr("\nStepping up...\n"));
    WriteLevelHeader(0);
    RunResult result;
    if (!runAt(0, &result))
        return false;
    DocWriter(rslt).writeLine(LikelihoodLine(result.logLikelihood));

    Progress counted(tr("Stepping up..."), true, qint64(n) * (n + 1) + 2);
    current = result.logLikelihood;
    bestLogLikelihood = 0.0;
    bestCandidate = -1;
    // Each pass adds at most one group; it ends when all n are in or the last level found none
    // (bestCandidate 0).
    while (level < n) {
        if (bestCandidate == 0 || Cancelled())
            break;
        ++level;
        WriteLevelHeader(level);
        double bestSignificance = kStepThreshold;
        bestCandidate = 0;
        for (Group* g = gGroups; g && !Cancelled(); g = g->next) {
            if (!g->included)
                tryGroup(g, true, &bestSignificance);
        }
        if (!Cancelled())
            WriteStepResult(bestCandidate, true, level, chosen.data(), &current, bestLogLikelihood);
    }
    if (Cancelled())
        return false;
    Write(tr("\nBest stepping up run:  #%1\n").arg(bestUpRun));
    return true;
}

void StepwiseAnalysis::stepDown()
{
    Write(QString(45, QLatin1Char('-')) + QLatin1Char('\n'));
    // The full model's run, about to happen, is the best stepping down until a cut beats it.
    bestDownRun = runNumber + 1;
    // Stepping down reports its progress from the halfway mark.
    Progress::setFraction(0.5);
    Progress::setLabel(tr("Stepping down..."));
    IncludeAll(true);
    Write(tr("\nStepping down...\n"));

    level = n;
    WriteLevelHeader(n);
    RunResult result;
    if (!runAt(n, &result))
        return;
    Write(LikelihoodLine(result.logLikelihood));
    if (ShowModelFit() && n > 1)
        writeFit(result);
    Progress::step();

    current = result.logLikelihood;
    bestCandidate = -1;
    // Each pass cuts at most one group; it ends when the model is empty or a level found no group
    // above the threshold.
    while (!Cancelled() && level > 0 && bestCandidate != 0) {
        --level;
        WriteLevelHeader(level);
        double bestSignificance = kStepThreshold;
        bestCandidate = 0;
        for (Group* g = gGroups; g && !Cancelled(); g = g->next) {
            if (g->included)
                tryGroup(g, false, &bestSignificance);
        }
        if (!Cancelled())
            WriteStepResult(bestCandidate, false, level, chosen.data(), &current, bestLogLikelihood);
    }
    if (!Cancelled()) {
        Progress::setFraction(1.0);
        // Every group was cut, so the summary WriteStepResult writes only after a failed level is
        // written here, chosen[n - 1] down to chosen[0].
        if (level == 0 && bestCandidate != 0) {
            QString line = tr("Groups eliminated while stepping down:");
            for (int i = n - 1; i >= 0; --i)
                line += Number(chosen[i], 3);
            DocWriter(rslt).writeLine(line);
        }
    }
    if (level == 0 || bestCandidate == 0) {
        Write(tr("\nBest stepping  up  run: #%1\nBest stepping down run: #%2\n\n")
                  .arg(bestUpRun)
                  .arg(bestDownRun));
    }
}

void OneLevel()
{
    // Progress counted in sweeps, the step Sweep takes when not stepping.
    Progress progress(tr("One-level binomial analysis..."), true, kMaxSweeps);
    Write(tr("One-level binomial analysis...\n"));
    IncludeAll(true);
    int runNumber = 0;
    RunResult result;
    // All groups in one run, whose cells are kept and tabulated.
    BinomialRun(&runNumber, false, &result.logLikelihood, &result.maxLikelihood, &result.fitDf,
                gGroupCount);
    if (Cancelled())
        return;
    Write(LikelihoodLine(result.logLikelihood));
    if (ShowModelFit() && gGroupCount > 1)
        WriteModelFit(result.maxLikelihood, result.logLikelihood, result.fitDf);
    Write(QStringLiteral("\n"));
}

} // namespace

void BinomialAnalysis(bool stepping)
{
    // The model is binomial: exactly two application values, counts[0] and counts[1].
    if (gAppValueCount != 2) {
        showMessage(tr("There are too many variants for the binomial case."));
        return;
    }
    if (!CountsUsable())
        return;
    // From here to the end of the analysis, every run reads the options as they are set now.
    OptionsSnapshot options;
    Progress progress(tr("Binomial Sembrik"), true, 0);
    DocWriter out(rslt);
    out.writeHeader(stepping ? tr("BINOMIAL SEMBRIK") : tr("BINOMIAL SEMBRIK, 1 step"));
    // Cells kept after their cell window was closed have no file name to show.
    out.write(tr("Name of cell file: %1\n\n").arg(documentTitle(sell)));
    // Group totals matter only to weighted averaging, so centring skips them.
    if (CentreFactors()) {
        out.writeLine(tr("Averaging by centering factors."));
    } else {
        ComputeGroupTotals();
        out.writeLine(tr("Averaging by weighting factors."));
    }
    if (stepping)
        StepwiseAnalysis().run();
    else
        OneLevel();
}
