/*
 * Makes a non-empty first argument an absolute path and passes it, with the open-request place, to
 * startOrHandOver, whose role it returns.
 */
#include "app/startup.h"

#include <QFileInfo>

StartRole startAsOneProgram(OpenRequestServer* server, const QStringList& arguments)
{
    const OpenRequestPlace place = openRequestPlace();
    // The running program has its own working directory.
    const QString file = arguments.size() > 1 && !arguments.at(1).isEmpty()
                             ? QFileInfo(arguments.at(1)).absoluteFilePath()
                             : QString();
    return startOrHandOver(server, place, file);
}
