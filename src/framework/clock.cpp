#include "framework/clock.h"

#include <QElapsedTimer>
#include <QLocale>

#include <ctime>

namespace {
std::function<QDateTime()> gDateTimeSource;
std::function<qint64()> gMonotonicSource;

qint64 systemMonotonicMs()
{
#ifdef CLOCK_MONOTONIC_COARSE
    // The progress throttle reads the clock at every step of a loop over a
    // million tokens and needs milliseconds only: the coarse clock is read
    // without asking the hardware.
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0)
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#endif
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}
} // namespace

QDateTime currentDateTime()
{
    return gDateTimeSource ? gDateTimeSource() : QDateTime::currentDateTime();
}

qint64 monotonicMs()
{
    return gMonotonicSource ? gMonotonicSource() : systemMonotonicMs();
}

void setDateTimeSource(std::function<QDateTime()> source)
{
    gDateTimeSource = std::move(source);
}

void setMonotonicSource(std::function<qint64()> source)
{
    gMonotonicSource = std::move(source);
}

QString shortDateTimeText(const QDateTime& when)
{
    return QLocale::system().toString(when, QLocale::ShortFormat);
}
