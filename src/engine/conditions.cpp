/*
 * Reads the condition document, a parenthesised list of specifications, into gCondGroups: one
 * CondGroup per specification, each with RecodeRules whose conditions are Predicate trees over
 * token columns. The text is split into words, which a recursive-descent ConditionParser walks.
 * Each specification after the first, the dependent variable, also yields a factorless Group in
 * gParsedGroups, which InstallParsedGroups later moves into gGroups. An error comes back as a
 * code, and the index of the failing word is mapped to a document line, which is then selected.
 * WriteConditions turns the lists back into text, and the last helpers serve the recoding dialog.
 */
#include "engine/conditions.h"

#include "documents/docwriter.h"
#include "documents/textdoc.h"
#include "engine/cells.h"
#include "engine/factorspec.h"
#include "framework/textutil.h"

#include <QStringList>

CondGroup* gCondGroups = nullptr;
const QString gNil = QStringLiteral("NIL");
// Each parse builds this list apart from gGroups, so a parse, failed or not, leaves the installed
// groups unchanged until InstallParsedGroups runs.
Group* gParsedGroups = nullptr;
int gParsedGroupCount = 0;

// ---------------------------------------------------------------------------
// Predicates

Predicate::~Predicate() = default;

// Every token matches, so an ELSEWHERE rule takes any token that reaches it in a group's trial
// order.
bool Predicate::matches(QStringView) const
{
    return true;
}

QString Predicate::toString() const
{
    return QStringLiteral("(ELSEWHERE)");
}

ColPredicate::ColPredicate(int column, QChar factor)
    : column(column), factor(factor)
{
}

bool ColPredicate::matches(QStringView token) const
{
    // Columns are 1-based: with the token "abc", COL 2 b matches because position 1 holds 'b'.
    // Column 0 never matches, and neither does a column past the token's end.
    return column >= 1 && column <= token.size() && token.at(column - 1) == factor;
}

QString ColPredicate::toString() const
{
    return QStringLiteral("(COL %1 %2)").arg(QString::number(column), QString(factor));
}

AndOrPredicate::AndOrPredicate(bool isAnd)
    : isAnd(isAnd)
{
}

AndOrPredicate::~AndOrPredicate()
{
    qDeleteAll(operands);
}

bool AndOrPredicate::matches(QStringView token) const
{
    // The loop stops at the first operand that decides the result: a false operand makes AND
    // false, and a true one makes OR true. With no operands, AND yields true and OR yields false.
    for (const Predicate* p : operands) {
        if (p->matches(token) != isAnd)
            return !isAnd;
    }
    return isAnd;
}

QString AndOrPredicate::toString() const
{
    // Each operand is followed by a space, so two COLs give "(AND (COL 1 a) (COL 2 b) )". The
    // extra space is harmless, because on reading back white space only separates words.
    QString text = isAnd ? QStringLiteral("(AND ") : QStringLiteral("(OR ");
    for (const Predicate* p : operands)
        text += p->toString() + QLatin1Char(' ');
    return text + QLatin1Char(')');
}

NotPredicate::NotPredicate(Predicate* operand)
    : operand(operand)
{
}

NotPredicate::~NotPredicate()
{
    delete operand;
}

bool NotPredicate::matches(QStringView token) const
{
    return !operand->matches(token);
}

QString NotPredicate::toString() const
{
    return QStringLiteral("(NOT %1)").arg(operand->toString());
}

// ---------------------------------------------------------------------------
// Rules and groups. The lists are freed in a loop, not by recursion, so a
// condition file of any length cannot exhaust the stack.

RecodeRule::~RecodeRule()
{
    delete condition;
    RecodeRule* r = next;
    while (r) {
        RecodeRule* after = r->next;
        // Without this, the deleted rule's destructor would walk the same tail again, and this
        // loop would then free rules that are already gone.
        r->next = nullptr;
        delete r;
        r = after;
    }
}

CondGroup::~CondGroup()
{
    // Deleting the first rule frees the group's whole rule chain through RecodeRule's destructor.
    delete rules;
    CondGroup* g = next;
    while (g) {
        CondGroup* after = g->next;
        g->next = nullptr;
        delete g;
        g = after;
    }
}

void ReleaseCondGroups()
{
    delete gCondGroups;
    gCondGroups = nullptr;
}

void AppendCondGroup(CondGroup* group)
{
    if (!gCondGroups) {
        gCondGroups = group;
        return;
    }
    CondGroup* last = gCondGroups;
    while (last->next)
        last = last->next;
    last->next = group;
}

void InstallParsedGroups()
{
    // The installed groups and their factors are freed before the pointer is replaced, and the
    // parsed list then belongs to gGroups.
    DeleteGroups(gGroups);
    gGroups = gParsedGroups;
    gGroupCount = gParsedGroupCount;
    gParsedGroups = nullptr;
    gParsedGroupCount = 0;
}

// ---------------------------------------------------------------------------
// Words of a condition text

namespace {

// The code of a value or COL factor that is a character outside the Basic
// Multilingual Plane, or half of one: it looks like one character but would
// be two factors.
const int kNonFactorError = 18;

// Set with that error: the character and the line that holds it.
QString gNonFactorDetail;

bool isNonFactorWord(const QString& word)
{
    // A lone surrogate half is a word of one code unit, and a character outside the Basic
    // Multilingual Plane is a word of two. Both give error 18 instead of a size error.
    if (word.size() == 1)
        return word.at(0).isSurrogate();
    return word.size() == 2 && surrogatePairAt(word, 0);
}

bool isCommentLine(const QString& line)
{
    // Only a ';' in the very first position marks a comment; a line with blanks before its ';' is
    // read as words.
    return charAt(line, 0) == QLatin1Char(';');
}

// The words of one line that is neither empty nor a comment: parentheses
// stand alone, white space separates.
QStringList wordsOfLine(const QString& line)
{
    QStringList words;
    QString word;
    auto flush = [&] {
        if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    };
    // For example "((a b)" yields "(", "(", "a", "b", ")": parentheses need no blanks around them.
    for (QChar c : line) {
        if (c.isSpace()) {
            flush();
        } else if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            flush();
            words.append(QString(c));
        } else {
            word += c;
        }
    }
    flush();
    return words;
}

QStringList conditionWords(const QString& text)
{
    QStringList words;
    // A line with no words adds no word here, so these word indices agree with the per-line
    // counting in conditionLineOfWord.
    for (const QString& line : nonEmptyLines(text)) {
        if (!isCommentLine(line))
            words += wordsOfLine(line);
    }
    return words;
}

QString conditionText()
{
    TextDoc* doc = textDoc(cond);
    // Without a condition document the word list is empty, and the parse stops at once with error
    // 1.
    return doc ? doc->text() : QString();
}

// The line of the condition document (0-based, blank lines counted) that
// holds the word with that index, or -1.
int conditionLineOfWord(int wordIndex)
{
    TextDoc* doc = textDoc(cond);
    if (!doc)
        return -1;
    const QStringList lines = doc->text().split(QLatin1Char('\n'));
    int wordsBefore = 0;
    for (int n = 0; n < lines.size(); ++n) {
        const QString& line = lines.at(n);
        if (line.isEmpty() || isCommentLine(line))
            continue;
        wordsBefore += wordsOfLine(line).size();
        if (wordsBefore > wordIndex)
            return n;
    }
    return -1;
}

// A recursive-descent reader over the word list. An error records its code
// and the word it stopped at; the caller locates it.
class ConditionParser
{
public:
    explicit ConditionParser(const QStringList& words)
        : mWords(words)
    {
        // value() gives an empty string for an empty list, and step() does the same past the end.
        // Running out of words therefore shows as an empty current word, which no isWord test
        // matches.
        mWord = mWords.value(0);
    }

    int parse();
    // Where the parse stopped: the offending word and its index.
    int errorIndex() const { return mIndex; }
    QString errorWord() const { return mWord; }

private:
    void step()
    {
        ++mIndex;
        mWord = mIndex < mWords.size() ? mWords.at(mIndex) : QString();
    }

    bool isWord(char c) const { return mWord.size() == 1 && mWord.at(0) == QLatin1Char(c); }

    int fail(int code)
    {
        mError = code;
        return code;
    }

    bool failed(int code)
    {
        fail(code);
        return false;
    }

    Predicate* failPredicate(int code, Predicate* partial = nullptr)
    {
        // The caller gets only null back and cannot free a predicate it never received, so partial
        // is freed here.
        delete partial;
        fail(code);
        return nullptr;
    }

    bool readColumn(CondGroup* group, Group*& tail);
    bool readRules(CondGroup* group);
    Predicate* predicateAfter(int depth);
    Predicate* predicateHere(int depth);
    Predicate* andOr(bool isAnd, int depth);
    Predicate* col();

    const QStringList mWords;
    int mIndex = 0;
    QString mWord;
    int mError = 0;
};

int ConditionParser::parse()
{
    CondGroup* group = new CondGroup;
    // The head is installed at once, so after any failure the partly built list is still owned by
    // gCondGroups and is freed by the next ReleaseCondGroups.
    gCondGroups = group;
    gSpecCount = 0;
    Group* tail = nullptr;

    // The expected form is an outer "(" followed by specifications "(column rules)", for example
    // "((1 (a (COL 2 x))) (3))": the dependent variable at column 1 with one rule, then a group at
    // column 3 with none.
    if (!isWord('('))
        return fail(1);
    step();
    ++gSpecCount;
    if (!isWord('('))
        return fail(1);

    for (;;) {
        if (!readColumn(group, tail))
            return mError;
        step();
        if (!isWord(')') && !readRules(group))
            return mError;
        step();
        // Either the outer ")" or the end of the words ends the list; nothing after the outer ")"
        // is read.
        if (mWord.isEmpty() || isWord(')'))
            break;
        ++gSpecCount;
        if (!isWord('('))
            return fail(1);
        // This group is linked before its column is read, so a failure leaves it in the list with
        // column 0 and no rules.
        group->next = new CondGroup;
        group = group->next;
    }

    if (gSpecCount < 2)
        return fail(14);
    // The count is set only on success, so it keeps the 0 that ParseConditions gave it when a
    // parse fails.
    gParsedGroupCount = gSpecCount - 1;
    return 0;
}

// The column word of a specification; every specification after the
// dependent variable also becomes a factorless group.
bool ConditionParser::readColumn(CondGroup* group, Group*& tail)
{
    step();
    bool ok = false;
    const int column = mWord.toInt(&ok, 10);
    if (!ok)
        return failed(6);
    // Group columns 0 to 62 are accepted here, whereas COL predicates are checked against
    // gFactorSpecs.
    if (column < 0 || column > 62)
        return failed(15);
    group->column = column;
    // The first specification is the dependent variable and gets no Group: the second
    // specification becomes group 1, and the third group 2. The caller keeps tail, so each group
    // is linked in constant time.
    if (gSpecCount > 1) {
        Group* g = new Group;
        g->number = gSpecCount - 1;
        g->column = column;
        if (tail)
            tail->next = g;
        else
            gParsedGroups = g;
        tail = g;
    }
    return true;
}

// Rules up to and including the specification's closing parenthesis; the
// current word is the first rule's "(".
bool ConditionParser::readRules(CondGroup* group)
{
    RecodeRule* last = nullptr;
    for (;;) {
        if (!isWord('('))
            return failed(1);
        step();
        const QString value = mWord;
        // This check comes before the size check; otherwise a character outside the Basic
        // Multilingual Plane, whose size is 2, would be reported as error 16.
        if (isNonFactorWord(value))
            return failed(kNonFactorError);
        if (value.size() != 1 && value.toLower() != QLatin1String("nil"))
            return failed(16);
        // predicateAfter steps past the value word. On return the current word is the predicate's
        // own ")", so the next word must close the rule.
        Predicate* condition = predicateAfter(0);
        if (!condition)
            return false;
        step();
        if (!isWord(')')) {
            delete condition;
            return failed(2);
        }
        RecodeRule* rule = new RecodeRule;
        rule->value = value;
        rule->condition = condition;
        if (last)
            last->next = rule;
        else
            group->rules = rule;
        last = rule;
        // After a rule's ")", either the specification's ")" ends the rules or a "(" starts
        // another rule; any other word is error 2.
        step();
        if (isWord(')'))
            return true;
        if (!isWord('('))
            return failed(2);
    }
}

// A predicate that begins at the word after the current one.
Predicate* ConditionParser::predicateAfter(int depth)
{
    step();
    return predicateHere(depth);
}

// A predicate that begins at the current word.
Predicate* ConditionParser::predicateHere(int depth)
{
    if (!isWord('('))
        return failPredicate(1);
    step();
    // Lower-casing makes keywords case-blind, so "Col", "COL" and "col" are the same keyword.
    const QString keyword = mWord.toLower();
    // Nesting beyond any sensible condition would only exhaust the stack.
    if (depth >= kMaxPredicateDepth)
        return failPredicate(13);

    Predicate* p = nullptr;
    // The switch goes by first letter, so a misspelt keyword gets that letter's error: "cool"
    // gives 4, "nor" gives 10, and a word that starts with none of these letters gives 13.
    switch (charAt(keyword, 0).unicode()) {
    case 'a':
    case 'o':
        if (keyword != QLatin1String("and") && keyword != QLatin1String("or"))
            return failPredicate(11);
        // andOr consumes its own closing ")", so its result is returned directly and skips the
        // check below.
        return andOr(keyword.at(0) == QLatin1Char('a'), depth);
    case 'c':
        if (keyword != QLatin1String("col"))
            return failPredicate(4);
        p = col();
        if (!p)
            return nullptr;
        break;
    case 'e':
        if (keyword != QLatin1String("elsewhere"))
            return failPredicate(12);
        p = new Predicate;
        break;
    case 'n': {
        if (keyword != QLatin1String("not"))
            return failPredicate(10);
        Predicate* operand = predicateAfter(depth + 1);
        if (!operand)
            return nullptr;
        p = new NotPredicate(operand);
        break;
    }
    default:
        return failPredicate(13);
    }

    // COL, ELSEWHERE and NOT leave the current word on their last part, and the next word must
    // close the predicate; otherwise p is freed and error 2 is returned.
    step();
    if (!isWord(')'))
        return failPredicate(2, p);
    return p;
}

Predicate* ConditionParser::andOr(bool isAnd, int depth)
{
    AndOrPredicate* p = new AndOrPredicate(isAnd);
    // The first operand starts after the keyword, and later ones start at the word already
    // reached, hence predicateHere. After each operand the next word either closes the list, as in
    // "(OR (COL 1 a) (COL 1 b))", or opens another operand, so a parsed AND or OR always has at
    // least one operand.
    Predicate* operand = predicateAfter(depth + 1);
    for (;;) {
        if (!operand) {
            // p owns the operands appended so far, so deleting it frees them all.
            delete p;
            return nullptr;
        }
        p->operands.append(operand);
        step();
        if (isWord(')'))
            return p;
        operand = predicateHere(depth + 1);
    }
}

Predicate* ConditionParser::col()
{
    step();
    bool ok = false;
    const int column = mWord.toInt(&ok, 10);
    if (!ok)
        return failPredicate(6);
    // A COL column must be a 1-based index into gFactorSpecs.
    if (column < 1 || column > gFactorSpecs.size())
        return failPredicate(7);
    step();
    if (isNonFactorWord(mWord))
        return failPredicate(kNonFactorError);
    if (mWord.size() != 1)
        return failPredicate(8);
    const QChar factor = mWord.at(0);
    // Parentheses and gDot cannot be factors; they give error 9.
    if (factor == QLatin1Char('(') || factor == QLatin1Char(')') || factor == gDot)
        return failPredicate(9);
    return new ColPredicate(column, factor);
}

} // namespace

// ---------------------------------------------------------------------------
// Parsing and errors

int ParseConditions()
{
    // The state of any earlier parse is freed first, so afterwards both lists describe only this
    // text, whether complete or partial.
    ReleaseCondGroups();
    DeleteGroups(gParsedGroups);
    gParsedGroups = nullptr;
    gParsedGroupCount = 0;

    gNonFactorDetail.clear();
    ConditionParser parser(conditionWords(conditionText()));
    const int code = parser.parse();
    if (code == 0)
        return 0;
    if (code == kNonFactorError) {
        const QString word = parser.errorWord();
        // The detail names the line, counted from 1 for the reader, and the character found there.
        gNonFactorDetail = QStringLiteral("Line #%1 holds %2.")
                               .arg(QString::number(conditionLineOfWord(parser.errorIndex()) + 1),
                                    nonFactorCharacter(word, 0));
    }
    return LocateConditionError(code, parser.errorIndex(), parser.errorWord());
}

QString ConditionErrorText(int code)
{
    static const char* const texts[] = {
        "Left parenthesis expected",
        "Right parenthesis expected",
        "Null string encountered",
        "Column predicate error",
        "Word too long",
        "Numeric word expected",
        "Error in column value",
        "Single character expected",
        "Invalid factor encountered",
        "Predicate error:  NOT",
        "Predicate error:  AND/OR",
        "Predicate error: ELSEWHERE",
        "Illegal predicate",
        "Recode count < 2",
        "Error in group value",
        "Single character or NIL expected",
        "Junk at end of conditions",
        "Character that cannot be a factor",
    };
    const int count = int(sizeof(texts) / sizeof(texts[0]));
    // Codes count from 1, so code 14 gives "Recode count < 2". Zero, negative codes and codes past
    // the table give "Unspecified".
    if (code < 1 || code > count)
        return QStringLiteral("Unspecified");
    return QString::fromLatin1(texts[code - 1]);
}

void ShowConditionError(int code)
{
    QString text = QStringLiteral("Condition error: %1").arg(ConditionErrorText(code));
    // The detail is set only when the latest parse stopped with error 18.
    if (code == kNonFactorError && !gNonFactorDetail.isEmpty())
        text += QLatin1Char('\n') + gNonFactorDetail;
    showMessage(text);
}

int LocateConditionError(int code, int wordIndex, const QString&)
{
    const int line = conditionLineOfWord(wordIndex);
    // The selection runs from column 0 of the line to column 0 of the next line, which covers the
    // whole line. textDoc(cond) is non-null here, because the line was found in it.
    if (line >= 0)
        textDoc(cond)->setSelection(line, 0, line + 1, 0);
    return code;
}

// ---------------------------------------------------------------------------
// Writing and the recoding dialog's helpers

void WriteConditions(DocWriter& writer)
{
    writer.writeLine(QStringLiteral("("));
    for (CondGroup* g = gCondGroups; g; g = g->next) {
        // head is also the width of the indent, so rules after the first line up under the first
        // rule. Column 3 with two rules gives "(3 (a (COL 1 x))" and then "   (b (ELSEWHERE)))"; a
        // group without rules gives "(3)".
        const QString head = QStringLiteral("(%1").arg(g->column);
        writer.write(head);
        for (RecodeRule* r = g->rules; r; r = r->next) {
            writer.write(QStringLiteral(" (%1 %2").arg(r->value, r->condition->toString()));
            if (r->next) {
                writer.writeLine(QStringLiteral(")"));
                writer.write(QString(head.size(), QLatin1Char(' ')));
            } else {
                writer.write(QStringLiteral(")"));
            }
        }
        writer.writeLine(QStringLiteral(")"));
    }
    writer.writeLine(QStringLiteral(")"));
}

bool IsFactorExcluded(int column, QChar factor)
{
    if (!gCondGroups)
        return false;
    // Only the first group, the dependent variable, is searched, and only rules whose whole
    // condition is a single COL rather than one nested in NOT, AND or OR. The value must equal
    // "NIL" exactly.
    for (RecodeRule* r = gCondGroups->rules; r; r = r->next) {
        const auto* c = dynamic_cast<const ColPredicate*>(r->condition);
        if (r->value == gNil && c && c->column == column && c->factor == factor)
            return true;
    }
    return false;
}

bool IsCombinationRecoded(const QVector<QChar>& row, RecodeRule* rules)
{
    for (RecodeRule* r = rules; r; r = r->next) {
        const auto* combination = dynamic_cast<const AndOrPredicate*>(r->condition);
        if (!combination)
            continue;
        // named receives each operand's factor at its column - 1, so a rule matches only when it
        // names every non-null entry of row and nothing else. Row {a, null, c} matches "(AND (COL
        // 1 a) (COL 3 c))" but not a rule that also names column 2. AND and OR rules are treated
        // alike.
        QVector<QChar> named(row.size());
        bool inRow = true;
        for (const Predicate* operand : combination->operands) {
            const auto* c = dynamic_cast<const ColPredicate*>(operand);
            if (!c)
                return false;
            if (c->column < 1 || c->column > row.size())
                inRow = false;
            else
                named[c->column - 1] = c->factor;
        }
        if (inRow && named == row)
            return true;
    }
    return false;
}

void AppendCombinationRule(const QVector<QChar>& row, RecodeRule*& tail, bool isAnd, QChar value)
{
    RecodeRule* rule = new RecodeRule;
    rule->value = QString(value);
    AndOrPredicate* condition = new AndOrPredicate(isAnd);
    for (int i = 0; i < row.size(); ++i) {
        // Null entries get no operand: row {a, null, c} with value x gives the rule x with "(AND
        // (COL 1 a) (COL 3 c) )".
        if (!row.at(i).isNull())
            condition->operands.append(new ColPredicate(i + 1, row.at(i)));
    }
    rule->condition = condition;
    // When tail is null the new rule is linked to nothing, and the caller must make it the head of
    // its list.
    if (tail)
        tail->next = rule;
    tail = rule;
}
