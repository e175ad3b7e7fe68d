#ifndef PELLAMOR_RUN_ANALYSIS_H
#define PELLAMOR_RUN_ANALYSIS_H

// Runs the binomial analysis on the cells in memory: stepping up and down
// when stepping is true, one level otherwise. The options gCentreFactors and
// gShowModelFit are set before. Returns 0 on success, else the run's exit status.
int runAnalysis(bool stepping);

// Runs the cross-tabulation command on the cells in memory; the runner's
// prompts answer its dialog. Returns 0 when a report was written.
int runCrossTabulation();

#endif
