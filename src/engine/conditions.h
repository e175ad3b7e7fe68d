#ifndef CONDITIONS_H
#define CONDITIONS_H

#include <QChar>
#include <QString>
#include <QStringView>
#include <QVector>

class DocWriter;
struct Group;

// A condition on a token. The base class is the ELSEWHERE condition, which
// always holds. The token is a token line without its leading "(", so token
// column n is at position n-1. Deleting a predicate frees its whole subtree.
class Predicate
{
public:
    Predicate() = default;
    Predicate(const Predicate&) = delete;
    Predicate& operator=(const Predicate&) = delete;

    virtual bool matches(QStringView token) const;
    virtual QString toString() const;
    virtual ~Predicate();
};

// COL n c: token column n holds the factor c.
class ColPredicate : public Predicate
{
public:
    ColPredicate(int column, QChar factor);

    bool matches(QStringView token) const override;
    QString toString() const override;

    int column;
    QChar factor;
};

// AND or OR over its operands, which it owns.
class AndOrPredicate : public Predicate
{
public:
    explicit AndOrPredicate(bool isAnd);
    ~AndOrPredicate() override;

    bool matches(QStringView token) const override;
    QString toString() const override;

    bool isAnd;
    QVector<Predicate*> operands;
};

// NOT of one operand, which it owns.
class NotPredicate : public Predicate
{
public:
    explicit NotPredicate(Predicate* operand);
    ~NotPredicate() override;

    bool matches(QStringView token) const override;
    QString toString() const override;

    Predicate* operand;
};

// One rule of a group: the group's new factor (one character, or NIL in any
// letter case to exclude the token) when the condition holds. A rule owns its
// condition and the rules after it.
class RecodeRule
{
public:
    RecodeRule() = default;
    ~RecodeRule();
    RecodeRule(const RecodeRule&) = delete;
    RecodeRule& operator=(const RecodeRule&) = delete;

    QString value;
    Predicate* condition = nullptr;
    RecodeRule* next = nullptr;
};

// One specification of a condition list: the token column the group takes
// when none of its rules applies (0: none), and its rules in trial order.
// A group owns its rules and the groups after it, so deleting the head of
// gCondGroups frees the whole list.
class CondGroup
{
public:
    CondGroup() = default;
    ~CondGroup();
    CondGroup(const CondGroup&) = delete;
    CondGroup& operator=(const CondGroup&) = delete;

    int column = 0;
    RecodeRule* rules = nullptr;
    CondGroup* next = nullptr;
};

// gCondGroups itself is declared with the analysis state (engine/cells.h).

// The exclusion value as the program writes it.
extern const QString gNil;

// Deepest nesting of predicates the parser accepts; deeper is error 13.
const int kMaxPredicateDepth = 200;

// The factorless groups that the last parse built, one per specification
// after the dependent variable; owned here and freed by the next parse. A
// parse never touches gGroups: cell creation installs these.
extern Group* gParsedGroups;
// The number of groups of the last successful parse (0 after a failure).
extern int gParsedGroupCount;

// Frees gGroups and moves the groups of the last parse into gGroups and
// gGroupCount; gParsedGroups is null afterwards.
void InstallParsedGroups();

// Parses the condition document into gCondGroups and gParsedGroups. Returns 0
// or an error code; on an error the line holding the offending word is
// selected in the condition document.
int ParseConditions();
// The text of an error code of ParseConditions.
QString ConditionErrorText(int code);
// "Condition error: %1" with the code's text.
void ShowConditionError(int code);
// Selects the condition document's line that holds the word with this index;
// returns code.
int LocateConditionError(int code, int wordIndex, const QString& word);

// Deletes the whole list gCondGroups and sets it to null.
void ReleaseCondGroups();

// Writes gCondGroups as condition text.
void WriteConditions(DocWriter& writer);
// Links group (whose next is null) at the end of gCondGroups.
void AppendCondGroup(CondGroup* group);
// True when the dependent variable already excludes that factor of that
// 1-based token column with a NIL rule on a COL condition.
bool IsFactorExcluded(int column, QChar factor);
// True when some AND or OR rule of the list names exactly the factors of row
// (element i: the factor of token column i + 1, or the null character).
bool IsCombinationRecoded(const QVector<QChar>& row, RecodeRule* rules);
// Adds a rule giving value for the combination row after tail; tail becomes it.
void AppendCombinationRule(const QVector<QChar>& row, RecodeRule*& tail, bool isAnd, QChar value);

#endif
