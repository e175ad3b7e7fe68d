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

// Keeps the opens that other programs ask for waiting while the program is in
// the middle of something that an open must not break into: opening or
// closing a document, its own start, a modal prompt. A modal box runs an
// event loop of its own, and a document opened from there would be made
// inside another one's making.
class OpenRequestHold
{
public:
    OpenRequestHold();
    ~OpenRequestHold();
    OpenRequestHold(const OpenRequestHold&) = delete;
    OpenRequestHold& operator=(const OpenRequestHold&) = delete;

    static bool active();
};

// Runs the task now when nothing holds it back: no engine command runs, no
// OpenRequestHold is alive and no modal window is up. Otherwise keeps it and
// runs it from the event loop once all of these have ended. Tasks run one
// after another in the order they came, never one inside another.
void runWhenNotBusy(const std::function<void()>& task);

#endif
