#include "framework/clock.h"

#include <QElapsedTimer>
#include <QLocale>

namespace {
std::function<QDateTime()> gDateTimeSource;
std::function<qint64()> gMonotonicSource;

qint64 systemMonotonicMs()
{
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
