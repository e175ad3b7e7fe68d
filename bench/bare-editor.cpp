// bare-editor: the floor a million-token benchmark is measured against. It
// reads a file as the program does (UTF-8, CR LF to LF), hands the text to a
// plain QPlainTextEdit in a shown window and lets the toolkit lay it out.
//
//   bare-editor FILE
//
// Prints the time that took on stderr; the caller measures the peak memory.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare-editor FILE\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpuStart = std::clock();
    QPlainTextEdit editor;
    editor.resize(800, 500);
    {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "bare-editor: cannot read %s\n", argv[1]);
            return 2;
        }
        QString text = QString::fromUtf8(file.readAll());
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        editor.setPlainText(text);
    }
    editor.show();
    QCoreApplication::processEvents();
    std::fprintf(stderr, "bare editor: %.3f s (processor %.3f s)\n", timer.nsecsElapsed() / 1e9,
                 double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    std::fflush(stderr);
    std::_Exit(0);
}
