/*
 * Holds the analysis state that the engine shares as globals: the cell list, the recoded groups
 * with their factor lists, the token totals for each application value, and the option flags.
 * InitAnalysisGlobals resets all of it. ClearCells empties only the loaded cells, the groups, the
 * application values and the totals. Cells, groups and factors form singly linked lists: a cell
 * list is freed through its head, and a group list is freed through DeleteGroups. The listing
 * functions write to the result document, and CellsReady is the check an analysis makes before it
 * uses the cells.
 */
#include "engine/cells.h"

#include "documents/docwriter.h"
#include "framework/prompts.h"
#include "framework/textutil.h"

#include <cstring>

Cell* gCells = nullptr;
int gCellCount = 0;
Group* gGroups = nullptr;
int gGroupCount = 0;
int gTotalsByValue[kMaxAppValues] = {};
int gTokenTotal = 0;
bool gKnockoutFound = false;
Cell* gLastRunCells = nullptr;
QString gAppValues;
int gAppValueCount = 0;
bool gTokensChecked = false;
bool gAskFillChar = true;
QChar gFillChar(QLatin1Char('/'));
bool gCentreFactors = false;
bool gShowModelFit = false;
bool gCellsModified = false;
int gTokenCount = 0;
int gSpecCount = 0;

Cell::Cell()
{
    // counts has no member initialiser, so each of its kMaxAppValues totals is zeroed here.
    std::memset(counts, 0, sizeof counts);
}

Cell::~Cell()
{
    // Unlink before deleting so that no destructor recurses down the list.
    Cell* rest = next;
    next = nullptr;
    while (rest) {
        Cell* after = rest->next;
        // Without this, deleting rest would run its own destructor over the same tail, and this
        // loop would then delete cells that are already freed.
        rest->next = nullptr;
        delete rest;
        rest = after;
    }
}

Factor::Factor()
{
    std::memset(counts, 0, sizeof counts);
}

void DeleteCells(Cell* head)
{
    delete head;
}

void DeleteGroups(Group* head)
{
    while (head) {
        Group* nextGroup = head->next;
        // Factor has no destructor that follows next, so each group's factors are freed one by one
        // here before the group itself.
        Factor* f = head->firstFactor;
        while (f) {
            Factor* nextFactor = f->next;
            delete f;
            f = nextFactor;
        }
        delete head;
        head = nextGroup;
    }
}

void InitAnalysisGlobals()
{
    DeleteCells(gCells);
    gCells = nullptr;
    gCellCount = 0;
    DeleteGroups(gGroups);
    gGroups = nullptr;
    gGroupCount = 0;
    std::memset(gTotalsByValue, 0, sizeof gTotalsByValue);
    gTokenTotal = 0;
    gKnockoutFound = false;
    DeleteCells(gLastRunCells);
    gLastRunCells = nullptr;
    gAppValues = QString();
    gAppValueCount = 0;
    gTokensChecked = false;
    gAskFillChar = true;
    gFillChar = QLatin1Char('/');
    gCentreFactors = false;
    gShowModelFit = false;
    gCellsModified = false;
    gTokenCount = 0;
    gSpecCount = 0;
}

// Unlike InitAnalysisGlobals, this leaves gLastRunCells, gGroupCount, gAppValueCount and the
// option flags as they are.
void ClearCells()
{
    DeleteCells(gCells);
    gCells = nullptr;
    DeleteGroups(gGroups);
    gGroups = nullptr;
    gAppValues = QString();
    std::memset(gTotalsByValue, 0, sizeof gTotalsByValue);
    gTokenTotal = 0;
    gCellCount = 0;
    gKnockoutFound = false;
}

int FactorIndex(QChar code, Group* group)
{
    // Only the first factorCount characters of factors are searched: with factors "abc" and
    // factorCount 2, the code 'c' is not searched for.
    return int(findChar(QStringView(group->factors).left(group->factorCount), code));
}

Factor* FactorByOrdinal(int ordinal, Group* group)
{
    Factor* f = group->firstFactor;
    // This is a linear search, and it returns null when no factor of the group has that ordinal.
    while (f && f->ordinal != ordinal)
        f = f->next;
    return f;
}

void AppendFactor(Factor* factor, Group* group)
{
    // Clearing next makes the appended factor the end of the list, even if it still pointed
    // somewhere else.
    factor->next = nullptr;
    if (!group->firstFactor) {
        group->firstFactor = factor;
        return;
    }
    // Each append walks the whole list to its last factor.
    Factor* last = group->firstFactor;
    while (last->next)
        last = last->next;
    last->next = factor;
}

void ReportCellsInMemory()
{
    if (!gCells) {
        showMessage(QStringLiteral("There are currently no cells in memory. Cells may be loaded either "
                                   "directly from a cell file, OR by processing a token file with a "
                                   "condition file."));
        return;
    }
    DocWriter out(rslt);
    out.writeHeader(QStringLiteral("GROUPS IN MEMORY:"));
    ListGroups();
    out.write(QStringLiteral("\n"));
    out.writeHeader(QStringLiteral("CELLS IN MEMORY:"));
    ListCells(gCells);
    out.write(QStringLiteral("\n"));
}

void ListGroups()
{
    DocWriter out(rslt);
    for (Group* g = gGroups; g; g = g->next) {
        // Group 3 at column 7 with the 4 factors "abcd" gives "3( 7)  4 factors:  abcd".
        out.writeLine(QStringLiteral("%1(%2)  %3 factors:  %4")
                          .arg(QString::number(g->number), QStringLiteral("%1").arg(g->column, 2),
                               QString::number(g->factorCount), g->factors));
    }
}

void ListCells(Cell* head)
{
    DocWriter out(rslt);
    QString text;
    for (Cell* c = head; c; c = c->next) {
        // Only the first two application values' counts are shown, each right-aligned in three
        // places, and the code is cut to gGroupCount characters: counts 12 and 5 with code "ab"
        // give " 12  5  ab".
        text += QStringLiteral("%1").arg(c->counts[0], 3);
        text += QStringLiteral("%1").arg(c->counts[1], 3);
        text += QLatin1String("  ");
        text += c->code.left(gGroupCount);
        text += QLatin1Char('\n');
    }
    // The whole listing is built first and then written in one call.
    out.write(text);
}

bool CellsPresent()
{
    if (!gCells) {
        showMessage(QStringLiteral("There are no cells!"));
        return false;
    }
    if (!gGroups) {
        showMessage(QStringLiteral("There are no recoded groups!"));
        return false;
    }
    return true;
}

bool CellsReady()
{
    if (!CellsPresent())
        return false;
    if (gCellsModified) {
        const int answer = questionBox(nullptr, QStringLiteral("Pellamor"),
                                       QStringLiteral("You have modified the cell window since loading.\n"
                                                      "Do you wish to continue, using the old cells in memory?"),
                                       {PromptButton::ok(), PromptButton::cancel()}, 0, 1);
        // Answer 1 is the second button, Cancel. Any other answer goes on with the cells as they
        // were loaded.
        if (answer == 1)
            return false;
    }
    return true;
}

bool OneValueMode()
{
    // With the values "a " the count is 2 and position 1 holds a blank, so this is true; with "ab"
    // it is false.
    return gAppValueCount == 2 && charAt(gAppValues, 1) == QLatin1Char(' ');
}
