#ifndef LOADCELLS_H
#define LOADCELLS_H

// "Load Cells to Memory...": asks, then creates the cells from the open token
// and condition documents or reads them from the open cell document.
void LoadCells();

// Reads the cells from the open cell document and writes the loading report.
void LoadCellsFromDocument();

#endif
