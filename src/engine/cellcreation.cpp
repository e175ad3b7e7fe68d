#include "engine/cellcreation.h"

#include "documents/docwriter.h"
#include "documents/progress.h"
#include "documents/textdoc.h"
#include "engine/cellfiles.h"
#include "engine/cells.h"
#include "engine/conditions.h"
#include "engine/factorreport.h"
#include "engine/factorspec.h"
#include "engine/recode.h"
#include "engine/tokencheck.h"
#include "framework/textutil.h"

#include <QHash>
#include <cstring>
#include <iterator>
#include <map>

namespace {

// Finds a token's cell without walking gCells. The hash answers the common
// case (the cell exists); a new code takes its predecessor from the ordered
// map, so the list stays sorted at logarithmic cost. The index describes the
// list it was built for; when gCells has been changed elsewhere it is rebuilt.
struct CellIndex
{
    QHash<QString, Cell*> byCode;
    std::map<QString, Cell*> byOrder;
    Cell* head = nullptr;
    int count = 0;
};

CellIndex& cellIndex()
{
    static CellIndex index;
    return index;
}

void releaseCellIndex()
{
    CellIndex& index = cellIndex();
    index.byCode.clear();
    index.byOrder.clear();
    index.head = nullptr;
    index.count = 0;
}

CellIndex& currentCellIndex()
{
    CellIndex& index = cellIndex();
    if (index.head == gCells && index.count == gCellCount && index.byCode.size() == gCellCount)
        return index;
    releaseCellIndex();
    for (Cell* cell = gCells; cell; cell = cell->next) {
        index.byCode.insert(cell->code, cell);
        index.byOrder.emplace(cell->code, cell);
    }
    index.head = gCells;
    index.count = gCellCount;
    return index;
}

// A token may only be counted when no group would exceed its factor limit;
// checked before anything is counted so the totals and the cells agree.
bool tokenFitsGroups(const QString& code)
{
    int walked = 0;
    for (Group* g = gGroups; g; g = g->next, ++walked) {
        const QChar c = charAt(code, walked);
        if (c == gSlash || FactorIndex(c, g) >= 0)
            continue;
        if (g->factorCount >= kMaxFactors) {
            showMessage(QStringLiteral("Too many factors!\nThe maximum is %1.").arg(kMaxFactors));
            return false;
        }
    }
    return walked == gGroupCount && code.size() == gGroupCount;
}

void countIntoGroups(const QString& code, QChar value)
{
    int i = 0;
    for (Group* g = gGroups; g; g = g->next, ++i) {
        const QChar c = code.at(i);
        if (c == gSlash)
            continue;
        const int k = FactorIndex(c, g);
        if (k >= 0) {
            CountDependent(FactorByOrdinal(k, g)->counts, value);
            continue;
        }
        g->factors += c;
        Factor* factor = new Factor;
        factor->ordinal = g->factorCount;
        factor->code = c;
        CountDependent(factor->counts, value);
        AppendFactor(factor, g);
        ++g->factorCount;
    }
}

void countIntoCells(const QString& code, QChar value)
{
    CellIndex& index = currentCellIndex();
    if (Cell* cell = index.byCode.value(code)) {
        CountDependent(cell->counts, value);
        return;
    }
    Cell* cell = NewCell(code, value);
    auto after = index.byOrder.lower_bound(code);
    if (after == index.byOrder.begin()) {
        cell->next = gCells;
        gCells = cell;
    } else {
        Cell* before = std::prev(after)->second;
        cell->next = before->next;
        before->next = cell;
    }
    index.byOrder.emplace_hint(after, code, cell);
    index.byCode.insert(code, cell);
    ++gCellCount;
    index.head = gCells;
    index.count = gCellCount;
}

QString hexAddress(const void* p)
{
    return QString::number(quintptr(p), 16);
}

void reportMissingDocument()
{
    showMessage(QStringLiteral("That's odd.  Tell Orvik about this:\n\ngDoc[tokn]=0x") + hexAddress(gDoc[tokn])
                + QStringLiteral(", gDoc[cond]=0x") + hexAddress(gDoc[cond])
                + QStringLiteral(", gDoc[sell]=") + hexAddress(gDoc[sell]));
}

QString documentText(DocKind kind)
{
    TextDoc* doc = textDoc(kind);
    return doc ? doc->text() : QString();
}

void writeCreationReport()
{
    DocWriter out(rslt);
    out.write(DocWriter::headerLine(QStringLiteral("CELL CREATION"))
              + QStringLiteral("\n    Name of token file: ") + documentTitle(tokn)
              + QStringLiteral("\nName of condition file: ") + documentTitle(cond)
              + QStringLiteral("\n"));
    out.write(documentText(cond));
    out.write(QStringLiteral("\n"));
    WriteFactorInfo();
    out.write(QStringLiteral("\n Name of new cell file: ") + documentTitle(sell)
              + QStringLiteral("\n\n"));
}

// The cells of this creation are made for the groups of this parse alone.
void startFromEmptyCells()
{
    DeleteCells(gCells);
    gCells = nullptr;
    gCellCount = 0;
    std::memset(gTotalsByValue, 0, sizeof gTotalsByValue);
    releaseCellIndex();
    InstallParsedGroups();
}

bool createCellsFromParse()
{
    if (!ChooseApplicationValues())
        return false;
    gKnockoutFound = false;
    if (!gDoc[tokn] || !gDoc[cond] || !gDoc[sell]) {
        reportMissingDocument();
        return false;
    }
    {
        Progress progress(QStringLiteral("Creating Cells..."), false, 0);
        startFromEmptyCells();
        RecodeTokensIntoCells();
        releaseCellIndex();
        gCellsModified = false;
        writeCreationReport();
    }
    if (TextDoc* cells = textDoc(sell))
        cells->raiseWindow();
    WriteCells();
    showMessage(QStringLiteral("Complete.\n%1 cells created.").arg(gCellCount));
    return true;
}

} // namespace

void CountDependent(int* counts, QChar value)
{
    if (OneValueMode()) {
        ++counts[value == charAt(gAppValues, 0) ? 0 : 1];
        return;
    }
    for (int i = 0; i < gAppValueCount; ++i) {
        if (charAt(gAppValues, i) == value)
            ++counts[i];
    }
}

Cell* NewCell(const QString& code, QChar value)
{
    Cell* cell = new Cell;
    cell->code = code;
    CountDependent(cell->counts, value);
    return cell;
}

void Process1Token(QString recoded)
{
    const QChar value = charAt(recoded, 0);
    const QString code = recoded.mid(1);
    if (!tokenFitsGroups(code)) {
        showMessage(QStringLiteral("Error in Process1Token!"));
        return;
    }
    CountDependent(gTotalsByValue, value);
    countIntoGroups(code, value);
    countIntoCells(code, value);
}

void RecodeTokensIntoCells()
{
    TextDoc* doc = textDoc(tokn);
    if (!doc)
        return;
    const QStringList lines = nonEmptyLines(doc->text());
    Progress progress(QStringLiteral("Recoding tokens to create cells..."), false, lines.size());
    // The label text is rebuilt only when the count changes.
    QString label;
    int labelled = 0;
    for (const QString& line : lines) {
        if (charAt(line, 0) == QLatin1Char('(')) {
            const QString recoded = RecodeToken(line.mid(1));
            if (!recoded.isEmpty())
                Process1Token(recoded);
        }
        if (gCellCount > 0) {
            if (gCellCount != labelled) {
                labelled = gCellCount;
                label = QStringLiteral("Cell# %1").arg(gCellCount);
            }
            Progress::updateLabel(label);
        }
        Progress::step();
    }
}

void CreateCells()
{
    // Both documents are read below; the command that starts creation checks
    // for them, but nothing here may rely on that.
    if (!gDoc[tokn] || !gDoc[cond]) {
        reportMissingDocument();
        return;
    }
    if (!gTokensChecked) {
        gTokensChecked = CheckTokenFile();
        if (!gTokensChecked)
            return;
    }
    const int error = ParseConditions();
    if (error != 0)
        ShowConditionError(error);
    else
        createCellsFromParse();
    ReleaseCondGroups();
}
