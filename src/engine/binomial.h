#ifndef BINOMIAL_H
#define BINOMIAL_H

struct Cell;
struct Group;

// The significance a group must stay below to be added, and rise above to be
// removed; a model fit above it is accepted.
const double kStepThreshold = 0.050001;

// The most sweeps of a run, and the most inner steps per group and sweep.
const int kMaxSweeps = 20;
const int kMaxInnerSteps = 5;

// --- One run -----------------------------------------------------------------

// Group::tokenTotal of every group: the tokens of its factors.
void ComputeGroupTotals();

// The cells of gCells combined over the included groups of groups: one new
// cell per combination, in the reverse order of first appearance. A code
// character at an included group that is not one of its factors counts as "/".
void CombineCells(Group* groups, Cell* cells, Cell** head, int* length);

// Fits the logistic model for the included groups and writes the run's
// report. The outputs are set only when the run was not cancelled, the last
// two only above level 1. A one-level run (stepping false) also writes the
// cell table, draws the scattergram and keeps its cells in gLastRunCells.
void BinomialRun(int* runNumber, bool stepping, double* logLikelihood, double* maxLikelihood,
                 int* fitDf, int level);

// The average that re-centring takes off a group's weights: plain with
// centring, token-weighted otherwise.
double FactorWeightAverage(Group* group);
void RecentreWeights(Group* group, bool* converged, double* inputLogit);

void SaturatedLikelihood(Cell* head, double* maxLikelihood, int* df);

void WriteCellTable(Cell* head, int length);
void WriteStepWeights();
void WriteFactorWeights(double e);

// The probability 1 - 1/(e^logit + 1), finite for every finite logit.
double ProbabilityOfLogit(double logit);

// --- The analysis ------------------------------------------------------------

// One level (stepping false) or step up and down (true), reported into the
// results document in one piece.
void BinomialAnalysis(bool stepping);

// A negative (or undefined) change in likelihood is reported and taken as 0.
void ClampLikelihoodChange(double* chi);
void WriteModelFit(double maxLikelihood, double logLikelihood, int df);
void WriteStepResult(int group, bool adding, int level, int* chosen, double* current,
                     double candidate);
void WriteLevelHeader(int level);

// Whether a trial replaces the best candidate of its level so far.
bool BetterToAdd(double significance, double logLikelihood, double bestSignificance,
                 double bestLogLikelihood);
bool BetterToCut(double significance, double logLikelihood, double bestSignificance,
                 double bestLogLikelihood);

#endif
