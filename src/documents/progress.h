#ifndef PROGRESS_H
#define PROGRESS_H

#include <QString>
#include <QtGlobal>

class QProgressDialog;

extern QProgressDialog* gProgressDialog;
extern qint64 gProgressCount;
extern QString gCancelText;

// Scoped use of the one shared modal progress dialog. The static operations
// let pending events run first; counts and labels reach the display at most
// every 200 ms.
class Progress
{
public:
    // A total past the dialog's int range is shown scaled down.
    Progress(const QString& caption, bool cancellable, qint64 totalSteps);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    static void step();
    static void updateLabel(const QString& text);
    // True when updateLabel would show a label now: a loop builds its label
    // text only then, instead of once per step for the throttle to drop.
    static bool labelDue();
    static void setLabel(const QString& text);
    static void setFraction(double x);
    static bool wasCancelled();

private:
    bool nested;
};

double roundToNearest(double x);

#endif
