/*
 * Builds the shared test fixtures: whole-file reads and writes, an event loop run with a stop
 * timer, a rerun of one test function as the user nobody when the tests run as root, and
 * documents, factor specifications and in-memory cells set up as the program would leave them.
 * rerunUnprivileged first asks nobodyCannotReach, which uses the same setpriv arguments from
 * asUserNobody, whether nobody can reach the program and the temporary folder. buildCells links
 * groups and cells into lists made by makeGroup and makeCell and sums the factor counts and totals
 * from the cells.
 */
#include "fixtures.h"

#include "dialogs/appvaluesdlg.h"
#include "framework/velkapp.h"
#include "scriptedprompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write counts as failure, not only a failed open.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

int runInEventLoop(const std::function<void()>& scenario, int stopAfterMs)
{
    VelkApp* app = VelkApp::instance();
    app->connectLastWindowClosed();
    QTimer stop;
    stop.setSingleShot(true);
    // The stop timer quits the loop with kStillRunning, which tells a program that kept running
    // apart from one that ended with 0.
    QObject::connect(&stop, &QTimer::timeout, app, [] { QCoreApplication::exit(kStillRunning); });
    // Counted from the scenario's end: a prompt inside it may play its own
    // event loop for a while.
    QTimer::singleShot(0, app, [&] {
        scenario();
        // The timer starts only after the scenario returns, so the stopAfterMs wait never overlaps
        // the scenario's own work.
        stop.start(stopAfterMs);
    });
    const int code = app->exec();
    // The end-of-program connection is undone once the loop returns, leaving later tests without
    // it.
    app->disconnectLastWindowClosed();
    return code;
}

UnprivilegedRun rerunUnprivileged(const char* testFunction)
{
    UnprivilegedRun run;
    // Not running as root: the status stays RunHere and the caller's test goes on in this process.
    if (geteuid() != 0)
        return run;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty() || !getpwnam("nobody") || !getgrnam("nogroup")) {
        run.status = UnprivilegedRun::Unavailable;
        run.output = QStringLiteral("running as root, which ignores folder permissions, and no "
                                    "setpriv or user nobody to run this test without root rights");
        return run;
    }
    const QString unreachable = nobodyCannotReach({QDir::tempPath()});
    if (!unreachable.isEmpty()) {
        run.status = UnprivilegedRun::Unavailable;
        run.output = QStringLiteral("running as root, which ignores folder permissions, and %1").arg(unreachable);
        return run;
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child is this same test program, given only the test function's name, so QTest runs just
    // that function; as nobody, its own rerunUnprivileged returns RunHere and the test runs there.
    child.start(setpriv, asUserNobody(QCoreApplication::applicationFilePath(), {QString::fromLatin1(testFunction)}));
    const bool finished = child.waitForFinished(120000);
    run.output = QString::fromLocal8Bit(child.readAll());
    // Passed needs all three: finished within two minutes, a normal exit and exit code 0; a
    // timeout or crash is Failed, with whatever output was read.
    run.status = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
                     ? UnprivilegedRun::Passed
                     : UnprivilegedRun::Failed;
    return run;
}

QStringList asUserNobody(const QString& program, const QStringList& arguments)
{
    return QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                       QStringLiteral("--clear-groups"), program}
           + arguments;
}

QString nobodyCannotReach(const QStringList& folders)
{
    // Prints the first thing out of reach.
    const QString script = QStringLiteral(
        "test -x \"$0\" || { echo \"cannot run the test program $0\"; exit 1; }; "
        "for f; do test -d \"$f\" && test -x \"$f\" && test -w \"$f\" "
        "|| { echo \"cannot make files in $f\"; exit 1; }; done");
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    // With sh -c, the argument after the script becomes $0, the program path checked with test -x,
    // and the folders become the positional parameters that the bare "for f" loops over.
    check.start(QStandardPaths::findExecutable(QStringLiteral("setpriv")),
                asUserNobody(QStringLiteral("/bin/sh"),
                             QStringList{QStringLiteral("-c"), script, QCoreApplication::applicationFilePath()}
                                 + folders));
    if (!check.waitForFinished(30000) || check.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("the user nobody could not be asked what it can reach");
    if (check.exitCode() == 0)
        return QString();
    // The script's message is prefixed, giving for example "the user nobody cannot make files in
    // /tmp", which rerunUnprivileged adds to its skip reason.
    return QStringLiteral("the user nobody %1").arg(QString::fromLocal8Bit(check.readAll()).trimmed());
}

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TextDoc* newDocumentWithText(DocKind kind, const QString& text, const QString& caption)
{
    newDocument(kind, caption);
    TextDoc* doc = textDoc(kind);
    doc->setText(text);
    return doc;
}

TextDoc* newSavedDocument(DocKind kind, const QString& text, const QString& caption)
{
    TextDoc* doc = newDocumentWithText(kind, text, caption);
    doc->setModified(false);
    return doc;
}

QString resultsText()
{
    return textDoc(rslt) ? textDoc(rslt)->text() : QString();
}

void answerAppValues(const QString& values)
{
    // The handler's return value is the dialog's answer; any dialog other than the application
    // value dialog is rejected.
    scriptedPrompts().answerDialog([values](QDialog* d) {
        auto* dialog = qobject_cast<AppValuesDlg*>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->mFactorsEntry->setText(values);
        dialog->validate();
        return dialog->result();
    });
}

QStringList renderSpecs(const QVector<FactorSpec>& specs)
{
    QStringList out;
    for (const FactorSpec& s : specs)
        out << (s.defaultFactor.isNull() ? QStringLiteral("\\0") : QString(s.defaultFactor))
                   + QLatin1Char(':') + s.legalFactors;
    return out;
}

QVector<FactorSpec> parseSpecs(const QStringList& rendered)
{
    QVector<FactorSpec> specs;
    for (const QString& r : rendered) {
        // The text is split at its first colon, so legal factors may contain colons; the default
        // is the first character before it.
        const int colon = r.indexOf(QLatin1Char(':'));
        const QString d = r.left(colon);
        specs.append(FactorSpec(d == QLatin1String("\\0") ? QChar() : d.at(0), r.mid(colon + 1)));
    }
    return specs;
}

const QString kSampleTokens = QStringLiteral(
    "; a comment\n"
    "(axpm\n"
    "(aypm\n"
    "(bzqn\n"
    "(cxpm\n"
    "(azrm\n"
    "(bxq/\n"
    "(aypm\n"
    "(bzpn\n"
    "(axq/\n"
    "(byrn\n"
    "(azqm\n"
    "(bxpm\n");

const QString kSampleConditions = QStringLiteral(
    "(\n"
    "(1)\n"
    "(2 (x (OR (COL 2 x) (COL 2 y)))\n"
    "   (z (ELSEWHERE)))\n"
    "(3 (NIL (COL 3 r)))\n"
    "(4)\n"
    ")\n");

void openTokensAndConditions(const QString& tokens, const QString& conditions)
{
    newDocumentWithText(tokn, tokens, QStringLiteral("toks.tkn"));
    gFactorSpecs = {FactorSpec(QLatin1Char('a'), QStringLiteral("abc")),
                    FactorSpec(QLatin1Char('x'), QStringLiteral("xyz")),
                    FactorSpec(QLatin1Char('p'), QStringLiteral("pqr")),
                    FactorSpec(QLatin1Char('m'), QStringLiteral("mn"))};
    newDocumentWithText(cond, conditions, QStringLiteral("conds.cnd"));
}

const char* const kExampleConditions =
    "(\n"
    "; dependent variable from column 1; d is counted as t\n"
    "(1 (t (COL 1 d)))\n"
    "(2)\n"
    "(3 (x (OR (COL 3 a) (COL 3 b) ))\n"
    "   (y (ELSEWHERE)))\n"
    "(0 (k (AND (COL 2 p) (NOT (COL 4 z))))\n"
    "   (NIL (COL 4 q))\n"
    "   (o (ELSEWHERE)))\n"
    ")\n";

Group* makeGroup(int number, int column, const QString& factors)
{
    auto* g = new Group;
    g->number = number;
    g->column = column;
    // Each character of factors becomes a Factor whose ordinal is its position: "xyz" gives x 0, y
    // 1, z 2.
    g->factorCount = factors.size();
    g->factors = factors;
    for (int i = 0; i < factors.size(); ++i) {
        auto* f = new Factor;
        f->ordinal = i;
        f->code = factors.at(i);
        AppendFactor(f, g);
    }
    return g;
}

Cell* makeCell(const QString& code, const QVector<int>& counts)
{
    auto* c = new Cell;
    c->code = code;
    // Only the given counts are copied, by index into c->counts.
    for (int k = 0; k < counts.size(); ++k)
        c->counts[k] = counts.at(k);
    return c;
}

void buildCells(const QString& appValues, const QList<GroupRow>& groups, const QList<CellRow>& cells)
{
    ClearCells();
    gAppValues = appValues;
    gAppValueCount = appValues.size();
    gGroupCount = groups.size();
    Group* lastGroup = nullptr;
    for (int n = 0; n < groups.size(); ++n) {
        Group* g = makeGroup(n + 1, groups.at(n).column, groups.at(n).factors);
        (lastGroup ? lastGroup->next : gGroups) = g;
        lastGroup = g;
    }
    Cell* lastCell = nullptr;
    for (const CellRow& row : cells) {
        Cell* cell = makeCell(row.code, row.counts);
        (lastCell ? lastCell->next : gCells) = cell;
        lastCell = cell;
        int i = 0;
        // Character i of the cell's code belongs to the i-th group, so every code needs at least
        // one character per group.
        for (Group* g = gGroups; g; g = g->next, ++i) {
            const int index = FactorIndex(row.code.at(i), g);
            // A character that is not among the group's factors gives a negative index, and
            // nothing is added to that group.
            for (int k = 0; index >= 0 && k < row.counts.size(); ++k)
                FactorByOrdinal(index, g)->counts[k] += row.counts.at(k);
        }
        // Example: application values "ab", one group "xy" and CellRow("x", 3, 1) add 3 and 1 to
        // factor x and to gTotalsByValue, 4 to gTokenTotal and 1 to gCellCount.
        for (int k = 0; k < row.counts.size(); ++k) {
            gTotalsByValue[k] += row.counts.at(k);
            gTokenTotal += row.counts.at(k);
        }
        ++gCellCount;
    }
}

void buildCells(const QString& appValues, const QStringList& groupFactors, const QList<CellRow>& cells)
{
    QList<GroupRow> groups;
    // Group n goes in column n + 2, so three groups take columns 2, 3 and 4.
    for (int n = 0; n < groupFactors.size(); ++n)
        groups.append({n + 2, groupFactors.at(n)});
    buildCells(appValues, groups, cells);
}
