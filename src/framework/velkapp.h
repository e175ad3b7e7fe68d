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

    // The end-of-program connection: lastWindowClosed() to quit().
    void connectLastWindowClosed();
    void disconnectLastWindowClosed();
    bool lastWindowClosedConnected() const;

    bool quitting = false;
    QList<VelkWin*> windows;
    quint16 appAtom = 0;
    quint16 topicAtom = 0;

public slots:
    void windowMenuActivated(int index);
    void queryQuit();

private:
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
