#include "windows/textwin.h"

#include "dialogs/crossreffinddlg.h"
#include "dialogs/finddlg.h"
#include "dialogs/specifydlg.h"
#include "documents/tokendoc.h"
#include "framework/prompts.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// The one search dialog, of the kind asked for: a dialog of the other kind
// gives way to a new one, placed to the right of the factor specification
// dialog and below the window the command came from.
template <typename Dialog>
QWidget* searchDialog(QWidget* from)
{
    if (gFindDlg && !qobject_cast<Dialog*>(gFindDlg)) {
        delete gFindDlg;
        gFindDlg = nullptr;
    }
    if (gFindDlg)
        return gFindDlg;
    gFindDlg = new Dialog;
    const QRect window = from->frameGeometry();
    QPoint place(gSpecifyDlg ? gSpecifyDlg->frameGeometry().right() : window.left(), window.bottom());
    const QSize size = gFindDlg->sizeHint();
    // Below a tall window the dialog would open off screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        place.setX(qBound(area.left(), place.x(), qMax(area.left(), area.right() - size.width())));
        place.setY(qBound(area.top(), place.y(), qMax(area.top(), area.bottom() - size.height())));
    }
    // The new dialog has no frame yet: its contents go where its frame will
    // leave them, judged by the frame of the window it comes from.
    const QPoint decoration = from->geometry().topLeft() - window.topLeft();
    gFindDlg->setGeometry(QRect(place + decoration, size));
    return gFindDlg;
}

void showSearchDialog(QWidget* dialog)
{
    dialog->raise();
    dialog->activateWindow();
    dialog->show();
}

} // namespace

void TextWin::find()
{
    showSearchDialog(searchDialog<FindDlg>(this));
}

void TextWin::crossRefFind()
{
    showSearchDialog(searchDialog<CrossRefFindDlg>(this));
}

void TextWin::findNext()
{
    if (auto* dlg = qobject_cast<FindDlg*>(gFindDlg))
        dlg->next();
    else if (auto* dlg = qobject_cast<CrossRefFindDlg*>(gFindDlg))
        dlg->next();
    else
        beep();
}

