#include "app/pmapp.h"
#include "app/startup.h"
#include "framework/busy.h"
#include "framework/openrequests.h"

#include <QSplashScreen>

int main(int argc, char** argv)
{
    PMApp app(argc, argv);
    setApplicationIdentity();

    const QStringList args = QCoreApplication::arguments();
    OpenRequestServer openRequests;
    {
        // Files that later starts hand over from now on open after this
        // start's own file, never in the middle of its opening.
        OpenRequestHold starting;
        // With the program already running for this user, the file opens there.
        if (startAsOneProgram(&openRequests, args) == StartRole::HandedOver)
            return 0;

        app.makeSplash();
        app.splash->show();
        InitProgramState();
        app.splash->hide();

        if (args.size() > 1)
            app.openDocument(args.at(1));
        // A file that opened no document must not leave the program without a window.
        bool anyDocument = false;
        for (VelkDoc* doc : gDoc)
            anyDocument = anyDocument || doc;
        if (!anyDocument)
            app.newTokens();

        app.connectLastWindowClosed();
    }
    const int result = app.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
