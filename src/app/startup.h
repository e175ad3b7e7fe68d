#ifndef STARTUP_H
#define STARTUP_H

// The start values of the analysis state and the chi-square table.
void InitProgramState();

// Organisation and application names for the settings store.
void setApplicationIdentity();

#endif
