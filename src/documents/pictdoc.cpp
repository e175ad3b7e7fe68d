#include "documents/pictdoc.h"

#include "documents/textdoc.h"
#include "framework/busy.h"
#include "framework/placement.h"
#include "framework/prompts.h"
#include "framework/velkapp.h"
#include "windows/pictwin.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QSaveFile>
#include <QScrollArea>
#include <QStatusBar>

namespace {

QString trDoc(const char* text)
{
    return QCoreApplication::translate("VelkDoc", text);
}

} // namespace

PictDoc::PictDoc()
    : VelkDoc(new PictWin(nullptr, Qt::Window))
{
    window->setAttribute(Qt::WA_DeleteOnClose);
}

PictDoc::~PictDoc() = default;

PictWin* PictDoc::pictWin() const
{
    return static_cast<PictWin*>(window);
}

void PictDoc::setPixmap(const QPixmap& pixmap)
{
    pictWin()->mPictureLabel->setPixmap(pixmap);
    setModified(true);
}

bool PictDoc::savePng()
{
    // The old file is replaced only once the new picture is completely
    // written, so a failed save never leaves a truncated file behind; in a
    // folder where the user may not create files it is written in place.
    QSaveFile out(fileName());
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly)) {
        criticalBox(window, trDoc("Save failed"),
                    trDoc("Could not save image file: %1")
                        .arg(QCoreApplication::translate("QFile", out.errorString().toUtf8().constData())));
        return false;
    }
    const QImage image = pictWin()->mPictureLabel->pixmap().toImage();
    if (!image.save(&out, "PNG", -1) || !out.flush() || !out.commit()) {
        out.cancelWriting();
        criticalBox(window, trDoc("Save failed"), trDoc("Could not save image to PNG file."));
        return false;
    }
    return true;
}

void PictDoc::newPicture(const QString& title, int width, int height, bool tracking)
{
    if (VelkDoc* old = gDoc[pict]) {
        old->setModified(false);
        // The program replaces its own picture here, also while an analysis runs.
        QuitConnectionSuspender keepRunning;
        ProgramClose own;
        old->window->close();
    }
    auto* doc = new PictDoc;
    gDoc[pict] = doc;
    PictWin* win = doc->pictWin();
    const QRect r = defaultGeometry(pict);

    QLabel* label = win->mPictureLabel;
    label->setFixedSize(width, height);
    label->setScaledContents(true);
    // A new window's label neither tracks the mouse nor is watched; only the
    // scattergram reports the cells under the mouse.
    if (tracking) {
        label->installEventFilter(win);
        label->setMouseTracking(true);
    }

    const int w = qMin(width, r.right() - r.left());
    const int h = qMin(height, r.bottom() - r.top());
    win->setWindowTitle(title);
    // The window's height holds the menu bar and the scroll view's frame as
    // well; they are added so that the whole picture shows without scrolling.
    const int frame = 2 * win->mScrollView->frameWidth();
    win->resize(w + 2, h + win->statusBar()->sizeHint().height()
                           + win->menuBar()->sizeHint().height() + frame);
    placeFrameAt(win, r.topLeft());
    win->raise();
    win->activateWindow();
    win->show();
}

PictDoc* pictDoc()
{
    return static_cast<PictDoc*>(gDoc[pict]);
}
