#include "analysis.h"

#include "documents/textdoc.h"
#include "engine/binomial.h"
#include "engine/cells.h"
#include "engine/crosstab.h"
#include "framework/busy.h"
#include "framework/prompts.h"

#include <QCoreApplication>

namespace {

int resultsLength()
{
    TextDoc* doc = textDoc(rslt);
    return doc ? doc->text().size() : 0;
}

} // namespace

int runAnalysis(bool stepping)
{
    // The same checks as the Cells menu makes before either binomial command.
    if (!CellsReady())
        return 1;
    if (gKnockoutFound) {
        warningBox(nullptr, QStringLiteral("Pellamor"),
                   QCoreApplication::translate("TextWin",
                                               "The cells cannot be used for variable rule analysis "
                                               "because of knock-outs or singletons."));
        return 1;
    }
    const int before = resultsLength();
    EngineBusy busy;
    BinomialAnalysis(stepping);
    // A refused analysis writes nothing; its message has gone to stderr.
    return resultsLength() > before ? 0 : 1;
}

int runCrossTabulation()
{
    // The same check as the Cells menu makes first.
    if (!CellsReady())
        return 1;
    const int before = resultsLength();
    EngineBusy busy;
    CrossTabulate();
    return resultsLength() > before ? 0 : 1;
}
