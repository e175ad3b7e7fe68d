/*
 * Implements the document window base. Each window adds itself to the application's window list
 * when built and removes itself when destroyed; that list feeds the Window menu and is what Exit
 * closes. Closing goes through closeEvent, which refuses while an engine command runs and
 * otherwise asks queryClose, whose wording depends on whether the application is quitting.
 * maybeSave then offers Save, Don't Save or Cancel and saves through the subclass's save(). Save
 * As goes through saveUnderNewName and getSaveFileName with its replace prompt, and a subclass's
 * own save ends in finishSave.
 */
#include "framework/velkwin.h"

#include "app/pmapp.h"
#include "framework/busy.h"
#include "framework/prompts.h"
#include "framework/velkapp.h"
#include "framework/velkdoc.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QStatusBar>

VelkWin::VelkWin(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
{
    // Without an application object the window stays out of the list, and so out of the Window
    // menu and Exit.
    if (VelkApp* app = VelkApp::instance())
        app->windows.append(this);
}

VelkWin::~VelkWin()
{
    // Removing itself keeps windowMenuActivated and queryQuit from reaching a window that no
    // longer exists.
    if (VelkApp* app = VelkApp::instance())
        app->windows.removeOne(this);
}

void VelkWin::closeEvent(QCloseEvent* event)
{
    // Closing a window frees its document, which a running engine command may
    // still be reading.
    if (EngineBusy::active() && !EngineBusy::closingAllowed()) {
        beep();
        event->ignore();
        return;
    }
    // The save prompt runs an event loop; nothing opens from there.
    OpenRequestHold closing;
    // Only Don't Save, or Save followed by a successful write, lets the window close.
    if (queryClose())
        event->accept();
    else
        event->ignore();
}

bool VelkWin::queryClose()
{
    VelkApp* app = VelkApp::instance();
    // queryQuit sets quitting, so during Exit the cancel button reads "Cancel Quit" instead of
    // "Cancel Close".
    if (app && app->quitting)
        return maybeSave(tr("Quit"), tr("quitting"));
    return maybeSave(tr("Close"), tr("closing"));
}

bool VelkWin::maybeSave(const QString& action, const QString& verb)
{
    // Nothing can be lost without a document or without changes, so the window closes at once.
    if (!document || !document->isModified())
        return true;
    VelkApp* app = VelkApp::instance();
    const QString text = tr("The document \"%1\" contains unsaved changes.\n"
                            "Do you want to save the changes before %2?")
                             .arg(document->title(), verb);
    // Save is the default (index 0) and Cancel the escape button (index 2), so Escape or closing
    // the box cancels; only index 1 closes without saving.
    const int answer = informationBox(this, app ? app->appName() : QString(), text,
                                      {tr("&Save"), tr("&Don't Save"), tr("&Cancel %1").arg(action)},
                                      0, 2);
    // A save that fails or is cancelled keeps the window open.
    if (answer == 0)
        return save();
    return answer == 1;
}

QString VelkWin::getSaveFileName(const QString& startWith, const QString& filter)
{
    const QString name = prompts()->getSaveFileName(this, startWith, filter);
    // An empty name means the dialog was cancelled and is passed on as it is.
    if (name.isEmpty())
        return name;
    if (QFileInfo::exists(name)) {
        VelkApp* app = VelkApp::instance();
        const QString text = tr("A file called %1 already exists\nare you sure you want to replace it?")
                                 .arg(QFileInfo(name).fileName());
        // Only an explicit Yes replaces the file; Escape or closing the box keeps it.
        const int answer = informationBox(this, app ? app->appName() : QString(), text,
                                          {PromptButton::yes(), PromptButton::no()}, 0, 1);
        if (answer != 0)
            return QString();
    }
    return name;
}

bool VelkWin::finishSave(bool written)
{
    if (!written)
        return false;
    document->setModified(false);
    statusBar()->showMessage(tr("Saved %1").arg(document->fileName()));
    return true;
}

bool VelkWin::saveUnderNewName()
{
    if (!document)
        return false;
    QString proposed = document->fileName();
    // A document with no file yet proposes the window title inside the last directory, e.g.
    // "Untitled" there.
    if (proposed.isEmpty())
        proposed = gLastOpenDir + QLatin1Char('/') + windowTitle();
    const QString name = getSaveFileName(proposed, QString());
    if (name.isEmpty())
        return false;
    // The directory of the chosen file becomes the start of the next proposal for an unnamed
    // document.
    gLastOpenDir = QFileInfo(name).absolutePath();
    // The name is set before save() so that save() finds it and writes instead of coming back
    // here; the title changes even if the write then fails.
    document->setFileName(name);
    return save();
}

void VelkWin::prepareWindowMenu()
{
    QMenu* menu = windowMenu();
    if (!menu)
        return;
    // The menu is rebuilt from the current list each time; clear deletes the items it made before.
    menu->clear();
    VelkApp* app = VelkApp::instance();
    if (!app)
        return;
    const QList<VelkWin*> list = app->windows;
    for (int i = 0; i < list.size(); ++i) {
        VelkWin* w = list.at(i);
        QString caption = w->windowTitle();
        // A lone ampersand would mark a shortcut letter; doubled, it shows as written, so "A&B"
        // becomes "A&&B".
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* item = menu->addAction(caption);
        item->setCheckable(true);
        item->setChecked(w == this);
        // Each item keeps its position in the list at the time the menu was built;
        // windowMenuActivated checks that index against the list again.
        connect(item, &QAction::triggered, app, [app, i] { app->windowMenuActivated(i); });
    }
}

// The base window has no text and so ignores the preferences.
void VelkWin::applyPreferences(const TextPreferences&)
{
}
