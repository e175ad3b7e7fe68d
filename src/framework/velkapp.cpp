#include "framework/velkapp.h"

#include "framework/prompts.h"
#include "framework/velkwin.h"

#include <QAction>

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
        mQuitConnection = connect(this, &QGuiApplication::lastWindowClosed, this, &QCoreApplication::quit);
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
