#ifndef STARTUP_H
#define STARTUP_H

#include <QString>
#include <QStringList>

// The start values of the analysis state and the chi-square table.
void InitProgramState();

// Organisation and application names for the settings store.
void setApplicationIdentity();

// Hands the file named by the program's first argument to the program that
// already runs under serverName. True when that program took it and this
// start is to end; false without a file argument or when the file must be
// opened here.
bool handOverFileArgument(const QStringList& arguments, const QString& serverName);

#endif
