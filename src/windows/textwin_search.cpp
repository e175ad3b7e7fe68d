#include "windows/textwin.h"

void TextWin::find()
{
    notYetAvailable();
}

void TextWin::crossRefFind()
{
    notYetAvailable();
}

void TextWin::findNext()
{
    notYetAvailable();
}

void TextWin::crossTabulation()
{
    notYetAvailable();
}

