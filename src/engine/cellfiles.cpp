#include "engine/cellfiles.h"

#include "documents/docwriter.h"
#include "documents/progress.h"
#include "documents/textdoc.h"
#include "engine/cells.h"
#include "engine/factorspec.h"
#include "framework/clock.h"
#include "framework/textutil.h"

#include <algorithm>
#include <limits>

namespace {

const QString kEndLine = QStringLiteral("  -1");
const int kCountWidth = 4;

// A count of five digits or more does not fit the four-wide fields. Such a
// line is written with every field one wider than its widest count, so each
// field keeps a leading blank and the line outgrows the fixed layout: the
// fixed-width read then fails and the reader splits the line at white space.
QString countsLine(const Cell* cell)
{
    int widest = 0;
    for (int k = 0; k < gAppValueCount; ++k)
        widest = std::max(widest, int(QString::number(cell->counts[k]).size()));
    const int width = widest > kCountWidth ? widest + 1 : kCountWidth;
    QString line;
    for (int k = 0; k < gAppValueCount; ++k)
        line += NumberField(cell->counts[k], width);
    return line;
}

} // namespace

QString CellFileText()
{
    QString text;
    if (OneValueMode())
        text += QLatin1Char('1') + QString(charAt(gAppValues, 0)) + QLatin1Char('\n');
    else
        text += QString::number(gAppValueCount) + gAppValues + QLatin1Char('\n');
    text += NumberField(gGroupCount, 2) + QLatin1Char('\n');
    for (Group* g = gGroups; g; g = g->next)
        text += NumberField(g->factorCount, 4) + g->factors + QLatin1Char('\n');

    int written = 0;
    for (Cell* cell = gCells; cell; cell = cell->next) {
        text += countsLine(cell) + QLatin1Char('\n');
        text += cell->code + QLatin1Char('\n');
        ++written;
    }
    text += kEndLine + QLatin1Char('\n');

    const QString bullet(gHeaderChar);
    text += bullet + QLatin1Char(' ') + shortDateTimeText(currentDateTime()) + QLatin1Char('\n');
    text += bullet + QStringLiteral(" Token file: ") + documentTitle(tokn) + QLatin1Char('\n');
    text += bullet + QStringLiteral(" Conditions: ") + documentTitle(cond) + QLatin1Char('\n');

    if (written != gCellCount)
        showMessage(QStringLiteral("Error in WriteCells"));
    return text;
}

namespace {

bool readInt(const QString& field, int* value)
{
    bool ok = false;
    *value = field.toInt(&ok, 10);
    return ok;
}

bool readFixedCounts(const QString& line, int fields, int* counts)
{
    for (int k = 0; k < fields; ++k) {
        QString field = line.mid(k * kCountWidth, kCountWidth);
        if (!readInt(field.remove(QLatin1Char(' ')), &counts[k]))
            return false;
    }
    return line.mid(fields * kCountWidth).remove(QLatin1Char(' ')).isEmpty();
}

QStringList splitAtWhiteSpace(const QString& line)
{
    QStringList words;
    QString word;
    for (QChar c : line) {
        if (c.isSpace()) {
            if (!word.isEmpty())
                words.append(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

bool readSpacedCounts(const QString& line, int fields, int* counts)
{
    const QStringList words = splitAtWhiteSpace(line);
    if (words.size() != fields)
        return false;
    for (int k = 0; k < fields; ++k) {
        if (!readInt(words.at(k), &counts[k]))
            return false;
    }
    return true;
}

bool readCounts(const QString& line, int fields, int* counts)
{
    if (!readFixedCounts(line, fields, counts) && !readSpacedCounts(line, fields, counts))
        return false;
    for (int k = 0; k < fields; ++k) {
        if (counts[k] < 0)
            return false;
    }
    return true;
}

// Every sum of counts that the reports and analyses make (per factor, group,
// value or in all) is at most the sum of every count in the file: keeping that
// within an int keeps each of them from overflowing.
bool totalsStayInRange(const int* counts)
{
    qint64 total = 0;
    for (int k = 0; k < gAppValueCount; ++k)
        total += qint64(gTotalsByValue[k]) + counts[k];
    return total <= std::numeric_limits<int>::max();
}

// Every code character must be "/" or a factor of its group: the analyses
// index their tables by factor.
bool codeFitsGroups(const QString& code)
{
    int i = 0;
    for (Group* g = gGroups; g; g = g->next, ++i) {
        const QChar c = charAt(code, i);
        if (c != gSlash && FactorIndex(c, g) < 0)
            return false;
    }
    return true;
}

void addToFactors(const QString& code, const int* counts)
{
    int i = 0;
    for (Group* g = gGroups; g; g = g->next, ++i) {
        const QChar c = charAt(code, i);
        if (c == gSlash)
            continue;
        const int index = FactorIndex(c, g);
        if (index < 0)
            continue;
        Factor* factor = FactorByOrdinal(index, g);
        for (int k = 0; k < gAppValueCount; ++k)
            factor->counts[k] += counts[k];
    }
}

// Where the reader met a character that cannot be a factor: the index of the
// line among those read and the position in it; -1 while none was met.
struct NonFactorPlace
{
    int line = -1;
    qsizetype pos = -1;
};
NonFactorPlace gNonFactorPlace;

// True when the part of line index that starts at offset holds a character
// that cannot be a factor; the place is kept for the message.
bool holdsNonFactor(const QString& line, int index, qsizetype offset)
{
    const qsizetype at = firstSurrogate(QStringView(line).mid(offset));
    if (at < 0)
        return false;
    gNonFactorPlace = {index, offset + at};
    return true;
}

// The document line (counted from 1, blank lines too) of the line that the
// reader took at index among the lines that are not empty.
int documentLineNumber(QStringView text, int index)
{
    int seen = -1;
    int found = 0;
    forEachLine(text, [&](QStringView line, int number) {
        if (!line.isEmpty() && ++seen == index) {
            found = number;
            return false;
        }
        return true;
    });
    return found;
}

Group* makeGroup(int number, const QString& factors)
{
    Group* group = new Group;
    group->number = number;
    group->column = number + 1;
    group->factorCount = factors.size();
    group->factors = factors;
    for (int i = 0; i < factors.size(); ++i) {
        Factor* factor = new Factor;
        factor->ordinal = i;
        factor->code = factors.at(i);
        AppendFactor(factor, group);
    }
    return group;
}

} // namespace

QString NumberField(int value, int width)
{
    return QStringLiteral("%1").arg(value, width);
}

void WriteCells()
{
    DocWriter writer(sell);
    writer.write(CellFileText());
}

bool ReadCellHeader(const QStringList& lines, int& pos)
{
    if (pos >= lines.size())
        return false;
    const QString first = lines.at(pos++);
    const QChar digit = charAt(first, 0);
    if (digit < QLatin1Char('0') || digit > QLatin1Char('9'))
        return false;
    const int n = digit.unicode() - '0';
    gAppValueCount = n;
    gAppValues = first.mid(1);
    if (holdsNonFactor(first, pos - 1, 1)) {
        gAppValues.clear();
        return false;
    }
    if (gAppValues.size() != n)
        return false;
    if (n == 1) {
        gAppValueCount = 2;
        gAppValues += QLatin1Char(' ');
    }

    if (pos >= lines.size())
        return false;
    QString groups = lines.at(pos++);
    return readInt(groups.remove(QLatin1Char(' ')), &gGroupCount);
}

bool ReadCellGroups(const QStringList& lines, int& pos)
{
    Group* last = nullptr;
    for (int n = 1; n <= gGroupCount; ++n) {
        if (pos >= lines.size())
            return false;
        const QString line = lines.at(pos++);
        int count = 0;
        if (!readInt(line.left(4).remove(QLatin1Char(' ')), &count))
            return false;
        const QString factors = line.mid(4);
        if (holdsNonFactor(line, pos - 1, 4))
            return false;
        if (count < 0 || count > kMaxFactors || factors.size() != count)
            return false;
        Group* group = makeGroup(n, factors);
        if (last)
            last->next = group;
        else
            gGroups = group;
        last = group;
    }
    return true;
}

bool ReadCellRecords(const QStringList& lines, int& pos)
{
    const int fields = std::max(1, gAppValueCount);
    Cell* last = gCells;
    while (last && last->next)
        last = last->next;

    for (;;) {
        if (pos >= lines.size())
            return false;
        const QString line = lines.at(pos++);
        if (line == kEndLine) {
            if (gCellCount == 0)
                return false;
            for (int k = 0; k < gAppValueCount; ++k)
                gTokenTotal += gTotalsByValue[k];
            return true;
        }

        int counts[kMaxAppValues] = {};
        if (!readCounts(line, fields, counts) || !totalsStayInRange(counts))
            return false;
        if (pos >= lines.size())
            return false;
        const QString code = lines.at(pos++);
        if (holdsNonFactor(code, pos - 1, 0))
            return false;
        if (code.size() != gGroupCount || !codeFitsGroups(code))
            return false;

        addToFactors(code, counts);
        Cell* cell = new Cell;
        cell->code = code;
        for (int k = 0; k < gAppValueCount; ++k) {
            cell->counts[k] = counts[k];
            gTotalsByValue[k] += counts[k];
        }
        if (last)
            last->next = cell;
        else
            gCells = cell;
        last = cell;
        ++gCellCount;
    }
}

bool ParseCellDocument()
{
    ClearCells();
    gNonFactorPlace = NonFactorPlace();
    TextDoc* doc = textDoc(sell);
    bool ok = false;
    QString text;
    QStringList lines;
    if (doc) {
        Progress progress(QStringLiteral("Parsing cell document"), false, 3);
        text = doc->text();
        lines = nonEmptyLines(text);
        int pos = 0;
        ok = ReadCellHeader(lines, pos);
        if (ok) {
            Progress::step();
            ok = ReadCellGroups(lines, pos);
        }
        if (ok) {
            Progress::step();
            ok = ReadCellRecords(lines, pos);
            Progress::step();
        }
    }
    if (!ok) {
        QString message = QStringLiteral("Error in cell list in window.");
        if (gNonFactorPlace.line >= 0) {
            const QString& line = lines.at(gNonFactorPlace.line);
            message += QStringLiteral("\nLine #%1 holds %2.")
                           .arg(QString::number(documentLineNumber(text, gNonFactorPlace.line)),
                                nonFactorCharacter(line, gNonFactorPlace.pos));
        }
        showMessage(message);
        return false;
    }
    gCellsModified = false;
    return true;
}

QString CellTrailerLine(int paragraph)
{
    TextDoc* doc = textDoc(sell);
    if (!doc || paragraph < 0 || paragraph >= doc->paragraphs())
        return QString();
    const QString line = doc->paragraphText(paragraph);
    return charAt(line, 0) == gHeaderChar ? line : QString();
}

QStringList CellTrailerLines()
{
    QStringList trailer;
    TextDoc* doc = textDoc(sell);
    if (!doc)
        return trailer;
    // The trailer's three lines end the document, followed by the empty line
    // after its final line feed.
    int p = doc->paragraphs() - 4;
    for (QString line = CellTrailerLine(p); !line.isEmpty(); line = CellTrailerLine(++p))
        trailer.append(line);
    return trailer;
}
