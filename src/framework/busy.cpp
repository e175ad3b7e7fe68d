#include "framework/busy.h"

#include "framework/prompts.h"

#include <QApplication>
#include <QList>
#include <QTimer>

namespace {
int gBusyDepth = 0;
int gProgramCloseDepth = 0;
int gHoldDepth = 0;
bool gRunningTask = false;
bool gRunPosted = false;
QList<std::function<void()>> gWaitingTasks;

// A modal window that was not shown through a hold of ours gives no sign
// when it closes: look again after this long.
const int kModalPollMs = 100;

bool modalWindowUp()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) && QApplication::activeModalWidget();
}

bool tasksMustWait()
{
    return gRunningTask || EngineBusy::active() || OpenRequestHold::active() || modalWindowUp();
}

void runWaitingTasks();

void postRun(int delayMs = 0)
{
    if (gRunPosted || gWaitingTasks.isEmpty() || !QCoreApplication::instance())
        return;
    gRunPosted = true;
    QTimer::singleShot(delayMs, QCoreApplication::instance(), [] {
        gRunPosted = false;
        runWaitingTasks();
    });
}

void runWaitingTasks()
{
    // A task may start a command or show a box of its own: the rest waits
    // for that to end, and its end posts the next run.
    while (!gWaitingTasks.isEmpty() && !tasksMustWait()) {
        const std::function<void()> task = gWaitingTasks.takeFirst();
        gRunningTask = true;
        task();
        gRunningTask = false;
    }
    // Nothing of ours will tell when a modal window of the toolkit's closes.
    if (!gWaitingTasks.isEmpty() && !EngineBusy::active() && !OpenRequestHold::active())
        postRun(kModalPollMs);
}

// The tasks run from the event loop: whatever ends here may still use its
// documents after its mark is gone.
void markEnded()
{
    if (!EngineBusy::active() && !OpenRequestHold::active())
        postRun();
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
    --gBusyDepth;
    markEnded();
}

bool EngineBusy::active()
{
    return gBusyDepth > 0;
}

OpenRequestHold::OpenRequestHold()
{
    ++gHoldDepth;
}

OpenRequestHold::~OpenRequestHold()
{
    --gHoldDepth;
    markEnded();
}

bool OpenRequestHold::active()
{
    return gHoldDepth > 0;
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
    if (gWaitingTasks.isEmpty() && !tasksMustWait()) {
        gRunningTask = true;
        task();
        gRunningTask = false;
        markEnded();
        return;
    }
    gWaitingTasks.append(task);
    postRun(kModalPollMs);
}
