// open-file: times opening one file in the program, as File > Open does, up to
// the moment the program answers events again with its new window painted.
//
//   open-file FILE
//
// Prints that time on stderr. A question or message the file brings up ends
// the run with exit status 2: a benchmark file must open without a word.

#include "benchsupport.h"

#include "documents/textdoc.h"
#include "framework/velkwin.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv)
{
    BenchProgram program(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2 || documentKindForFile(args.at(1)) == none) {
        std::fprintf(stderr, "usage: open-file FILE (a .tkn, .cnd, .cel or .res file)\n");
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpuStart = std::clock();
    program.app.openDocument(args.at(1));
    VelkDoc* doc = gDoc[documentKindForFile(args.at(1))];
    if (!doc)
        NoPrompts::refuse(QStringLiteral("failure to open ") + args.at(1));
    waitUntilAnswering(doc->window);
    std::fprintf(stderr, "open: %.3f s (processor %.3f s)\n", timer.nsecsElapsed() / 1e9,
                 double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    std::fflush(stderr);
    std::_Exit(0);
}
