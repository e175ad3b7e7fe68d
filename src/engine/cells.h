#ifndef CELLS_H
#define CELLS_H

#include <QChar>
#include <QString>

class CondGroup;

const int kMaxAppValues = 9;

// A scattergram dot position that no picture can show.
const int kOffPicture = -1000000;

// One combination of factors with its token counts per application value.
// A list owns its cells: deleting the head frees the whole list (iteratively,
// so a list of millions of cells needs no deep stack).
struct Cell
{
    Cell();
    ~Cell();
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;

    QString code;
    int counts[kMaxAppValues];
    double logit = 0.0;
    double expected = 0.0;
    // Pixel centre of the cell's scattergram dot (combined cells of the last run).
    int dotX = kOffPicture;
    int dotY = kOffPicture;
    Cell* next = nullptr;
};

struct Factor
{
    Factor();

    int ordinal = 0;
    QChar code = QLatin1Char(' ');
    int counts[kMaxAppValues];
    double weight = 0.0;
    double innerWeight = 0.0;
    double outerWeight = 0.0;
    double gradient = 0.0;
    double hessian = 0.0;
    double savedWeight = 0.0;
    Factor* next = nullptr;
};

struct Group
{
    int number = 0;
    int column = 0;
    int factorCount = 0;
    int tokenTotal = 0;
    QString factors;
    Factor* firstFactor = nullptr;
    bool included = false;
    Group* next = nullptr;
};

extern Cell* gCells;
extern int gCellCount;
extern Group* gGroups;
extern int gGroupCount;
extern int gTotalsByValue[kMaxAppValues];
extern int gTokenTotal;
extern bool gKnockoutFound;
extern Cell* gLastRunCells;
extern CondGroup* gCondGroups;
extern QString gAppValues;
extern int gAppValueCount;
extern bool gTokensChecked;
extern bool gAskFillChar;
extern QChar gFillChar;
extern bool gCentreFactors;
extern bool gShowModelFit;
extern bool gCellsModified;
extern int gTokenCount;
extern int gSpecCount;

void InitAnalysisGlobals();
void ClearCells();
// Frees a list of groups with their factors.
void DeleteGroups(Group* head);
// Frees a list of cells (the head owns the rest).
void DeleteCells(Cell* head);

int FactorIndex(QChar code, Group* group);
Factor* FactorByOrdinal(int ordinal, Group* group);
void AppendFactor(Factor* factor, Group* group);

void ReportCellsInMemory();
void ListGroups();
void ListCells(Cell* head);
bool CellsReady();
// The first checks of CellsReady: cells and groups are in memory (else a message).
bool CellsPresent();

// True when a single application value was chosen: the blank second value
// then stands for every other value of the dependent variable.
bool OneValueMode();

#endif
