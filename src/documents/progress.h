#ifndef PROGRESS_H
#define PROGRESS_H

#include <QString>

class QProgressDialog;

extern QProgressDialog* gProgressDialog;
extern int gProgressCount;
extern QString gCancelText;

// Scoped use of the one shared modal progress dialog. The static operations
// let pending events run first; counts and labels reach the display at most
// every 200 ms.
class Progress
{
public:
    Progress(const QString& caption, bool cancellable, int totalSteps);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    static void step();
    static void updateLabel(const QString& text);
    static void setLabel(const QString& text);
    static void setFraction(double x);
    static bool wasCancelled();

private:
    bool nested;
};

double roundToNearest(double x);

#endif
