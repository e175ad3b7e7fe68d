// What the benchmarks that drive the whole program share: the program as it
// starts, a run that fails on any prompt, and the wait until the program
// answers again.

#ifndef BENCHSUPPORT_H
#define BENCHSUPPORT_H

#include "app/pmapp.h"
#include "app/startup.h"
#include "framework/prompts.h"

#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

// A benchmark file must open and be worked on without a word: a question or
// message ends the run with exit status 2.
class NoPrompts : public Prompts
{
public:
    [[noreturn]] static void refuse(const QString& what)
    {
        std::fprintf(stderr, "unexpected %s\n", what.toUtf8().constData());
        std::_Exit(2);
    }

    int message(QWidget*, Icon, const QString&, const QString& text, const QStringList&, int,
                int) override
    {
        refuse(text);
    }
    QString getText(QWidget*, const QString& caption, const QString&, const QString&, bool*) override
    {
        refuse(caption);
    }
    int getInt(QWidget*, const QString& caption, const QString&, int, int, int, int, bool*) override
    {
        refuse(caption);
    }
    QString getOpenFileName(QWidget*, const QString&, const QString&) override
    {
        refuse(QStringLiteral("open dialog"));
    }
    QString getSaveFileName(QWidget*, const QString&, const QString&) override
    {
        refuse(QStringLiteral("save dialog"));
    }
    bool printDialog(QPrinter*, QWidget*) override { refuse(QStringLiteral("print dialog")); }
    int execDialog(QDialog*) override { refuse(QStringLiteral("dialog")); }
    void beep() override { ++beeps; }
    void openUrl(const QUrl&, const std::function<void()>&) override {}

    int beeps = 0;
};

struct OffscreenUnlessTold
{
    OffscreenUnlessTold()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
};

// The program ready as after its start, on the offscreen platform unless
// QT_QPA_PLATFORM names another.
class BenchProgram : private OffscreenUnlessTold
{
public:
    BenchProgram(int& argc, char** argv) : app(argc, argv)
    {
        setApplicationIdentity();
        InitProgramState();
        setPrompts(&prompts);
    }

    PMApp app;
    NoPrompts prompts;
};

// Paints the window as it would be on the screen, then waits until an event
// posted now comes through: the moment the program answers the user again.
inline void waitUntilAnswering(QWidget* window)
{
    window->repaint();
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

#endif
