// open-file: times opening one file in the program, as File > Open does, up to
// the moment the program answers events again with its new window painted.
//
//   open-file FILE
//
// Prints that time on stderr. A question or message the file brings up ends
// the run with exit status 2: a benchmark file must open without a word.

#include "app/pmapp.h"
#include "app/startup.h"
#include "documents/textdoc.h"
#include "framework/prompts.h"
#include "framework/velkwin.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

[[noreturn]] void refuse(const QString& what)
{
    std::fprintf(stderr, "open-file: unexpected %s\n", what.toUtf8().constData());
    std::_Exit(2);
}

class NoPrompts : public Prompts
{
public:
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
    void beep() override {}
    void openUrl(const QUrl&, const std::function<void()>&) override {}
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PMApp app(argc, argv);
    setApplicationIdentity();
    InitProgramState();
    NoPrompts noPrompts;
    setPrompts(&noPrompts);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2 || documentKindForFile(args.at(1)) == none) {
        std::fprintf(stderr, "usage: open-file FILE (a .tkn, .cnd, .cel or .res file)\n");
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpuStart = std::clock();
    app.openDocument(args.at(1));
    VelkDoc* doc = gDoc[documentKindForFile(args.at(1))];
    if (!doc)
        refuse(QStringLiteral("failure to open ") + args.at(1));
    // The window paints what it shows, as it would on the screen; then the
    // program has answered once an event posted now comes through.
    doc->window->repaint();
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    std::fprintf(stderr, "open: %.3f s (processor %.3f s)\n", timer.nsecsElapsed() / 1e9,
                 double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    std::fflush(stderr);
    std::_Exit(0);
}
