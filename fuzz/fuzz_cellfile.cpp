// The cell-file reader: a cell file that reads writes back as a file that
// reads into the same cells and holds no half of a character, and its factor
// report shows finite numbers.

#include "fuzzsupport.h"

#include "documents/textdoc.h"
#include "engine/cellfiles.h"
#include "engine/cells.h"
#include "engine/factorreport.h"
#include "framework/textutil.h"

namespace {

TextDoc* document(DocKind kind)
{
    // Makes an empty document of this kind only when none is open, so every input after the first
    // reuses the same one.
    if (!gDoc[kind])
        newDocument(kind, QString());
    return textDoc(kind);
}

QString counts(const int* values)
{
    QString out;
    // Each of the kMaxAppValues counts follows a space: counts {3, 0} with two values give " 3 0".
    for (int k = 0; k < kMaxAppValues; ++k)
        out += QLatin1Char(' ') + QString::number(values[k]);
    return out;
}

// Everything the reader builds.
QString cellState()
{
    // Two parses are compared through this text, so every field the reader sets must appear in it.
    QString out = QStringLiteral("values [%1] %2, groups %3\n")
                      .arg(gAppValues, QString::number(gAppValueCount), QString::number(gGroupCount));
    for (Group* g = gGroups; g; g = g->next) {
        out += QStringLiteral("group %1 col %2 n %3 [%4]\n")
                   .arg(QString::number(g->number), QString::number(g->column),
                        QString::number(g->factorCount), g->factors);
        for (Factor* f = g->firstFactor; f; f = f->next)
            out += QStringLiteral("  factor %1 [%2]%3\n")
                       .arg(QString::number(f->ordinal), QString(f->code), counts(f->counts));
    }
    for (Cell* c = gCells; c; c = c->next)
        out += QStringLiteral("cell [%1]%2\n").arg(c->code, counts(c->counts));
    out += QStringLiteral("cells %1 totals%2 tokens %3\n")
               .arg(QString::number(gCellCount), counts(gTotalsByValue), QString::number(gTokenTotal));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    initFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TextDoc* cells = document(sell);
    // The bytes are read as a file in the current format would be.
    cells->setText(decodeFileText(inputBytes(data, size), importCurrent));
    // An input the reader refuses is no finding; clearing the cells keeps them from reaching the
    // next input.
    if (!ParseCellDocument()) {
        ClearCells();
        return 0;
    }
    // Taken before the written text replaces the document's text.
    const QString read = cellState();
    const QString written = CellFileText();
    checkWholeCharacters(written, "a written cell file holds whole characters");
    cells->setText(written);
    if (!ParseCellDocument())
        fuzzFailure("a written cell file reads", read + QStringLiteral("written:\n") + written);
    const QString reread = cellState();
    if (reread != read)
        fuzzFailure("a written cell file reads into the same cells",
                    read + QStringLiteral("read back:\n") + reread);

    TextDoc* results = document(rslt);
    // Emptied first, so the finite-number check sees only this input's factor report.
    results->setText(QString());
    WriteFactorInfo();
    checkFiniteNumbers(results->text(), "the factor report shows finite numbers");
    // The next input starts without these cells.
    ClearCells();
    return 0;
}
