#ifndef BUSY_H
#define BUSY_H

#include <functional>

// Marks an engine command as running. While one runs, events still run inside
// its progress updates; commands that would change or free what it uses are
// refused instead (see refuseWhileBusy).
class EngineBusy
{
public:
    EngineBusy();
    ~EngineBusy();
    EngineBusy(const EngineBusy&) = delete;
    EngineBusy& operator=(const EngineBusy&) = delete;

    static bool active();
    // True while a command closes a document it replaces itself: that close
    // is the command's own doing, not a user's close from inside it.
    static bool closingAllowed();
};

// Marks a close made by the program itself (closeDocument), which goes ahead
// even while an engine command runs.
class ProgramClose
{
public:
    ProgramClose();
    ~ProgramClose();
    ProgramClose(const ProgramClose&) = delete;
    ProgramClose& operator=(const ProgramClose&) = delete;
};

// True (after a beep) when an engine command runs and the caller must not go on.
bool refuseWhileBusy();

// Runs the task now when no engine command runs; otherwise keeps it and runs
// it from the event loop once the running commands have ended. Tasks run in
// the order they came.
void runWhenNotBusy(const std::function<void()>& task);

#endif
