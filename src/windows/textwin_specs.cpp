/*
 * Factor specification commands. Generating asks first, because its scan replaces the current
 * specifications, and listing runs under the same busy guard. Showing the dialog brings the one
 * global dialog forward, or beeps when there is none.
 */
#include "windows/textwin.h"

#include "dialogs/specifydlg.h"
#include "documents/tokendoc.h"
#include "engine/specs.h"
#include "framework/busy.h"
#include "framework/prompts.h"

void TextWin::generateFactorSpecs()
{
    if (refuseWhileBusy())
        return;
    const int answer = questionBox(
        this, tr("Pellamor"),
        tr("Generate factor specifications by scanning tokens?\n\n"
           "(These will replace the current factor specifications.)"),
        {PromptButton::ok(), PromptButton::cancel()}, 0, 1);
    // Answer 0 is OK, the first button; any other answer stops.
    if (answer != 0)
        return;
    EngineBusy busy;
    ScanTokensForSpecs();
}

void TextWin::showFactorSpecs()
{
    if (refuseWhileBusy())
        return;
    EngineBusy busy;
    ListFactorSpecs();
}

void TextWin::showFactorDialog()
{
    if (!gSpecifyDlg) {
        beep();
        return;
    }
    gSpecifyDlg->raise();
    gSpecifyDlg->activateWindow();
    gSpecifyDlg->show();
}
