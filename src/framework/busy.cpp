#include "framework/busy.h"

#include "framework/prompts.h"

namespace {
int gBusyDepth = 0;
int gProgramCloseDepth = 0;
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
