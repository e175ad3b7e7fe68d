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
#include <algorithm>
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
bool tokenFitsGroups(QStringView code)
{
    int walked = 0;
    for (Group* g = gGroups; g; g = g->next, ++walked) {
        const QChar c = walked < code.size() ? code.at(walked) : QChar();
        if (c == gSlash || FactorIndex(c, g) >= 0)
            continue;
        if (g->factorCount >= kMaxFactors) {
            showMessage(QStringLiteral("Too many factors!\nThe maximum is %1.").arg(kMaxFactors));
            return false;
        }
    }
    return walked == gGroupCount && code.size() == gGroupCount;
}

void countIntoGroups(QStringView code, QChar value)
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
    const auto found = index.byCode.constFind(code);
    if (found != index.byCode.cend()) {
        CountDependent(found.value()->counts, value);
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

// Counts one recoded token, its dependent value apart from its code.
void countToken(QChar value, const QString& code)
{
    if (!tokenFitsGroups(code)) {
        showMessage(QStringLiteral("Error in Process1Token!"));
        return;
    }
    CountDependent(gTotalsByValue, value);
    countIntoGroups(code, value);
    countIntoCells(code, value);
}

// The loop over all tokens counts a token of a known cell into the totals
// and the cell alone; the groups' factors get their counts afterwards, from
// the cells (countFactorsFromCells). A new cell's token goes the whole way.
void countTokenOfLoop(QChar value, const QString& code)
{
    CellIndex& index = currentCellIndex();
    const auto found = index.byCode.constFind(code);
    if (found == index.byCode.cend()) {
        countToken(value, code);
        return;
    }
    CountDependent(gTotalsByValue, value);
    CountDependent(found.value()->counts, value);
}

// Every token is in one cell, and a cell's code names its factors, so a
// factor's counts are the sums of its cells' counts.
void countFactorsFromCells()
{
    for (Group* g = gGroups; g; g = g->next) {
        for (Factor* f = g->firstFactor; f; f = f->next)
            std::fill(std::begin(f->counts), std::end(f->counts), 0);
    }
    for (const Cell* cell = gCells; cell; cell = cell->next) {
        int i = 0;
        for (Group* g = gGroups; g; g = g->next, ++i) {
            const QChar c = charAt(cell->code, i);
            if (c == gSlash)
                continue;
            Factor* f = FactorByOrdinal(FactorIndex(c, g), g);
            if (!f)
                continue;
            for (int k = 0; k < kMaxAppValues; ++k)
                f->counts[k] += cell->counts[k];
        }
    }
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
        if (!RecodeTokensIntoCells()) {
            // Cells of part of the tokens would pass for all of them.
            releaseCellIndex();
            const QString chosen = gAppValues;
            ClearCells();
            gAppValues = chosen;
            return false;
        }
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
    // Half a character would make a cell code that no file can hold.
    if (firstSurrogate(recoded) >= 0) {
        showMessage(QStringLiteral("Error in Process1Token!"));
        return;
    }
    countToken(charAt(recoded, 0), recoded.mid(1));
}

bool RecodeTokensIntoCells()
{
    TextDoc* doc = textDoc(tokn);
    if (!doc)
        return true;
    // The text is read once and walked in place; the recoded token and its
    // code go into two strings that every token reuses.
    const QString text = doc->text();
    Progress progress(QStringLiteral("Recoding tokens to create cells..."), false,
                      nonEmptyLineCount(text));
    QString recoded;
    QString code;
    // The label text is rebuilt only when the count changes.
    QString label;
    int labelled = 0;
    int tokenNumber = 0;
    const bool counted = forEachLine(text, [&](QStringView line, int lineNumber) {
        if (line.isEmpty())
            return true;
        if (line.front() == QLatin1Char('(')) {
            ++tokenNumber;
            if (RecodeTokenInto(line.mid(1), recoded) && !recoded.isEmpty()) {
                if (RefuseNonFactorRecoded(line, recoded, tokenNumber, lineNumber,
                                           QStringLiteral("Error in Process1Token!")))
                    return false;
                code.resize(recoded.size() - 1);
                std::copy(recoded.cbegin() + 1, recoded.cend(), code.begin());
                countTokenOfLoop(recoded.at(0), code);
            }
        }
        if (gCellCount > 0 && Progress::labelDue()) {
            if (gCellCount != labelled) {
                labelled = gCellCount;
                label = QStringLiteral("Cell# %1").arg(gCellCount);
            }
            Progress::updateLabel(label);
        }
        Progress::step();
        return true;
    });
    if (!counted)
        return false;
    countFactorsFromCells();
    return true;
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
