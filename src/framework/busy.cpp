#include "framework/busy.h"

#include "framework/prompts.h"

#include <QCoreApplication>
#include <QList>
#include <QTimer>

namespace {
int gBusyDepth = 0;
int gProgramCloseDepth = 0;
QList<std::function<void()>> gWaitingTasks;

void runWaitingTasks()
{
    // A task may start a command of its own (or a command may have started
    // since this run was posted): the rest waits for that one to end.
    while (!gWaitingTasks.isEmpty() && !EngineBusy::active())
        gWaitingTasks.takeFirst()();
}
}

ProgramClose::ProgramClose()
{
    ++gProgramCloseDepth;
}

ProgramClose::~ProgramClose()
{
    --gProgramCloseDepth;
}

bool EngineBusy::closingAllowed()
{
    return gProgramCloseDepth > 0;
}

EngineBusy::EngineBusy()
{
    ++gBusyDepth;
}

EngineBusy::~EngineBusy()
{
    // The tasks run from the event loop: the command that ends here may still
    // use its documents after its mark is gone.
    if (--gBusyDepth == 0 && !gWaitingTasks.isEmpty() && QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), &runWaitingTasks);
}

bool EngineBusy::active()
{
    return gBusyDepth > 0;
}

bool refuseWhileBusy()
{
    if (!EngineBusy::active())
        return false;
    beep();
    return true;
}

void runWhenNotBusy(const std::function<void()>& task)
{
    if (!EngineBusy::active() && gWaitingTasks.isEmpty()) {
        task();
        return;
    }
    gWaitingTasks.append(task);
}
