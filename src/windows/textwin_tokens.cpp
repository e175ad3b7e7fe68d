/*
 * Token file and recode commands: each refuses while the engine is busy and wraps its engine call
 * in an EngineBusy mark. Checking records its outcome in gTokensChecked, which is cleared when
 * there is no token file. Recoding to a new token file needs both a token and a condition document
 * and a Yes to a question that names both by title.
 */
#include "windows/textwin.h"

#include "dialogs/recodedlg.h"
#include "documents/docwriter.h"
#include "documents/textdoc.h"
#include "engine/cells.h"
#include "engine/recode.h"
#include "engine/tokencheck.h"
#include "framework/busy.h"
#include "framework/prompts.h"

namespace {

// A title as a message shows it, its "&" not taken for a shortcut mark.
QString shownTitle(VelkDoc* doc)
{
    // Each & doubles: a title R&D becomes R&&D, which the message draws as a single &.
    return doc->title().replace(QLatin1String("&"), QLatin1String("&&"));
}

} // namespace

void TextWin::setFillCharacter()
{
    if (refuseWhileBusy())
        return;
    EngineBusy busy;
    AskFillCharacter();
}

void TextWin::checkTokens()
{
    if (refuseWhileBusy())
        return;
    // The check itself ends without a word when there is nothing to check.
    if (!gDoc[tokn]) {
        // Cleared here too, so an earlier passed check does not outlast the token file.
        gTokensChecked = false;
        showMessage(tr("This command requires a token file."));
        return;
    }
    EngineBusy busy;
    gTokensChecked = CheckTokenFile();
}

void TextWin::noRecode()
{
    if (refuseWhileBusy())
        return;
    EngineBusy busy;
    WriteIdentityRecode();
}

void TextWin::recodeSetup()
{
    if (refuseWhileBusy())
        return;
    EngineBusy busy;
    OpenRecodeDialog();
}

void TextWin::recodeToNewTokenFile()
{
    if (refuseWhileBusy())
        return;
    if (!gDoc[tokn] || !gDoc[cond]) {
        showMessage(tr("This command requires a condition file as well as a token file."));
        return;
    }
    const QString question =
        tr("Do you wish to generate a new token file by recoding the existing tokens \"%1\" "
           "using the conditions \"%2\"?")
            .arg(shownTitle(gDoc[tokn]), shownTitle(gDoc[cond]));
    const int answer = informationBox(this, tr("Pellamor"), question,
                                      {PromptButton::yes(), PromptButton::no()}, 0, 1);
    // Only Yes, the first button, goes on.
    if (answer != 0)
        return;
    EngineBusy busy;
    RecodeTokenFile();
}

void TextWin::showApplicationValues()
{
    // An empty list gets its own message rather than a blank after the colon.
    if (gAppValues.isEmpty())
        showMessage(tr("No application values have been specified yet."));
    else
        showMessage(tr("The application values are:  %1").arg(gAppValues));
}
