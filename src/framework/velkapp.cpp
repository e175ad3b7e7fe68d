#include "framework/velkapp.h"

#include "framework/openrequests.h"
#include "framework/prompts.h"
#include "framework/velkwin.h"

#include <QAction>
#include <QWindow>

namespace {

// A window shown that keeps the program running, as the toolkit counts them
// for lastWindowClosed(): top-level, not a transient box or popup.
bool windowKeepsProgram()
{
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget* w : all) {
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && w->testAttribute(Qt::WA_QuitOnClose) && type != Qt::Popup && type != Qt::ToolTip
            && !(w->windowHandle() && w->windowHandle()->transientParent()))
            return true;
    }
    return false;
}

} // namespace

VelkApp::VelkApp(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // The program decides itself when it ends (see connectLastWindowClosed).
    setQuitOnLastWindowClosed(false);
}

VelkApp::~VelkApp()
{
    windows.clear();
}

VelkApp* VelkApp::instance()
{
    return qobject_cast<VelkApp*>(QCoreApplication::instance());
}

void VelkApp::showNotImplemented(QAction* action)
{
    const QString text = action ? action->iconText() : QString();
    informationBox(nullptr, tr("Sorry"), tr("\"%1\" not implemented.").arg(text));
}

void VelkApp::connectLastWindowClosed()
{
    if (!mQuitConnection)
        mQuitConnection = connect(this, &QGuiApplication::lastWindowClosed, this, &VelkApp::endProgram);
}

void VelkApp::disconnectLastWindowClosed()
{
    if (mQuitConnection) {
        disconnect(mQuitConnection);
        mQuitConnection = QMetaObject::Connection();
    }
}

bool VelkApp::lastWindowClosedConnected() const
{
    return bool(mQuitConnection);
}

void VelkApp::endProgram()
{
    // A start that handed a file over has ended, trusting this program with
    // it: the file opens here, and the program goes on.
    if (!openRequestsWaiting())
        quit();
}

bool VelkApp::leftWithoutWindow() const
{
    return lastWindowClosedConnected() && !windowKeepsProgram();
}

bool VelkApp::takesOpenRequests() const
{
    return !quitting && !leftWithoutWindow();
}

void VelkApp::openRequestsSettled()
{
    if (leftWithoutWindow())
        endProgram();
}

void VelkApp::windowMenuActivated(int index)
{
    if (index < 0 || index >= windows.size())
        return;
    VelkWin* w = windows.at(index);
    w->raise();
    w->activateWindow();
}

void VelkApp::queryQuit()
{
    quitting = true;
    while (!windows.isEmpty()) {
        VelkWin* w = windows.last();
        if (!w->close())
            break;
        windows.removeOne(w);
    }
    quitting = false;
}

QuitConnectionSuspender::QuitConnectionSuspender()
{
    VelkApp* app = VelkApp::instance();
    mWasConnected = app && app->lastWindowClosedConnected();
    if (mWasConnected)
        app->disconnectLastWindowClosed();
}

QuitConnectionSuspender::~QuitConnectionSuspender()
{
    VelkApp* app = VelkApp::instance();
    if (mWasConnected && app)
        app->connectLastWindowClosed();
}
