/*
 * Cells menu commands: each one refuses while the engine is busy and runs its engine call under an
 * EngineBusy mark. Cross-tabulation also needs CellsReady, which loading does not check.
 */
#include "windows/textwin.h"

#include "engine/cells.h"
#include "engine/crosstab.h"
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

void TextWin::crossTabulation()
{
    if (refuseWhileBusy())
        return;
    if (!CellsReady())
        return;
    EngineBusy busy;
    CrossTabulate();
}
