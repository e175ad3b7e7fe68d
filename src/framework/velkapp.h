#ifndef VELKAPP_H
#define VELKAPP_H

#include <QApplication>
#include <QList>

class QAction;
class VelkWin;

// The application base: the list of document windows, the Window menu's
// activation and Exit with its save prompts.
class VelkApp : public QApplication
{
    Q_OBJECT

public:
    VelkApp(int& argc, char** argv);
    ~VelkApp() override;

    virtual QString appName() = 0;
    virtual void openDocument(const QString& fileName) = 0;
    virtual void notImplemented(QAction* action) = 0;

    void showNotImplemented(QAction* action);

    static VelkApp* instance();

    // The end-of-program connection: lastWindowClosed() ends the program,
    // unless files handed over by other starts still wait to open here.
    void connectLastWindowClosed();
    void disconnectLastWindowClosed();
    bool lastWindowClosedConnected() const;

    // Whether a file that another start hands over is taken now: not from
    // Exit on, nor once the last window has gone, so that the start keeps
    // trying and opens the file itself when this program has ended (or hands
    // it over after all when the quit is cancelled).
    bool takesOpenRequests() const;
    // The files handed over have all been opened or dropped: a program that
    // stayed only for them ends when no window is left.
    void openRequestsSettled();

    bool quitting = false;
    QList<VelkWin*> windows;
    quint16 appAtom = 0;
    quint16 topicAtom = 0;

public slots:
    void windowMenuActivated(int index);
    void queryQuit();

private:
    void endProgram();
    // The program's last window has gone: it ends, or stays only for the
    // files handed over that wait to open.
    bool leftWithoutWindow() const;

    QMetaObject::Connection mQuitConnection;
};

// Suspends the end-of-program connection for its scope and restores it as it was.
class QuitConnectionSuspender
{
public:
    QuitConnectionSuspender();
    ~QuitConnectionSuspender();
    QuitConnectionSuspender(const QuitConnectionSuspender&) = delete;
    QuitConnectionSuspender& operator=(const QuitConnectionSuspender&) = delete;

private:
    bool mWasConnected;
};

#endif
