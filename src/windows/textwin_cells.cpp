#include "windows/textwin.h"

#include "engine/cells.h"
#include "engine/loadcells.h"
#include "framework/busy.h"

void TextWin::loadCellsToMemory()
{
    if (refuseWhileBusy())
        return;
    EngineBusy busy;
    LoadCells();
}

void TextWin::showCellsInMemory()
{
    if (refuseWhileBusy())
        return;
    EngineBusy busy;
    ReportCellsInMemory();
}
