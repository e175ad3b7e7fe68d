#include "fuzzsupport.h"

#include "app/pmapp.h"
#include "app/startup.h"
#include "dialogs/appvaluesdlg.h"
#include "documents/textdoc.h"
#include "framework/clock.h"
#include "framework/prompts.h"
#include "framework/textutil.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>

namespace {

QString sAppValues = QStringLiteral("a");

// Answers as a user who goes along with every question and gives no file
// name: the road from tokens to reports is taken as far as the input allows.
class FuzzPrompts : public Prompts
{
public:
    int message(QWidget*, Icon, const QString&, const QString& text, const QStringList& buttons,
                int defaultIndex, int escapeIndex) override
    {
        if (qEnvironmentVariableIsSet("PELLAMOR_FUZZ_SHOW"))
            std::fprintf(stderr, "[prompt] %s\n", text.toUtf8().constData());
        if (text.startsWith(QLatin1String("Create cells from the data"))
            || text.startsWith(QLatin1String("There are cells and groups already in memory")))
            return int(buttons.indexOf(PromptButton::yes()));
        if (text.startsWith(QLatin1String("Load cells directly")))
            return int(buttons.indexOf(PromptButton::no()));
        return escapeIndex >= 0 ? escapeIndex : defaultIndex;
    }
    QString getText(QWidget*, const QString&, const QString&, const QString&, bool* ok) override
    {
        *ok = false;
        return QString();
    }
    int getInt(QWidget*, const QString&, const QString&, int value, int, int, int, bool* ok) override
    {
        *ok = false;
        return value;
    }
    QString getOpenFileName(QWidget*, const QString&, const QString&) override { return QString(); }
    QString getSaveFileName(QWidget*, const QString&, const QString&) override { return QString(); }
    bool printDialog(QPrinter*, QWidget*) override { return false; }
    int execDialog(QDialog* dialog) override
    {
        if (auto* values = qobject_cast<AppValuesDlg*>(dialog)) {
            values->mFactorsEntry->setText(sAppValues);
            values->validate();
            return values->result();
        }
        return QDialog::Rejected;
    }
    void beep() override {}
    void openUrl(const QUrl&, const std::function<void()>&) override {}
};

// Platform chatter of the offscreen windows says nothing about the input.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", message.toUtf8().constData());
        std::abort();
    }
}

} // namespace

void initFuzzing(int* argc, char*** argv)
{
    qInstallMessageHandler(quietMessages);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A fixed hash seed keeps the order of hashed containers, and so the
    // coverage of a run, the same from one run to the next.
    qputenv("QT_HASH_SEED", "0");
    static PMApp* app = new PMApp(*argc, *argv);
    Q_UNUSED(app);
    setApplicationIdentity();
    static FuzzPrompts fuzzPrompts;
    setPrompts(&fuzzPrompts);
    // Progress passes and dated lines read these clocks; real time would make
    // the coverage, and so the course of a seeded run, differ between runs.
    setMonotonicSource([] {
        static qint64 now = 0;
        return now += 5;
    });
    setDateTimeSource([] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4)); });
    InitProgramState();
}

void setFuzzAppValues(const QString& values)
{
    sAppValues = values;
}

void fuzzFailure(const char* property, const QString& detail)
{
    std::fprintf(stderr, "\n*** Property broken: %s\n%s\n", property, detail.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

void checkFiniteNumbers(const QString& report, const char* property)
{
    // Running a target on one input with PELLAMOR_FUZZ_SHOW set shows the report.
    if (qEnvironmentVariableIsSet("PELLAMOR_FUZZ_SHOW"))
        std::fprintf(stderr, "%s\n", report.toUtf8().constData());
    static const QRegularExpression notFinite(
        QStringLiteral("(?<![A-Za-z0-9_])-?(nan|inf)(?![A-Za-z0-9_])"));
    for (const QString& line : report.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("  Application value(s):")))
            continue;
        if (notFinite.match(line).hasMatch())
            fuzzFailure(property, line);
    }
}

void checkWholeCharacters(const QString& text, const char* property)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (surrogatePairAt(text, i)) {
            ++i;
            continue;
        }
        if (text.at(i).isSurrogate())
            fuzzFailure(property, text);
    }
}
