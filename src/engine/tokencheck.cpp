#include "engine/tokencheck.h"

#include "dialogs/appvaluesdlg.h"
#include "documents/docwriter.h"
#include "documents/progress.h"
#include "documents/tokendoc.h"
#include "engine/cells.h"
#include "engine/conditions.h"
#include "engine/factorspec.h"
#include "engine/specs.h"
#include "framework/prompts.h"
#include "framework/textutil.h"
#include "windows/textwin.h"

#include <QMetaObject>
#include <QPair>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVector>

#include <algorithm>

namespace {

// The tokens that passed a check stay checked only while nobody edits them:
// a "." or blank typed afterwards would otherwise reach the cells unfilled.
void clearCheckOnEdit(TextDoc* doc)
{
    static QMetaObject::Connection watch;
    QObject::disconnect(watch);
    QTextDocument* text = doc->textWin()->mTextArea->document();
    watch = QObject::connect(text, &QTextDocument::contentsChange, text,
                             [](int, int removed, int added) {
                                 if (removed > 0 || added > 0)
                                     gTokensChecked = false;
                             });
}

// Reports a bad character: its group shown, the character selected, a warning.
void reportBadToken(TokenDoc* doc, int column, const QString& line, int lineNumber)
{
    Progress::setFraction(1.0);
    doc->showSpecGroup(column);
    if (line.at(column).isSurrogate()) {
        ReportNonFactorInToken(line, column, gTokenCount, lineNumber);
        return;
    }
    doc->setSelection(lineNumber - 1, column, lineNumber - 1, column + 1);
    warningBox(nullptr, QStringLiteral("Pellamor"),
               QStringLiteral("Error in group #%1 in the token \"%2\"\nToken #%3.  Line #%4.")
                   .arg(QString::number(column), line, QString::number(gTokenCount),
                        QString::number(lineNumber)));
}

// The checked text as the document gets it back: the lines that are not
// empty, the short tokens replaced by their completed copies (in order).
QString joinCheckedLines(QStringView text, const QVector<QPair<int, QString>>& completed)
{
    QString joined;
    qsizetype extra = 0;
    for (const auto& line : completed)
        extra += line.second.size();
    joined.reserve(text.size() + extra);
    int next = 0;
    forEachLine(text, [&](QStringView line, int number) {
        if (line.isEmpty())
            return true;
        if (!joined.isEmpty())
            joined += QLatin1Char('\n');
        if (next < completed.size() && completed.at(next).first == number)
            joined += completed.at(next++).second;
        else
            joined += line;
        return true;
    });
    return joined;
}

} // namespace

void ReportNonFactorInToken(const QString& line, int column, int tokenNumber, int lineNumber)
{
    int from = column;
    if (surrogatePairAt(line, from - 1))
        --from;
    const bool pair = surrogatePairAt(line, from);
    Progress::setFraction(1.0);
    if (TextDoc* doc = textDoc(tokn))
        doc->setSelection(lineNumber - 1, from, lineNumber - 1, from + (pair ? 2 : 1));
    warningBox(nullptr, QStringLiteral("Pellamor"),
               QStringLiteral("Error in group #%1 in the token \"%2\": the group holds %3.\n"
                              "Token #%4.  Line #%5.")
                   .arg(QString::number(from), line, nonFactorCharacter(line, from),
                        QString::number(tokenNumber), QString::number(lineNumber)));
}

int CheckToken(QString& line, bool& modified)
{
    const int specCount = gFactorSpecs.size();
    if (line.size() < specCount + 1)
        line = line.leftJustified(specCount + 1, QLatin1Char(' '));
    for (int i = 1; i <= specCount; ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char(' ')) {
            if (gAskFillChar)
                AskFillCharacter();
            line[i] = gFillChar;
            modified = true;
        } else if (c == gSlash) {
            continue;
        } else if (c == gDot) {
            line[i] = gFactorSpecs.at(i - 1).defaultFactor;
            modified = true;
        } else if (!holdsChar(gFactorSpecs.at(i - 1).legalFactors, c)) {
            return i;
        }
    }
    return 0;
}

void AskFillCharacter()
{
    bool ok = false;
    const QString text = prompts()->getText(nullptr, QStringLiteral("Fill short token"),
                                            QStringLiteral("Character:"), QString(gFillChar), &ok);
    // An empty answer counts as Cancel: a null fill character would put NUL
    // characters into tokens and files.
    if (!ok || text.isEmpty())
        return;
    // Half a character would go into every short token.
    if (text.at(0).isSurrogate()) {
        showMessage(QStringLiteral("The fill character would be %1.").arg(nonFactorCharacter(text, 0)));
        return;
    }
    gFillChar = text.at(0);
    gAskFillChar = false;
}

bool CheckTokenFile()
{
    TokenDoc* doc = qobject_cast<TokenDoc*>(textDoc(tokn));
    if (!doc || !ValidateFactorSpecs())
        return false;

    // The document's text is read once and walked in place. Each token is
    // checked in a scratch copy; a completed token is written back into a
    // copy of the text made at the first one, or, when it grew (a short
    // token), kept apart. Empty lines are skipped and not counted, but the
    // line numbers are the editor's.
    const QString text = doc->text();
    const int lineCount = nonEmptyLineCount(text);
    QString edited;
    QVector<QPair<int, QString>> completed;
    QString token;

    Progress progress(QStringLiteral("Checking tokens..."), true, lineCount);
    gTokenCount = 0;
    bool modified = false;
    const bool checked = forEachLine(text, [&](QStringView line, int lineNumber) {
        if (line.isEmpty())
            return true;
        if (line.front() == QLatin1Char('(')) {
            ++gTokenCount;
            token.setUnicode(line.data(), line.size());
            bool changed = false;
            const int bad = CheckToken(token, changed);
            if (bad != 0) {
                reportBadToken(doc, bad, token, lineNumber);
                return false;
            }
            if (changed) {
                modified = true;
                if (token.size() != line.size()) {
                    completed.append({lineNumber, token});
                } else {
                    if (edited.isNull())
                        edited = QString(text.constData(), text.size());
                    std::copy(token.cbegin(), token.cend(),
                              edited.begin() + (line.data() - text.constData()));
                }
            }
        }
        if (gTokenCount > 0 && Progress::labelDue())
            Progress::updateLabel(QStringLiteral("Token #%1.  Line #%2.")
                                      .arg(QString::number(gTokenCount), QString::number(lineNumber)));
        Progress::step();
        return !Progress::wasCancelled();
    });
    if (!checked)
        return false;

    if (modified)
        doc->setText(joinCheckedLines(edited.isNull() ? text : edited, completed));
    showMessage(QStringLiteral("Checking of tokens completed.\n%1 tokens in %2 lines.")
                    .arg(QString::number(gTokenCount), QString::number(lineCount)));
    clearCheckOnEdit(doc);
    return true;
}

QString ApplicationValueCandidates()
{
    QString candidates;
    if (!gCondGroups)
        return candidates;
    const int column = gCondGroups->column;
    if (column != 0 && column <= gFactorSpecs.size())
        candidates = gFactorSpecs.at(column - 1).legalFactors;
    for (RecodeRule* r = gCondGroups->rules; r; r = r->next) {
        if (!differIgnoreCase(r->value, gNil) || r->value == QString(gSlash))
            continue;
        const QChar value = charAt(r->value, 0);
        if (!value.isNull() && !candidates.contains(value))
            candidates += value;
    }
    return candidates;
}

bool ChooseApplicationValues()
{
    const QString candidates = ApplicationValueCandidates();
    if (candidates.size() < 2) {
        showMessage(QStringLiteral("Insufficient factors in dependent variable: \"%1\". Abort execution!")
                        .arg(candidates));
        return false;
    }
    AppValuesDlg dialog;
    // Closing the dialog without a choice stops the caller as well.
    return dialog.exec(kMaxAppValues, candidates) == QDialog::Accepted;
}
