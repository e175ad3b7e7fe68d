/*
 * Writes the factor report into the results document. It starts with a summary of cells, values
 * and factor total, then a heading whose columns depend on OneValueMode. Each group follows as a
 * block of two rows per factor plus a total row, with a hyphen rule as wide as the heading after
 * each group, and the report ends with a grand total row taken from gTotalsByValue. On a factor's
 * percent row each count is a share of that factor's own total, while its Total column is its
 * share of all the group's tokens.
 */
#include "engine/factorreport.h"

#include "documents/docwriter.h"
#include "engine/cellfiles.h"
#include "engine/cells.h"
#include "framework/textutil.h"

namespace {

// Width of every count and percent column, and the width the group heading is padded to so the
// value columns line up under the heading.
const int kColumn = 8;
const QString kPercentLabel = QStringLiteral("       %");

// A count's share of its total, one decimal, right-aligned in width. A count
// of 0 (also over a total of 0) shows 0.0 and a count equal to its total
// 100.0, without computing.
QString percentField(int count, int total, int width)
{
    QString text;
    if (count == 0 || total == 0)
        text = QStringLiteral("0.0");
    else if (count == total)
        text = QStringLiteral("100.0");
    else
        text = QString::number(100.0 * count / total, 'f', 1);
    // Any other case is formatted with one decimal and padded on the left: 1 of 3 gives "33.3",
    // which at width 8 becomes four spaces then "33.3".
    return text.rightJustified(width, QLatin1Char(' '));
}

// A factor that never varies between the values: 0 or all of its tokens for
// some value.
bool isKnockout(const Factor* factor, int total)
{
    // One value alone is enough to flag the factor. A factor with a total of 0 always qualifies
    // because every count is then 0. When gAppValueCount is 0 nothing is checked and the result is
    // false.
    for (int k = 0; k < gAppValueCount; ++k) {
        if (factor->counts[k] == 0 || factor->counts[k] == total)
            return true;
    }
    return false;
}

QString valueColumns()
{
    QString text;
    for (int k = 0; k < gAppValueCount; ++k)
        text += QStringLiteral("       ") + charAt(gAppValues, k);
    return text;
}

QString headingLine()
{
    // In one-value mode the heading names two fixed columns (the "Non-" line above completes the
    // first); otherwise there is one column per application value.
    QString heading = OneValueMode() ? QStringLiteral(" Group      Apps    apps")
                                     : QStringLiteral(" Group  ") + valueColumns();
    return heading + QStringLiteral("   Total     %");
}

QString groupHeading(int number, const Group* group)
{
    // A group column of 0 is shown as "new".
    const QString column = group->column == 0 ? QStringLiteral("new")
                                              : QString::number(group->column);
    QString heading = NumberField(number, 2) + QStringLiteral(" (") + column + QLatin1Char(')');
    heading = heading.leftJustified(kColumn, QLatin1Char(' '));
    if (!OneValueMode())
        heading += valueColumns();
    return heading;
}

int factorTotal(const Factor* factor)
{
    int total = 0;
    for (int k = 0; k < gAppValueCount; ++k)
        total += factor->counts[k];
    return total;
}

int groupTokens(const Group* group)
{
    int total = 0;
    for (const Factor* f = group->firstFactor; f; f = f->next)
        total += factorTotal(f);
    return total;
}

void writeFactorRows(DocWriter& out, const Factor* factor, const Group* group, int groupTotal,
                     int* totalsByValue)
{
    const int total = factorTotal(factor);
    QString counts = QStringLiteral("   ") + factor->code + QStringLiteral("   N");
    QString shares = kPercentLabel;
    for (int k = 0; k < gAppValueCount; ++k) {
        counts += NumberField(factor->counts[k], kColumn);
        shares += percentField(factor->counts[k], total, kColumn);
        // These sums across a group's factors feed that group's total row.
        totalsByValue[k] += factor->counts[k];
    }
    counts += NumberField(total, kColumn) + percentField(total, groupTotal, 6);
    out.writeLine(counts);

    // A group with one factor is flagged as a singleton instead of being tested for a knock-out;
    // both flags set gKnockoutFound.
    if (group->factorCount == 1) {
        shares += QStringLiteral("          * Singleton Group *");
        gKnockoutFound = true;
    } else if (isKnockout(factor, total)) {
        shares += QStringLiteral("          * KnockOut *");
        gKnockoutFound = true;
    }
    out.write(shares + QStringLiteral("\n\n"));
}

void writeTotalRows(DocWriter& out, const QString& label, const int* totals, int sum,
                    const QString& ending)
{
    QString counts = label;
    QString shares = kPercentLabel;
    for (int k = 0; k < gAppValueCount; ++k) {
        counts += NumberField(totals[k], kColumn);
        shares += percentField(totals[k], sum, kColumn);
    }
    out.writeLine(counts + NumberField(sum, kColumn));
    out.write(shares + ending);
}

void writeGroup(DocWriter& out, int number, const Group* group)
{
    out.writeLine(groupHeading(number, group));
    // A group with no factors gets a placeholder line and no total rows.
    if (!group->firstFactor && group->factorCount == 0) {
        out.writeLine(QString(7 + 7 * gAppValueCount, QLatin1Char(' '))
                      + QStringLiteral("          * No Factors *"));
        return;
    }

    const int groupTotal = groupTokens(group);
    // Relies on gAppValueCount never exceeding kMaxAppValues.
    int totalsByValue[kMaxAppValues] = {};
    int walked = 0;
    for (const Factor* f = group->firstFactor; f; f = f->next, ++walked) {
        // Ordinals are expected to count 0, 1, 2… in list order; a mismatch shows a message, but
        // the row is still written.
        if (f->ordinal != walked)
            showMessage(QStringLiteral("Error A in WriteFactorInfo"));
        writeFactorRows(out, f, group, groupTotal, totalsByValue);
    }
    // A list shorter or longer than factorCount is reported the same way, after all rows are
    // written.
    if (walked != group->factorCount)
        showMessage(QStringLiteral("Error B in WriteFactorInfo"));

    int sum = 0;
    for (int k = 0; k < gAppValueCount; ++k)
        sum += totalsByValue[k];
    writeTotalRows(out, QStringLiteral(" Total N"), totalsByValue, sum, QStringLiteral("\n"));
}

} // namespace

void WriteRuleLine(int length)
{
    DocWriter out(rslt);
    out.writeLine(QString(length, QLatin1Char('-')));
}

void WriteFactorInfo()
{
    DocWriter out(rslt);

    int factorCount = 0;
    for (const Group* g = gGroups; g; g = g->next)
        factorCount += g->factorCount;
    out.write(QStringLiteral("       Number of cells:  ") + QString::number(gCellCount)
              + QStringLiteral("\n  Application value(s):  ") + gAppValues
              + QStringLiteral("\n  Total no. of factors:  ") + QString::number(factorCount)
              + QStringLiteral("\n\n"));

    if (OneValueMode())
        out.writeLine(QStringLiteral("                    Non-"));
    const QString heading = headingLine();
    out.writeLine(heading);
    WriteRuleLine(heading.size());

    int number = 0;
    for (const Group* g = gGroups; g; g = g->next) {
        writeGroup(out, ++number, g);
        WriteRuleLine(heading.size());
    }
    // Groups are numbered from 1 in list order, so the last number must equal gGroupCount.
    if (number != gGroupCount)
        showMessage(QStringLiteral("Error C in WriteFactorInfo"));

    // gTokenTotal is rebuilt from gTotalsByValue, which this code reads but never fills; the
    // per-group sums above are not added to it.
    gTokenTotal = 0;
    for (int k = 0; k < gAppValueCount; ++k)
        gTokenTotal += gTotalsByValue[k];
    writeTotalRows(out, QStringLiteral(" TOTAL N"), gTotalsByValue, gTokenTotal,
                   QStringLiteral("\n\n"));
}
