#include "app/startup.h"

#include "framework/openrequests.h"

#include <QFileInfo>

bool handOverFileArgument(const QStringList& arguments, const QString& serverName)
{
    if (arguments.size() < 2 || arguments.at(1).isEmpty())
        return false;
    // The running program has its own working directory.
    return handOverOpenRequest(serverName, QFileInfo(arguments.at(1)).absoluteFilePath());
}
