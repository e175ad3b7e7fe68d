#include "engine/recode.h"

#include "dialogs/specifydlg.h"
#include "documents/docwriter.h"
#include "documents/progress.h"
#include "documents/tokendoc.h"
#include "engine/cells.h"
#include "engine/conditions.h"
#include "engine/tokencheck.h"
#include "framework/busy.h"
#include "framework/textutil.h"

#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>

namespace {

// Recoding for a new token file keeps every dependent value, so it runs with
// the one-value mode's blank as the value. The values chosen for the cells in
// memory come back afterwards.
class AppValuesForRecoding
{
public:
    AppValuesForRecoding()
        : mValues(gAppValues), mCount(gAppValueCount)
    {
        gAppValues = QStringLiteral("  ");
        gAppValueCount = 2;
    }
    ~AppValuesForRecoding()
    {
        gAppValues = mValues;
        gAppValueCount = mCount;
    }
    AppValuesForRecoding(const AppValuesForRecoding&) = delete;
    AppValuesForRecoding& operator=(const AppValuesForRecoding&) = delete;

private:
    QString mValues;
    int mCount;
};

QChar asciiLower(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ? QChar(c.unicode() + 32) : c;
}

bool isNil(const QString& value)
{
    // Lowering makes new strings; in ASCII (all but always) the letters are
    // compared one by one, which gives the same answer.
    const bool ascii = std::all_of(value.cbegin(), value.cend(),
                                   [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii)
        return !differIgnoreCase(value, gNil);
    if (value.size() != gNil.size())
        return false;
    for (int i = 0; i < value.size(); ++i) {
        if (asciiLower(value.at(i)) != asciiLower(gNil.at(i)))
            return false;
    }
    return true;
}

// The character a group takes from the token when none of its rules holds.
// A column past the token's end reads as not applicable.
QChar ownCharacter(const CondGroup* group, QStringView token)
{
    if (group->column == 0)
        return QLatin1Char(' ');
    if (group->column > token.size())
        return gSlash;
    return token.at(group->column - 1);
}

bool isSlash(const QString& value)
{
    return value.size() == 1 && value.at(0) == gSlash;
}

void replaceTokenDocument(const QString& caption, const QString& text,
                          const QVector<FactorSpec>& specs)
{
    newDocument(tokn, caption);
    TokenDoc* doc = qobject_cast<TokenDoc*>(textDoc(tokn));
    if (!doc)
        return;
    doc->setText(text);
    gFactorSpecs = specs;
    while (gFactorSpecs.size() < 2)
        gFactorSpecs.append(placeholderSpec());
    // The new document's dialog was made for the specifications before recoding.
    if (gSpecifyDlg)
        gSpecifyDlg->updateGroupCount();
    doc->showSpecGroup(1);
}

} // namespace

QString RecodeToken(const QString& token)
{
    QString result;
    if (!RecodeTokenInto(token, result))
        return QString();
    return result;
}

bool RecodeTokenInto(QStringView token, QString& result)
{
    // Built in a buffer on the stack and handed over in one piece.
    QVarLengthArray<QChar, 64> recoded;
    for (const CondGroup* g = gCondGroups; g; g = g->next) {
        const RecodeRule* rule = g->rules;
        while (rule && !(rule->condition && rule->condition->matches(token)))
            rule = rule->next;
        if (rule) {
            if (isNil(rule->value))
                return false;
            if (isSlash(rule->value) && recoded.isEmpty())
                return false;
            recoded.append(rule->value.constData(), rule->value.size());
        } else {
            const QChar own = ownCharacter(g, token);
            if (recoded.isEmpty() && own == gSlash)
                return false;
            recoded.append(own);
        }
    }

    result.setUnicode(recoded.constData(), recoded.size());
    const bool keepEveryValue = gAppValueCount <= 2 && charAt(gAppValues, 1) == QLatin1Char(' ');
    return keepEveryValue || holdsChar(gAppValues, charAt(result, 0));
}

bool RefuseNonFactorRecoded(QStringView line, QStringView recoded, int tokenNumber, int lineNumber,
                            const QString& internalError)
{
    const qsizetype half = firstSurrogate(recoded);
    if (half < 0)
        return false;
    // The parser refuses such a value in a rule, so the unit is the group's
    // own character: its token column, at that position of the line.
    const CondGroup* g = gCondGroups;
    for (qsizetype i = 0; g && i < half; ++i)
        g = g->next;
    const QString token = line.toString();
    int column = g ? g->column : 0;
    if (column <= 0 || column >= token.size() || !token.at(column).isSurrogate())
        column = int(firstSurrogate(token));  // not expected: the unit came from the line
    if (column > 0)
        ReportNonFactorInToken(token, column, tokenNumber, lineNumber);
    else
        showMessage(internalError);
    return true;
}

void AppendRecodedToken(QString& text, const QString& recoded, QVector<FactorSpec>& specs,
                        int& count)
{
    text += QLatin1Char('(');
    text += recoded;
    text += QLatin1Char('\n');
    if (specs.size() < recoded.size())
        specs.resize(recoded.size());
    for (int i = 0; i < recoded.size(); ++i) {
        const QChar c = recoded.at(i);
        if (c == gSlash || c == gDot)
            continue;
        FactorSpec& spec = specs[i];
        if (!spec.legalFactors.contains(c)) {
            spec.legalFactors += c;
            if (spec.defaultFactor.isNull())
                spec.defaultFactor = c;
        }
    }
    ++count;
}

void RecodeTokensToNewFile()
{
    TextDoc* tokens = textDoc(tokn);
    if (!tokens)
        return;
    AppValuesForRecoding appValues;

    const QString source = tokens->text();
    QString text;
    QVector<FactorSpec> specs;
    int count = 0;
    {
        // Commands that arrive through the progress updates must not change
        // the documents or conditions the loop reads.
        EngineBusy busy;
        Progress progress(QStringLiteral("Recoding tokens to new token file..."), true,
                          nonEmptyLineCount(source));
        QString recoded;
        int tokenNumber = 0;
        const bool recodedAll = forEachLine(source, [&](QStringView line, int lineNumber) {
            if (line.isEmpty())
                return true;
            if (line.front() == QLatin1Char('(')) {
                ++tokenNumber;
                if (RecodeTokenInto(line.mid(1), recoded) && !recoded.isEmpty()) {
                    // Nothing is replaced: the token document and its
                    // specifications stay as they were.
                    if (RefuseNonFactorRecoded(line, recoded, tokenNumber, lineNumber,
                                               QStringLiteral("Error in RecodeTokensToNewFile!")))
                        return false;
                    AppendRecodedToken(text, recoded, specs, count);
                }
            }
            Progress::step();
            return !Progress::wasCancelled();
        });
        if (!recodedAll)
            return;
    }

    const QString caption = QStringLiteral("Recoded ") + tokens->title();
    showMessage(QStringLiteral("Recoding completed.  %1 new tokens created.").arg(count));
    if (closeDocument(tokn))
        replaceTokenDocument(caption, text, specs);
}

void RecodeTokenFile()
{
    if (!textDoc(tokn) || !textDoc(cond))
        return;
    if (!gTokensChecked) {
        EngineBusy busy;
        gTokensChecked = CheckTokenFile();
        if (!gTokensChecked)
            return;
    }
    const QString action = QStringLiteral("Recode");
    const QString verb = QStringLiteral("recoding");
    if (!textDoc(tokn) || !textDoc(tokn)->maybeSave(action, verb))
        return;
    if (!textDoc(cond) || !textDoc(cond)->maybeSave(action, verb))
        return;
    textDoc(cond)->raiseWindow();

    const int code = ParseConditions();
    if (code != 0)
        ShowConditionError(code);
    else
        RecodeTokensToNewFile();
    ReleaseCondGroups();
    // The groups of this parse are for no cells: nothing will install them.
    DeleteGroups(gParsedGroups);
    gParsedGroups = nullptr;
    gParsedGroupCount = 0;
}

void WriteIdentityRecode()
{
    if (gDoc[cond] && !closeDocument(cond))
        return;
    newDocument(cond, QString());
    TextDoc* doc = textDoc(cond);
    if (!doc)
        return;
    QString text = QStringLiteral("(\n; Identity recode:  All groups included as is.\n");
    for (int i = 1; i <= gFactorSpecs.size(); ++i)
        text += QStringLiteral("(%1)\n").arg(i);
    text += QStringLiteral(")\n");
    doc->append(text);
}
