#ifndef CLOCK_H
#define CLOCK_H

#include <QDateTime>
#include <functional>

// The program's clock: the dated report lines and the progress throttle read
// time through here so that tests can set it.
QDateTime currentDateTime();
qint64 monotonicMs();

void setDateTimeSource(std::function<QDateTime()> source);  // empty restores the system clock
void setMonotonicSource(std::function<qint64()> source);    // empty restores the system clock

// The system locale's short date and time text of a moment.
QString shortDateTimeText(const QDateTime& when);

#endif
