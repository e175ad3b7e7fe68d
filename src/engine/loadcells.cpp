/*
 * Loads cells into memory, either by creating them from the open token and condition documents or
 * by parsing the open cell document, after offering to discard any cells already loaded. Loading
 * from a cell document first writes a header and the file's trailer lines to the results document,
 * then writes the factor report on success or clears the cells on failure.
 */
#include "engine/loadcells.h"

#include "documents/docwriter.h"
#include "documents/progress.h"
#include "documents/textdoc.h"
#include "engine/cellcreation.h"
#include "engine/cellfiles.h"
#include "engine/cells.h"
#include "engine/factorreport.h"
#include "framework/prompts.h"

namespace {

const QString kCaption = QStringLiteral("Pellamor");

bool answeredYes(int answer)
{
    // Every prompt here lists yes before no, so answer 0 is yes.
    return answer == 0;
}

bool discardCellsInMemory()
{
    if (!gCells)
        return true;
    const int answer = warningBox(nullptr, kCaption,
                                  QStringLiteral("There are cells and groups already in memory. "
                                                 "Do you wish to discard them?"),
                                  {PromptButton::yes(), PromptButton::no()}, 0, 1);
    if (answeredYes(answer))
        ClearCells();
    // True only when memory is now empty: declining keeps the cells and stops the load.
    return !gCells;
}

void createInNewCellDocument()
{
    if (!newDocument(sell, QString()))
        return;
    CreateCells();
}

} // namespace

void LoadCells()
{
    if (!discardCellsInMemory())
        return;

    const bool cellDocument = gDoc[sell] != nullptr;
    // Without both a token and a condition document, only an open cell document can supply the
    // cells.
    if (!gDoc[tokn] || !gDoc[cond]) {
        if (cellDocument)
            LoadCellsFromDocument();
        else
            showMessage(QStringLiteral("You must open a token and a condition file, OR a cell file."));
        return;
    }

    const int answer = questionBox(nullptr, kCaption,
                                   QStringLiteral("Create cells from the data and conditions open on screen?"),
                                   {PromptButton::yes(), PromptButton::no()}, 0, 1);
    // Declining creation falls back to reading the open cell document, if there is one.
    if (!answeredYes(answer)) {
        if (cellDocument)
            LoadCellsFromDocument();
        return;
    }
    // An open cell document is closed first, and a refused close stops here; a new empty cell
    // document is then opened for CreateCells.
    if (cellDocument && !closeDocument(sell))
        return;
    createInNewCellDocument();
}

void LoadCellsFromDocument()
{
    if (!gDoc[sell])
        return;
    const QString title = gDoc[sell]->title();
    QString named = title;
    // Only the prompt's copy of the title has its ampersands doubled; the report writes the title
    // unchanged.
    named.replace(QLatin1Char('&'), QStringLiteral("&&"));
    const int answer = informationBox(nullptr, kCaption,
                                      QStringLiteral("Load cells directly from the cell window \"")
                                          + named + QStringLiteral("\"?"),
                                      {PromptButton::yes(), PromptButton::no()}, 0, 1);
    if (!answeredYes(answer))
        return;

    Progress progress(QStringLiteral("Cell loading"), true, 0);
    DocWriter out(rslt);
    out.writeHeader(QStringLiteral("CELL LOADING"));
    out.write(QString(gHeaderChar) + QStringLiteral("  Cell file: ") + title + QStringLiteral("\n"));
    for (const QString& line : CellTrailerLines())
        out.writeLine(line);
    if (ParseCellDocument()) {
        WriteFactorInfo();
        showMessage(QStringLiteral("Complete.\n%1 cells loaded.").arg(gCellCount));
    } else {
        // A failed parse discards whatever cells it had already read.
        ClearCells();
    }
}
