// pellamor-run: drives the real documents and engine without a user, for
// benchmarks and for checking its figures from the command line.
//
//   pellamor-run TOKENS CONDITIONS --app-values VALUES [--fill CHAR]
//                [--cells-only | --one-level | --up-down] [--centre] [--model-fit]
//                [--crosstab H,V] [--print-cells]
//
// --crosstab writes the text cross-tabulation of groups H (horizontally) and
// V (vertically) once the cells are made, before any analysis.
// The results document goes to stdout (then the cell document with
// --print-cells); stderr gets the information boxes and one timing line per
// phase. A question, warning or error the runner cannot answer ends the run
// with exit status 2.

#include "analysis.h"

#include "app/pmapp.h"
#include "app/startup.h"
#include "dialogs/appvaluesdlg.h"
#include "dialogs/crosstabdlg.h"
#include "documents/textdoc.h"
#include "engine/cells.h"
#include "engine/loadcells.h"
#include "engine/tokencheck.h"
#include "framework/prompts.h"

#include <QElapsedTimer>
#include <QLineEdit>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

enum class Mode { CellsOnly, OneLevel, UpDown };

struct Options
{
    QString tokens;
    QString conditions;
    QString appValues;
    QString fill;
    bool hasFill = false;
    Mode mode = Mode::CellsOnly;
    bool centre = false;
    bool modelFit = false;
    bool printCells = false;
    QStringList crossTab;  // the two group entries, or empty
};

void printErr(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

[[noreturn]] void stopRun(const QString& text)
{
    printErr(text);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(2);
}

int buttonIndex(const QStringList& buttons, const QString& wanted)
{
    const int index = buttons.indexOf(wanted);
    if (index < 0)
        stopRun(QStringLiteral("pellamor-run: no button %1 for the question").arg(wanted));
    return index;
}

// Answers as a user who wants the cells created from the open documents.
class RunnerPrompts : public Prompts
{
public:
    explicit RunnerPrompts(const Options& options) : mOptions(options) {}

    int message(QWidget*, Icon icon, const QString&, const QString& text, const QStringList& buttons,
                int defaultIndex, int) override
    {
        if (text == QLatin1String("Create cells from the data and conditions open on screen?")
            || text.startsWith(QLatin1String("There are cells and groups already in memory.")))
            return buttonIndex(buttons, PromptButton::yes());
        if (text.startsWith(QLatin1String("Load cells directly from the cell window")))
            return buttonIndex(buttons, PromptButton::no());
        if (icon == Information && buttons.size() <= 1) {
            printErr(text);
            return defaultIndex;
        }
        stopRun(text);
    }

    QString getText(QWidget*, const QString& caption, const QString& label, const QString&,
                    bool* ok) override
    {
        if (caption == QLatin1String("Fill short token") && mOptions.hasFill) {
            *ok = true;
            return mOptions.fill;
        }
        stopRun(caption + QStringLiteral(": ") + label);
    }

    int getInt(QWidget*, const QString& caption, const QString& label, int, int, int, int,
               bool*) override
    {
        stopRun(caption + QStringLiteral(": ") + label);
    }

    QString getOpenFileName(QWidget*, const QString&, const QString&) override
    {
        stopRun(QStringLiteral("pellamor-run: a file to open was asked for"));
    }

    QString getSaveFileName(QWidget*, const QString&, const QString&) override
    {
        stopRun(QStringLiteral("pellamor-run: a file to save was asked for"));
    }

    bool printDialog(QPrinter*, QWidget*) override
    {
        stopRun(QStringLiteral("pellamor-run: printing was asked for"));
    }

    int execDialog(QDialog* dialog) override
    {
        if (auto* crossTab = qobject_cast<CrossTabDlg*>(dialog)) {
            crossTab->mGroup1Entry->setText(mOptions.crossTab.value(0));
            crossTab->mGroup2Entry->setText(mOptions.crossTab.value(1));
            crossTab->validate();  // a refused number is reported and nothing is written
            return crossTab->result();
        }
        auto* values = qobject_cast<AppValuesDlg*>(dialog);
        if (!values)
            stopRun(QStringLiteral("pellamor-run: unexpected dialog ") + dialog->windowTitle());
        values->mFactorsEntry->setText(mOptions.appValues);
        values->validate();  // a refused entry ends the run through its warning
        return values->result();
    }

    void beep() override { printErr(QStringLiteral("(beep)")); }
    void openUrl(const QUrl&, const std::function<void()>&) override {}

private:
    const Options& mOptions;
};

[[noreturn]] void usage(const QString& problem)
{
    stopRun(problem
            + QStringLiteral("\nusage: pellamor-run TOKENS CONDITIONS --app-values VALUES [--fill CHAR]\n"
                             "       [--cells-only | --one-level | --up-down] [--centre] [--model-fit]"
                             " [--crosstab H,V] [--print-cells]"));
}

Options parseArguments(const QStringList& args)
{
    Options options;
    QStringList positional;
    int modes = 0;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        auto value = [&]() {
            if (i + 1 >= args.size())
                usage(arg + QStringLiteral(" needs a value"));
            return args.at(++i);
        };
        if (arg == QLatin1String("--app-values")) {
            options.appValues = value();
        } else if (arg == QLatin1String("--fill")) {
            options.fill = value();
            options.hasFill = true;
        } else if (arg == QLatin1String("--cells-only")) {
            options.mode = Mode::CellsOnly;
            ++modes;
        } else if (arg == QLatin1String("--one-level")) {
            options.mode = Mode::OneLevel;
            ++modes;
        } else if (arg == QLatin1String("--up-down")) {
            options.mode = Mode::UpDown;
            ++modes;
        } else if (arg == QLatin1String("--centre")) {
            options.centre = true;
        } else if (arg == QLatin1String("--model-fit")) {
            options.modelFit = true;
        } else if (arg == QLatin1String("--crosstab")) {
            options.crossTab = value().split(QLatin1Char(','));
            if (options.crossTab.size() != 2)
                usage(QStringLiteral("--crosstab takes two group numbers: H,V"));
        } else if (arg == QLatin1String("--print-cells")) {
            options.printCells = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            usage(QStringLiteral("unknown option ") + arg);
        } else {
            positional.append(arg);
        }
    }
    if (positional.size() != 2)
        usage(QStringLiteral("a token file and a condition file are needed"));
    if (options.appValues.isEmpty())
        usage(QStringLiteral("--app-values is needed"));
    if (modes > 1)
        usage(QStringLiteral("choose one of --cells-only, --one-level and --up-down"));
    if (options.hasFill && options.fill.size() != 1)
        usage(QStringLiteral("--fill takes one character"));
    options.tokens = positional.at(0);
    options.conditions = positional.at(1);
    return options;
}

// The processor time beside the wall time tells a slow phase from a busy machine.
class PhaseTimer
{
public:
    explicit PhaseTimer(const char* name) : mName(name), mCpuStart(std::clock()) { mWall.start(); }
    ~PhaseTimer()
    {
        std::fprintf(stderr, "%s: %.3f s (processor %.3f s)\n", mName, mWall.nsecsElapsed() / 1e9,
                     double(std::clock() - mCpuStart) / CLOCKS_PER_SEC);
    }

private:
    const char* mName;
    QElapsedTimer mWall;
    std::clock_t mCpuStart;
};

void openAs(PMApp& app, const QString& path, DocKind kind, const char* what)
{
    if (documentKindForFile(path) != kind)
        usage(QStringLiteral("%1 is no %2 file").arg(path, QLatin1String(what)));
    app.openDocument(path);
    // What the toolkit does once the event loop runs again (laying out and
    // painting the new window) belongs to opening.
    QCoreApplication::processEvents();
    if (!gDoc[kind])
        stopRun(QStringLiteral("pellamor-run: could not open ") + path);
}

void printDocument(DocKind kind)
{
    if (TextDoc* doc = textDoc(kind))
        std::fputs(doc->text().toUtf8().constData(), stdout);
}

// The offscreen platform warns about window operations it cannot carry out;
// they say nothing about the run and would mix with its timing lines.
void quietPlatformMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    printErr(qFormatLogMessage(type, context, message));
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(quietPlatformMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PMApp app(argc, argv);
    setApplicationIdentity();
    const Options options = parseArguments(QCoreApplication::arguments());

    RunnerPrompts runnerPrompts(options);
    setPrompts(&runnerPrompts);
    InitProgramState();
    gCentreFactors = options.centre;
    gShowModelFit = options.modelFit;

    {
        PhaseTimer timer("open documents");
        openAs(app, options.tokens, tokn, "token");
        openAs(app, options.conditions, cond, "condition");
    }
    {
        PhaseTimer timer("check tokens");
        gTokensChecked = CheckTokenFile();
    }
    if (!gTokensChecked)
        stopRun(QStringLiteral("pellamor-run: the token check failed"));
    {
        PhaseTimer timer("create cells");
        LoadCells();
    }
    int status = 0;
    if (!textDoc(sell) || textDoc(sell)->text().isEmpty()) {
        printErr(QStringLiteral("pellamor-run: no cells were created"));
        status = 1;
    } else {
        if (!options.crossTab.isEmpty()) {
            PhaseTimer timer("cross tabulation");
            status = runCrossTabulation();
        }
        if (status == 0 && options.mode != Mode::CellsOnly) {
            PhaseTimer timer("analysis");
            status = runAnalysis(options.mode == Mode::UpDown);
        }
    }

    printDocument(rslt);
    if (options.printCells)
        printDocument(sell);
    // The documents' teardown has nothing left to report; skip it.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}
