#ifndef STARTUP_H
#define STARTUP_H

#include <QString>
#include <QStringList>

#include "framework/openrequests.h"

// The start values of the analysis state and the chi-square table.
void InitProgramState();

// Organisation and application names for the settings store.
void setApplicationIdentity();

// With the program already running for this user, hands the file named by
// the program's first argument to it (StartRole::HandedOver: this start is to
// end); otherwise makes this program the one that later starts hand their
// files to, or, where that cannot be, lets it run alone.
StartRole startAsOneProgram(OpenRequestServer* server, const QStringList& arguments);

#endif
