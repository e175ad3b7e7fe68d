#include "documents/progress.h"

#include "framework/clock.h"
#include "framework/placement.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>
#include <cmath>
#include <limits>

QProgressDialog* gProgressDialog = nullptr;
qint64 gProgressCount = 0;
QString gCancelText = QStringLiteral("Cancel");

namespace {

const qint64 kDisplayInterval = 200;
// Event passes are rationed to this interval: an engine loop over a million
// tokens stays responsive and sees Cancel without paying a pass per token.
const qint64 kEventInterval = 25;

qint64 gDisplayStart = 0;
qint64 gProgressTotal = 0;
// Steps per step of the dialog, which counts in int.
qint64 gStepsPerShown = 1;
qint64 gLastEventPass = -kEventInterval;

// Returns the time afterwards, read again only when events ran: a step over
// a million tokens reads the clock once.
qint64 letEventsRun()
{
    const qint64 now = monotonicMs();
    if (now - gLastEventPass < kEventInterval && now >= gLastEventPass)
        return now;
    gLastEventPass = now;
    QApplication::processEvents();
    return monotonicMs();
}

bool displayDue(qint64 now)
{
    if (now - gDisplayStart < kDisplayInterval)
        return false;
    gDisplayStart = now;
    return true;
}

void setTotal(qint64 totalSteps)
{
    gProgressTotal = qMax<qint64>(totalSteps, 0);
    gStepsPerShown = gProgressTotal / std::numeric_limits<int>::max() + 1;
}

int shownMaximum()
{
    return int(gProgressTotal / gStepsPerShown);
}

int shown(qint64 steps)
{
    return int(qBound<qint64>(0, steps, gProgressTotal) / gStepsPerShown);
}

// The toolkit shows a progress dialog by itself once its operation has run for
// a while. When that moment falls inside a message box that the operation
// opened, the modal progress dialog would cover the box and block its OK, so
// the dialog waits until no other modal window is up.
class DeferringProgressDialog : public QProgressDialog
{
public:
    using QProgressDialog::QProgressDialog;

    void setVisible(bool visible) override
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (visible && modal && modal != this) {
            QTimer::singleShot(kDisplayInterval, this, [this] {
                if (!isVisible())
                    setVisible(true);
            });
            return;
        }
        QProgressDialog::setVisible(visible);
    }
};

} // namespace

Progress::Progress(const QString& caption, bool cancellable, qint64 totalSteps)
{
    setTotal(totalSteps);
    if (!gProgressDialog) {
        gProgressDialog = new DeferringProgressDialog(QString(), cancellable ? gCancelText : QString(), 0,
                                              shownMaximum());
        gProgressDialog->setWindowModality(Qt::ApplicationModal);
        gProgressDialog->setAttribute(Qt::WA_QuitOnClose, false);
        // A dialog shown while no document window is visible must not end the program.
        gProgressDialog->setAutoClose(false);
        gProgressDialog->setAutoReset(false);
        gProgressDialog->setWindowTitle(caption);
        fitCaption(gProgressDialog);
        gProgressDialog->setValue(0);
        nested = false;
    } else {
        nested = true;
        gProgressDialog->setLabelText(caption);
        gProgressDialog->setMaximum(shownMaximum());
        gProgressDialog->setValue(0);
    }
    gProgressCount = 0;
    gDisplayStart = monotonicMs();
}

Progress::~Progress()
{
    if (!nested) {
        delete gProgressDialog;
        gProgressDialog = nullptr;
    }
}

void Progress::step()
{
    const qint64 now = letEventsRun();
    if (!gProgressDialog)
        return;
    ++gProgressCount;
    if (displayDue(now))
        gProgressDialog->setValue(shown(gProgressCount));
}

void Progress::updateLabel(const QString& text)
{
    const qint64 now = letEventsRun();
    if (!gProgressDialog)
        return;
    if (displayDue(now))
        gProgressDialog->setLabelText(text);
}

bool Progress::labelDue()
{
    return gProgressDialog && monotonicMs() - gDisplayStart >= kDisplayInterval;
}

void Progress::setLabel(const QString& text)
{
    letEventsRun();
    if (gProgressDialog)
        gProgressDialog->setLabelText(text);
}

void Progress::setFraction(double x)
{
    letEventsRun();
    if (!gProgressDialog)
        return;
    gProgressCount = qint64(roundToNearest(double(gProgressTotal) * qBound(0.0, x, 1.0)));
    gProgressDialog->setValue(shown(gProgressCount));
}

bool Progress::wasCancelled()
{
    letEventsRun();
    return gProgressDialog && gProgressDialog->wasCanceled();
}

double roundToNearest(double x)
{
    return std::nearbyint(x);
}
