#ifndef FIXTURES_H
#define FIXTURES_H

#include "documents/textdoc.h"
#include "engine/cells.h"
#include "engine/factorspec.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVector>
#include <functional>

// Small helpers and sample data shared by the tests.

// ---- Files ----

// A file's whole content, or "<unreadable>" when it cannot be read, so that a
// missing file never passes for an expected content, not even an empty one.
QByteArray fileBytes(const QString& path);

// Writes the bytes as a file's whole content; false when that fails.
bool writeBytes(const QString& path, const QByteArray& bytes);

// Root ignores folder and file permissions. A test of what a user without
// root rights meets begins with RUN_UNPRIVILEGED(): as root it runs the same
// test function again in a new process as the user "nobody" and takes that
// outcome (skipping with a message where no such user or setpriv exists);
// as any other user the test goes on in this process. It skips, saying why,
// when nobody cannot run the test program or use the temporary folder.
struct UnprivilegedRun
{
    enum Status { RunHere, Passed, Failed, Unavailable } status = RunHere;
    QString output;
};
UnprivilegedRun rerunUnprivileged(const char* testFunction);

// setpriv's arguments that run the program, with its arguments, as the user
// nobody of group nogroup and no other groups.
QStringList asUserNobody(const QString& program, const QStringList& arguments = QStringList());

// Why the user nobody could not run this test program, or enter and make
// files in each of the folders (a temporary folder of mode 0700, a build in
// a private home folder); empty when it can. Asked as that user, through
// setpriv, which the caller has found.
QString nobodyCannotReach(const QStringList& folders);

#define RUN_UNPRIVILEGED()                                                         \
    do {                                                                           \
        const UnprivilegedRun run_ = rerunUnprivileged(QTest::currentTestFunction()); \
        if (run_.status == UnprivilegedRun::Unavailable)                           \
            QSKIP(qPrintable(run_.output));                                        \
        if (run_.status != UnprivilegedRun::RunHere) {                             \
            QVERIFY2(run_.status == UnprivilegedRun::Passed, qPrintable(run_.output)); \
            return;                                                                \
        }                                                                          \
    } while (false)

// ---- The end of the program ----

// What runInEventLoop returns when the loop had to be stopped from outside.
const int kStillRunning = 42;

// Runs the scenario inside the event loop with the end-of-program connection
// made as at start-up. Returns 0 when the program ended, kStillRunning when
// it still ran stopAfterMs after the scenario had returned.
int runInEventLoop(const std::function<void()>& scenario, int stopAfterMs = 300);

// ---- Documents ----

// Deletes what waits for deferred deletion (closed windows and their
// documents), as the event loop would.
void flushDeletes();

// A new document of the kind holding the text, left modified as if the text
// had been typed in. An empty caption gives the usual "Untitled" title.
TextDoc* newDocumentWithText(DocKind kind, const QString& text = QString(),
                             const QString& caption = QString());

// The same, left unmodified as if it had just been read from a file.
TextDoc* newSavedDocument(DocKind kind, const QString& text = QString(),
                          const QString& caption = QString());

// The text of the results document; empty when there is none.
QString resultsText();

// Queues the answer to the application value dialog: the values typed in,
// then accepted if the dialog finds them valid.
void answerAppValues(const QString& values);

// ---- Factor specifications ----

// Specifications as "default:legal" texts, "\0" standing for a null default.
QStringList renderSpecs(const QVector<FactorSpec>& specs);

// Specifications from texts written as renderSpecs writes them.
QVector<FactorSpec> parseSpecs(const QStringList& rendered);

// ---- Sample studies ----

// Four token columns: the dependent variable and three factor columns; a
// comment line, then twelve tokens.
extern const QString kSampleTokens;

// Conditions for kSampleTokens. Column 2: x and y become x, anything else z.
// Column 3: r excludes the token.
extern const QString kSampleConditions;

// Opens the tokens as "toks.tkn" with the factor specifications of the
// sample (legal abc, xyz, pqr, mn; defaults a, x, p, m) and the conditions
// as "conds.cnd", both as typed in.
void openTokensAndConditions(const QString& tokens = kSampleTokens,
                             const QString& conditions = kSampleConditions);

// Conditions with each kind of rule: the dependent variable from column 1
// with d counted as t, column 2 kept as it is, column 3 recoded through OR and
// ELSEWHERE, and a new group from AND and NOT with a NIL rule.
extern const char* const kExampleConditions;

// ---- Cells and groups in memory ----

// A group to build: its token column and its factors.
struct GroupRow
{
    int column = 0;
    QString factors;
};

// A cell to build: its code and a count for each application value.
struct CellRow
{
    CellRow() = default;
    CellRow(const QString& code, const QVector<int>& counts)
        : code(code), counts(counts) {}
    // A cell of a binomial study: applications, then the other tokens.
    CellRow(const QString& code, int apps, int others)
        : code(code), counts{apps, others} {}

    QString code;
    QVector<int> counts;
};

// A group with its factors, in no list yet.
Group* makeGroup(int number, int column, const QString& factors);

// A cell with the given counts (the rest zero), in no list yet.
Cell* makeCell(const QString& code, const QVector<int>& counts);

// Puts a state in memory as cell creation leaves it: the application values,
// groups numbered from 1 in the given columns, cells in the given order, and
// the factor counts and totals summed from the cells.
void buildCells(const QString& appValues, const QList<GroupRow>& groups, const QList<CellRow>& cells);

// The same with the groups in columns 2, 3, and on.
void buildCells(const QString& appValues, const QStringList& groupFactors, const QList<CellRow>& cells);

#endif
