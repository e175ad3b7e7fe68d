#include "framework/placement.h"

#include "framework/velkapp.h"
#include "framework/velkwin.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

// How long a window placed before it was framed waits for its frame.
const int kFramingWait = 5000;

bool isFramed(const QWidget* window)
{
    return window->isVisible() && window->frameGeometry() != window->geometry();
}

// Watches a window placed before the window manager framed it, and places it
// again by its real margins once it is framed. It lives until then, or until
// the wait runs out (no window manager frames anything), as a child of the
// window it watches.
class FramePlacer : public QObject
{
public:
    FramePlacer(QWidget* window, const QRect& frame, bool keepSize)
        : QObject(window), mWindow(window), mFrame(frame), mKeepSize(keepSize)
    {
        setObjectName(QLatin1String(kName));
        window->installEventFilter(this);
        QTimer::singleShot(kFramingWait, this, &QObject::deleteLater);
    }

    static void watch(QWidget* window, const QRect& frame, bool keepSize)
    {
        // A newer placement replaces an older one that still waits.
        delete window->findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly);
        new FramePlacer(window, frame, keepSize);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != mWindow)
            return false;
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Expose:
        case QEvent::ActivationChange:
            break;
        default:
            return false;
        }
        if (!isFramed(mWindow))
            return false;
        mWindow->removeEventFilter(this);
        const QMargins margins = frameMarginsOf(mWindow);
        QRect frame = mFrame;
        if (mKeepSize)
            frame.setSize(mWindow->size().grownBy(margins));
        if (mWindow->frameGeometry() != frame) {
            // Placed after the event is handled: the window manager's own
            // move is still being delivered.
            QPointer<QWidget> window = mWindow;
            const QRect content = contentForFrame(frame, margins);
            QTimer::singleShot(0, window, [window, content] {
                if (window)
                    window->setGeometry(content);
            });
        }
        deleteLater();
        return false;
    }

private:
    static constexpr const char* kName = "framePlacer";
    QWidget* mWindow;
    QRect mFrame;
    bool mKeepSize;
};

} // namespace

QRect contentForFrame(const QRect& frame, const QMargins& margins)
{
    return frame.marginsRemoved(margins);
}

QPoint placeBelow(const QRect& above, const QSize& frameSize, const QRect& area)
{
    QPoint p(above.left(), above.bottom());
    p.setX(qMin(p.x(), area.right() - frameSize.width() + 1));
    p.setY(qMin(p.y(), area.bottom() - frameSize.height() + 1));
    // The title bar wins over the bottom: it must stay on the screen.
    p.setX(qMax(p.x(), area.left()));
    p.setY(qMax(p.y(), area.top()));
    return p;
}

QMargins frameMarginsOf(const QWidget* window)
{
    if (!isFramed(window))
        return QMargins();
    const QRect frame = window->frameGeometry();
    const QRect content = window->geometry();
    return QMargins(content.left() - frame.left(), content.top() - frame.top(),
                    frame.right() - content.right(), frame.bottom() - content.bottom());
}

QMargins knownFrameMargins()
{
    if (VelkApp* app = VelkApp::instance()) {
        for (VelkWin* w : std::as_const(app->windows)) {
            if (isFramed(w))
                return frameMarginsOf(w);
        }
    }
    return QMargins();
}

QRect frameRect(const QWidget* window)
{
    if (isFramed(window))
        return window->frameGeometry();
    return QRect(window->pos(), window->size().grownBy(knownFrameMargins()));
}

void placeFrame(QWidget* window, const QRect& frame)
{
    const bool framed = isFramed(window);
    const QRect content = contentForFrame(frame, framed ? frameMarginsOf(window) : knownFrameMargins());
    if (framed) {
        window->setGeometry(content);
        return;
    }
    // Until the window is framed its position is its frame's.
    window->move(frame.topLeft());
    window->resize(content.size());
    FramePlacer::watch(window, frame, false);
}

void placeFrameAt(QWidget* window, const QPoint& topLeft)
{
    if (isFramed(window)) {
        window->move(topLeft);
        return;
    }
    window->move(topLeft);
    FramePlacer::watch(window, QRect(topLeft, window->size()), true);
}

int captionWidth(const QString& caption, const QFont& font)
{
    // Title bars draw their caption in a bold face, beside an icon and up to
    // three buttons.
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    return metrics.horizontalAdvance(caption) + 8 * metrics.height();
}

namespace {

void widenForCaption(QWidget* dialog)
{
    const int need = captionWidth(dialog->windowTitle(), dialog->font());
    if (dialog->minimumWidth() < need)
        dialog->setMinimumWidth(need);
    if (dialog->width() < need)
        dialog->resize(need, dialog->height());
}

// Widens its dialog whenever it is shown or its caption changes: a layout
// may have set the dialog's minimum width anew in between.
class CaptionFitter : public QObject
{
public:
    static constexpr const char* kName = "captionFitter";

    explicit CaptionFitter(QWidget* dialog) : QObject(dialog), mDialog(dialog)
    {
        setObjectName(QLatin1String(kName));
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == mDialog && (event->type() == QEvent::Show || event->type() == QEvent::WindowTitleChange))
            widenForCaption(mDialog);
        return false;
    }

private:
    QWidget* mDialog;
};

} // namespace

void fitCaption(QWidget* dialog)
{
    if (!dialog->findChild<QObject*>(QLatin1String(CaptionFitter::kName), Qt::FindDirectChildrenOnly))
        new CaptionFitter(dialog);
    widenForCaption(dialog);
}

QRect availableArea()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}
