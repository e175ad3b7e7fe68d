#include "app/pmapp.h"
#include "app/startup.h"

#include <QSplashScreen>

int main(int argc, char** argv)
{
    PMApp app(argc, argv);
    setApplicationIdentity();

    app.makeSplash();
    app.splash->show();
    InitProgramState();
    app.splash->hide();

    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1)
        app.openDocument(args.at(1));
    // A file that opened no document must not leave the program without a window.
    bool anyDocument = false;
    for (VelkDoc* doc : gDoc)
        anyDocument = anyDocument || doc;
    if (!anyDocument)
        app.newTokens();

    app.connectLastWindowClosed();
    const int result = app.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
