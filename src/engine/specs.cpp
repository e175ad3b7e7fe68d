#include "engine/specs.h"

#include "dialogs/specifydlg.h"
#include "documents/docwriter.h"
#include "documents/progress.h"
#include "documents/tokendoc.h"
#include "engine/cells.h"
#include "engine/factorspec.h"
#include "engine/tokencheck.h"
#include "framework/textutil.h"

#include <QCoreApplication>
#include <QStringList>
#include <QVector>

namespace {

const int kMaxLegalFactors = 201;

QString trSpecs(const char* text)
{
    return QCoreApplication::translate("Specs", text);
}

TokenDoc* tokenDoc()
{
    return qobject_cast<TokenDoc*>(gDoc[tokn]);
}

void showSpecGroup(int group)
{
    if (TokenDoc* doc = tokenDoc())
        doc->showSpecGroup(group);
}

// The end of a line's token: its first white-space character, or its end.
int tokenEnd(QStringView line)
{
    const int size = line.size();
    for (int i = 0; i < size; ++i) {
        if (line.at(i).isSpace())
            return i;
    }
    return size;
}

bool isToken(QStringView line, int end)
{
    return end > 0 && line.at(0) == QLatin1Char('(');
}

// Adds the factors of one token line (its token ending at end) to the
// specifications.
void scanToken(QStringView line, int end, QVector<FactorSpec>& specs)
{
    const int columns = end - 1;
    if (specs.size() < columns)
        specs.resize(columns);
    for (int c = 1; c <= columns; ++c) {
        const QChar ch = line.at(c);
        if (ch == gSlash || ch == gDot)
            continue;
        FactorSpec& spec = specs[c - 1];
        if (spec.legalFactors.contains(ch))
            continue;
        if (spec.legalFactors.isEmpty())
            spec.defaultFactor = ch;
        spec.legalFactors += ch;
    }
}

// Reports an invalid group. No token check stands while the specifications
// are invalid.
bool invalidGroup(int group, const QString& failure)
{
    showMessage(trSpecs("Invalid group #%1:  %2").arg(QString::number(group), failure));
    gTokensChecked = false;
    return false;
}

// A file's line keeps such a character whole across its default and legal
// factors, so it is named from both together.
QString nonFactorFailure(const FactorSpec& spec)
{
    return NonFactorFailure(QString(spec.defaultFactor), spec.legalFactors, spec.legalFactors);
}

// Why a specification is invalid, or a null string when it is valid.
QString specFailure(const FactorSpec& spec)
{
    const QString& legal = spec.legalFactors;
    // Counted in code units, such a character would pass for two factors.
    const QString nonFactor = nonFactorFailure(spec);
    if (!nonFactor.isNull())
        return nonFactor;
    if (legal.size() < 2)
        return trSpecs("There are less than two factors.");
    if (legal.size() > kMaxLegalFactors)
        return trSpecs("There are more than %1 factors.").arg(kMaxLegalFactors);
    if (spec.defaultFactor != gSlash && !legal.contains(spec.defaultFactor))
        return trSpecs("The default character \"%1\" is not one of the factors \"%2\".")
            .arg(QString(spec.defaultFactor), legal);
    if (HasRepeatedChar(legal))
        return trSpecs("Repeated factors in \"%1\".").arg(legal);
    return QString();
}

} // namespace

QString NonFactorFailure(const QString& defaultFactor, const QString& legalFactors,
                         const QString& afterDefault)
{
    const qsizetype inDefault = firstSurrogate(defaultFactor);
    if (inDefault >= 0)
        return trSpecs("The default factor is %1.")
            .arg(nonFactorCharacter(defaultFactor + afterDefault, inDefault));
    const qsizetype at = firstSurrogate(legalFactors);
    if (at >= 0)
        return trSpecs("The factors \"%1\" hold %2.")
            .arg(legalFactors, nonFactorCharacter(legalFactors, at));
    return QString();
}

void ScanTokensForSpecs()
{
    // A scan without a token document sees no tokens and keeps the specifications.
    TokenDoc* doc = tokenDoc();
    const QString text = doc ? doc->text() : QString();
    QVector<FactorSpec> specs;
    gTokenCount = 0;
    {
        Progress progress(trSpecs("Scanning tokens to identify factors..."), true,
                          nonEmptyLineCount(text));
        const bool scanned = forEachLine(text, [&](QStringView line, int lineNumber) {
            if (line.isEmpty())
                return true;
            const int end = tokenEnd(line);
            if (isToken(line, end)) {
                ++gTokenCount;
                const qsizetype half = firstSurrogate(line.left(end));
                if (half >= 0) {
                    // The specifications stay as they were.
                    ReportNonFactorInToken(line.toString(), int(half), gTokenCount, lineNumber);
                    return false;
                }
                scanToken(line, end, specs);
            }
            Progress::step();
            return !Progress::wasCancelled();
        });
        if (!scanned)
            return;
    }
    showMessage(trSpecs("Scan complete. Number of tokens: %1.").arg(gTokenCount));
    if (specs.size() < 2) {
        showMessage(trSpecs("Found only %1 group(s)!  Let's keep the original factor specifications.")
                        .arg(specs.size()));
        return;
    }
    gTokensChecked = false;
    gFactorSpecs = specs;
    showSpecGroup(1);
    // The document may have been closed or replaced while the scan let events run.
    if (TokenDoc* current = tokenDoc())
        current->setModified(true);
    if (gSpecifyDlg)
        gSpecifyDlg->updateGroupCount();
}

bool ValidateFactorSpecs()
{
    // Before any token document exists there are no specifications at all:
    // group 1 then has no factors.
    if (gFactorSpecs.isEmpty())
        return invalidGroup(1, trSpecs("There are less than two factors."));
    const int count = gFactorSpecs.size();
    int group = 1;
    QString failure;
    for (; group <= count; ++group) {
        failure = specFailure(gFactorSpecs.at(group - 1));
        if (!failure.isNull() || group == count)
            break;
    }
    showSpecGroup(group);
    if (failure.isNull())
        return true;
    return invalidGroup(group, failure);
}

void ListFactorSpecs()
{
    const QVector<FactorSpec> specs = gFactorSpecs;
    // The table sets the default apart from the legal factors: a character
    // that a file's line holds across both would be split into two halves.
    for (int i = 0; i < specs.size(); ++i) {
        if (specs.at(i).defaultFactor.isSurrogate()) {
            showSpecGroup(i + 1);
            showMessage(trSpecs("Invalid group #%1:  %2")
                            .arg(QString::number(i + 1), nonFactorFailure(specs.at(i))));
            return;
        }
    }
    DocWriter writer(rslt);
    writer.writeHeader(trSpecs("GROUPS & FACTORS"));
    writer.write(QStringLiteral("----------------\nGroup    Default    Factors\n"));
    for (int i = 0; i < specs.size(); ++i) {
        const FactorSpec& spec = specs.at(i);
        // A column whose default is still unknown shows a blank there.
        const QChar def = spec.defaultFactor.isNull() ? QLatin1Char(' ') : spec.defaultFactor;
        writer.write(QStringLiteral("%1         %2       %3\n")
                         .arg(QStringLiteral("%1").arg(i + 1, 3), QString(def), spec.legalFactors));
    }
    writer.write(QStringLiteral("\n"));
}
