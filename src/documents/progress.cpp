#include "documents/progress.h"

#include "framework/clock.h"

#include <QApplication>
#include <QProgressDialog>
#include <cmath>

QProgressDialog* gProgressDialog = nullptr;
int gProgressCount = 0;
QString gCancelText = QStringLiteral("Cancel");

namespace {

const qint64 kDisplayInterval = 200;
// Event passes are rationed to this interval: an engine loop over a million
// tokens stays responsive and sees Cancel without paying a pass per token.
const qint64 kEventInterval = 25;

qint64 gDisplayStart = 0;
qint64 gLastEventPass = -kEventInterval;

void letEventsRun()
{
    const qint64 now = monotonicMs();
    if (now - gLastEventPass < kEventInterval && now >= gLastEventPass)
        return;
    gLastEventPass = now;
    QApplication::processEvents();
}

bool displayDue()
{
    const qint64 now = monotonicMs();
    if (now - gDisplayStart < kDisplayInterval)
        return false;
    gDisplayStart = now;
    return true;
}

} // namespace

Progress::Progress(const QString& caption, bool cancellable, int totalSteps)
{
    if (!gProgressDialog) {
        gProgressDialog = new QProgressDialog(QString(), cancellable ? gCancelText : QString(), 0,
                                              totalSteps);
        gProgressDialog->setWindowModality(Qt::ApplicationModal);
        gProgressDialog->setAttribute(Qt::WA_QuitOnClose, false);
        // A dialog shown while no document window is visible must not end the program.
        gProgressDialog->setAutoClose(false);
        gProgressDialog->setAutoReset(false);
        gProgressDialog->setWindowTitle(caption);
        gProgressDialog->setValue(0);
        nested = false;
    } else {
        nested = true;
        gProgressDialog->setLabelText(caption);
        gProgressDialog->setMaximum(totalSteps);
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
    letEventsRun();
    if (!gProgressDialog)
        return;
    ++gProgressCount;
    if (displayDue())
        gProgressDialog->setValue(qMin(gProgressCount, qMax(gProgressDialog->maximum(), 0)));
}

void Progress::updateLabel(const QString& text)
{
    letEventsRun();
    if (!gProgressDialog)
        return;
    if (displayDue())
        gProgressDialog->setLabelText(text);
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
    gProgressCount = int(roundToNearest(gProgressDialog->maximum() * x));
    gProgressDialog->setValue(gProgressCount);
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
