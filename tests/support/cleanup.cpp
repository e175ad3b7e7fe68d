/*
 * Resets state between tests: each window closes with its document marked unmodified, deferred
 * deletions run at once, then the document slots, import mode and program state return to their
 * start values.
 */
#include "cleanup.h"

#include "app/startup.h"
#include "documents/textdoc.h"
#include "framework/velkapp.h"
#include "framework/velkdoc.h"
#include "framework/velkwin.h"

#include <QCoreApplication>

void closeAllDocuments()
{
    if (VelkApp* app = VelkApp::instance()) {
        const QList<VelkWin*> windows = app->windows;
        for (VelkWin* w : windows) {
            if (w->document)
                w->document->setModified(false);
            w->close();
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (VelkDoc*& doc : gDoc)
        doc = nullptr;
    gImportMode = importCurrent;
    InitProgramState();
}
