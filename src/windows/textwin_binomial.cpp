/*
 * Menu commands for variable rule analysis. Both binomial commands go through runBinomial, which
 * stops unless the engine is idle, the cells are ready and no knock-outs were found, and then runs
 * the analysis under an EngineBusy mark. The cells menu's check marks mirror the two global
 * options and set them.
 */
#include "windows/textwin.h"

#include "documents/docwriter.h"
#include "engine/binomial.h"
#include "engine/cells.h"
#include "framework/busy.h"
#include "framework/prompts.h"

#include <QAction>

void TextWin::binomialUpAndDown()
{
    runBinomial(true);
}

void TextWin::binomialOneLevel()
{
    runBinomial(false);
}

void TextWin::multinomial()
{
    showMessage(tr("Multinomial case not yet implemented"));
}

void TextWin::prepareCellsMenu()
{
    mCentreFactorsAction->setChecked(gCentreFactors);
    mShowModelFitAction->setChecked(gShowModelFit);
}

// The analysis takes both options once when it starts, so a toggle while one
// runs only affects the next.
void TextWin::centreFactorsChanged(bool on)
{
    gCentreFactors = on;
}

void TextWin::showModelFitChanged(bool on)
{
    gShowModelFit = on;
}

void TextWin::runBinomial(bool stepping)
{
    if (refuseWhileBusy())
        return;
    if (!CellsReady())
        return;
    // Knock-outs or singletons block the run with a warning before anything is marked busy.
    if (gKnockoutFound) {
        warningBox(this, tr("Pellamor"),
                   tr("The cells cannot be used for variable rule analysis because of knock-outs "
                      "or singletons."));
        return;
    }
    EngineBusy busy;
    BinomialAnalysis(stepping);
}
