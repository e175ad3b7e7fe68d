/*
 * Tests the condition-file parser and the predicate trees it builds. ParseConditions reads the
 * cond document into gCondGroups, where each group is a column with a list of RecodeRules and each
 * rule pairs a value with a Predicate. It also builds a separate gParsedGroups list, which
 * InstallParsedGroups later moves into gGroups. It returns 0 or an error code, which
 * ShowConditionError turns into a prompt and ConditionErrorText into a message. WriteConditions
 * and toString render the trees back as text, so writing and then parsing must reproduce the same
 * tree. init sets four factor specifications, so only columns 1 to 4 are valid in COL.
 */
#include "cleanup.h"
#include "documents/docwriter.h"
#include "documents/textdoc.h"
#include "engine/cells.h"
#include "engine/conditions.h"
#include "engine/factorspec.h"
#include "fixtures.h"
#include "testmain.h"

#include <QTest>

namespace {

void setConditions(const QString& text)
{
    // Creates the cond document, with an empty name, the first time it is needed; later calls only
    // replace its text.
    if (!textDoc(cond))
        newDocument(cond, QString());
    textDoc(cond)->setText(text);
}

// The parsed list in one line: each group as column{value predicate|...}.
QString dumpConditions()
{
    QStringList groups;
    for (CondGroup* g = gCondGroups; g; g = g->next) {
        QStringList rules;
        for (RecodeRule* r = g->rules; r; r = r->next)
            rules << r->value + QLatin1Char(' ') + r->condition->toString();
        groups << QStringLiteral("%1{%2}").arg(QString::number(g->column), rules.join(QLatin1Char('|')));
    }
    return groups.join(QLatin1Char(' '));
}

QString dumpParsedGroups(Group* head)
{
    QStringList parts;
    for (Group* g = head; g; g = g->next)
        parts << QStringLiteral("%1:%2").arg(g->number).arg(g->column);
    return parts.join(QLatin1Char(' '));
}

QString writtenConditions()
{
    // The old results document is marked unmodified, closed, and its deferred deletion processed
    // before a new DocWriter opens rslt, so the returned text holds only this write.
    if (gDoc[rslt])
        gDoc[rslt]->setModified(false);
    closeDocument(rslt);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    {
        // The writer lives in its own scope and is gone before the text is read.
        DocWriter writer(rslt);
        WriteConditions(writer);
    }
    return textDoc(rslt)->text();
}

// Counts its evaluations, so a test sees where AND and OR stop.
class SpyPredicate : public Predicate
{
public:
    SpyPredicate(bool answer, int* calls) : mAnswer(answer), mCalls(calls) {}
    bool matches(QStringView) const override
    {
        // Several spies can share one counter, which must outlive them.
        ++*mCalls;
        return mAnswer;
    }

private:
    bool mAnswer;
    int* mCalls;
};

CondGroup* makeGroup(int column)
{
    CondGroup* g = new CondGroup;
    g->column = column;
    return g;
}

void addRule(CondGroup* g, const QString& value, Predicate* condition)
{
    RecodeRule* rule = new RecodeRule;
    rule->value = value;
    rule->condition = condition;
    // Walks a pointer to the last link so that rules keep the order they were added in; the group
    // then holds them.
    RecodeRule** link = &g->rules;
    while (*link)
        link = &(*link)->next;
    *link = rule;
}

} // namespace

class TestConditions : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Four identical specifications, one for each valid column.
        gFactorSpecs = QVector<FactorSpec>(4, FactorSpec(QLatin1Char('a'), QStringLiteral("ab")));
    }

    void cleanup()
    {
        ReleaseCondGroups();
        closeAllDocuments();
        QVERIFY(scriptedPrompts().allAnswered());
        scriptedPrompts().clear();
    }

    void exampleParsesIntoGroupsAndLeavesCellGroupsAlone()
    {
        Group* cellGroup = new Group;
        cellGroup->number = 1;
        cellGroup->column = 9;
        gGroups = cellGroup;
        gGroupCount = 1;

        setConditions(QString::fromLatin1(kExampleConditions));
        // The example must parse with code 0.
        QCOMPARE(ParseConditions(), 0);
        // Four condition groups result, with columns 1, 2, 3 and 0. A NIL value keeps its case,
        // and keywords come back in upper case.
        QCOMPARE(dumpConditions(),
                 QStringLiteral("1{t (COL 1 d)} 2{} "
                                "3{x (OR (COL 3 a) (COL 3 b) )|y (ELSEWHERE)} "
                                "0{k (AND (COL 2 p) (NOT (COL 4 z)) )|NIL (COL 4 q)|o (ELSEWHERE)}"));
        QCOMPARE(gSpecCount, 4);
        // Only three parsed groups result, numbered 1 to 3 with columns 2, 3 and 0, and none has
        // factors or is marked included yet.
        QCOMPARE(dumpParsedGroups(gParsedGroups), QStringLiteral("1:2 2:3 3:0"));
        QCOMPARE(gParsedGroupCount, 3);
        for (Group* g = gParsedGroups; g; g = g->next) {
            QCOMPARE(g->factorCount, 0);
            QVERIFY(!g->firstFactor);
            QVERIFY(!g->included);
        }
        // The groups of the cells in memory are untouched until installed.
        QCOMPARE(gGroups, cellGroup);
        QCOMPARE(gGroupCount, 1);

        InstallParsedGroups();
        // After the install, gGroups holds the parsed list and gParsedGroups is empty.
        QCOMPARE(dumpParsedGroups(gGroups), QStringLiteral("1:2 2:3 3:0"));
        QCOMPARE(gGroupCount, 3);
        QVERIFY(!gParsedGroups);
    }

    void acceptedForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // A missing final parenthesis is accepted, and so is text after the closing one.
        QTest::newRow("no final parenthesis") << "(\n(1)\n(2 (a (COL 2 b)))" << "1{} 2{a (COL 2 b)}";
        QTest::newRow("words after the list") << "((1)(2)) junk (((" << "1{} 2{}";
        QTest::newRow("keywords in any case")
            << "((1 (nil (col 1 a)) (b (Elsewhere)))(2 (c (Not (Col 2 a)))))"
            << "1{nil (COL 1 a)|b (ELSEWHERE)} 2{c (NOT (COL 2 a))}";
        QTest::newRow("and/or in any case") << "((1 (a (And (COL 1 a)))(b (oR (COL 2 b))))(2))"
                                           << "1{a (AND (COL 1 a) )|b (OR (COL 2 b) )} 2{}";
        // 0 and 62 are valid group numbers, and "/" is a valid factor.
        QTest::newRow("slash factor and column 0") << "((0 (a (COL 4 /)))(62))" << "0{a (COL 4 /)} 62{}";
        // A ";" inside a line is an ordinary value here; only a line that starts with ";" is a
        // comment.
        QTest::newRow("semicolon inside a line") << "((1 (; (COL 1 a)))(2))" << "1{; (COL 1 a)} 2{}";
        QTest::newRow("tab and comment lines")
            << "; (((\n(\t(1)\n;x\n\n(2)\n)" << "1{} 2{}";
    }

    void acceptedForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        setConditions(text);
        QCOMPARE(ParseConditions(), 0);
        QCOMPARE(dumpConditions(), expected);
    }

    void errors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("line"); // -1: nothing selected

        // Comment and blank lines above the faulty line, so the selection
        // must count every line of the document.
        const QString top = QStringLiteral("; conditions\n\n(\n(1)\n");
        // An empty document fails before any line can be selected.
        QTest::newRow("1 empty") << QString() << 1 << "Left parenthesis expected" << -1;
        QTest::newRow("1 after a group") << top + "x" << 1 << "Left parenthesis expected" << 4;
        QTest::newRow("1 semicolon after a blank")
            << top + " ; note" << 1 << "Left parenthesis expected" << 4;
        QTest::newRow("1 and without operands")
            << top + "(2 (a (AND)))" << 1 << "Left parenthesis expected" << 4;
        QTest::newRow("1 after an operand")
            << top + "(2 (a (OR (COL 1 a) x)))" << 1 << "Left parenthesis expected" << 4;
        QTest::newRow("2 after a rule's predicate")
            << top + "(2 (a (COL 1 a) x))" << 2 << "Right parenthesis expected" << 4;
        QTest::newRow("2 col not closed")
            << top + "(2 (a (COL 1 a b)))" << 2 << "Right parenthesis expected" << 4;
        QTest::newRow("2 after a rule") << top + "(2 (a (COL 1 a)) x)" << 2
                                        << "Right parenthesis expected" << 4;
        // When the words run out, no line is selected.
        QTest::newRow("2 words run out")
            << "(\n(1 (a (COL 1 a)" << 2 << "Right parenthesis expected" << -1;
        QTest::newRow("4") << top + "(2 (a (CAL 1 a)))" << 4 << "Column predicate error" << 4;
        QTest::newRow("6 group column") << top + "(x)" << 6 << "Numeric word expected" << 4;
        QTest::newRow("6 col column") << top + "(2 (a (COL x a)))" << 6 << "Numeric word expected" << 4;
        QTest::newRow("7 beyond the specifications")
            << top + "(2 (a (COL 5 a)))" << 7 << "Error in column value" << 4;
        QTest::newRow("7 inside not")
            << top + "(2 (a (NOT (COL 0 a))))" << 7 << "Error in column value" << 4;
        QTest::newRow("8") << top + "(2 (a (COL 1 //)))" << 8 << "Single character expected" << 4;
        QTest::newRow("9 first word of its line")
            << top + "(2 (a (COL 1\n.)))" << 9 << "Invalid factor encountered" << 5;
        QTest::newRow("10") << top + "(2 (a (NO (COL 1 a))))" << 10 << "Predicate error:  NOT" << 4;
        QTest::newRow("11") << top + "(2 (a (ANDY (COL 1 a))))" << 11 << "Predicate error:  AND/OR" << 4;
        QTest::newRow("12") << top + "(2 (a (ELSE)))" << 12 << "Predicate error: ELSEWHERE" << 4;
        QTest::newRow("13 keyword") << top + "(2 (a (XOR)))" << 13 << "Illegal predicate" << 4;
        QTest::newRow("13 parenthesis") << top + "(2 (a ((COL 1 a))))" << 13 << "Illegal predicate" << 4;
        // 5000 nested NOT levels are reported as code 13, and the parser must not run out of stack
        // doing so.
        QTest::newRow("13 nested too deeply")
            << top + "(2 (a " + QString("(NOT ").repeated(5000) + "(COL 1 a)"
                   + QString(")").repeated(5000) + "))"
            << 13 << "Illegal predicate" << 4;
        QTest::newRow("14 at the closing parenthesis")
            << "(\n(1)\n\n)" << 14 << "Recode count < 2" << 3;
        // Group values must lie between 0 and 62; 63 and -1 both fail.
        QTest::newRow("15 above 62") << top + "(63)" << 15 << "Error in group value" << 4;
        QTest::newRow("15 negative") << top + "(-1)" << 15 << "Error in group value" << 4;
        QTest::newRow("16") << top + "(2 (ab (COL 1 a)))" << 16 << "Single character or NIL expected" << 4;
    }

    void errors()
    {
        QFETCH(QString, text);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(int, line);

        // A line feed after the last line, so the selection of any line ends
        // at column 0 of the next.
        setConditions(text + QLatin1Char('\n'));
        const int result = ParseConditions();
        QCOMPARE(result, code);

        int lineFrom, columnFrom, lineTo, columnTo;
        // A faulty line is selected whole, from its column 0 to column 0 of the next line.
        textDoc(cond)->getSelection(&lineFrom, &columnFrom, &lineTo, &columnTo);
        if (line < 0) {
            QCOMPARE(lineFrom, -1);
        } else {
            QCOMPARE(lineFrom, line);
            QCOMPARE(columnFrom, 0);
            QCOMPARE(lineTo, line + 1);
            QCOMPARE(columnTo, 0);
        }

        ScriptedPrompts& sp = scriptedPrompts();
        sp.answerButton(QStringLiteral("OK"));
        ShowConditionError(result);
        // Every message appears under the caption "Pellamor" with the prefix "Condition error: ".
        QCOMPARE(sp.last().caption, QStringLiteral("Pellamor"));
        QCOMPARE(sp.last().text, QStringLiteral("Condition error: ") + message);
        // A failed parse leaves what it read to the caller to release.
        ReleaseCondGroups();
    }

    void errorTextsNotRaisedByTheParser_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // These codes have texts although no parser case here raises them.
        QTest::newRow("3") << 3 << "Null string encountered";
        QTest::newRow("5") << 5 << "Word too long";
        QTest::newRow("17") << 17 << "Junk at end of conditions";
        // Codes without a text, such as 0 and 19, read "Unspecified".
        QTest::newRow("0") << 0 << "Unspecified";
        QTest::newRow("19") << 19 << "Unspecified";
    }

    void errorTextsNotRaisedByTheParser()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(ConditionErrorText(code), text);
    }

    void textFormsReadBack_data()
    {
        QTest::addColumn<QString>("expected");
        // In the text form, an AND or OR operand list ends with a blank before the closing
        // parenthesis.
        QTest::newRow("and") << "(AND (COL 1 a) (COL 2 b) )";
        QTest::newRow("or") << "(OR (COL 3 x) )";
        QTest::newRow("not") << "(NOT (COL 4 z))";
        QTest::newRow("elsewhere") << "(ELSEWHERE)";
        QTest::newRow("nested") << "(OR (AND (COL 1 a) (NOT (ELSEWHERE)) ) (COL 2 /) )";
    }

    void textFormsReadBack()
    {
        QFETCH(QString, expected);
        // Built in memory, written, parsed: the same text again.
        Predicate* built = nullptr;
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // The four simple forms are also built directly in memory; "nested" is checked only after
        // parsing.
        if (tag == QLatin1String("and")) {
            auto* p = new AndOrPredicate(true);
            p->operands << new ColPredicate(1, QLatin1Char('a')) << new ColPredicate(2, QLatin1Char('b'));
            built = p;
        } else if (tag == QLatin1String("or")) {
            auto* p = new AndOrPredicate(false);
            p->operands << new ColPredicate(3, QLatin1Char('x'));
            built = p;
        } else if (tag == QLatin1String("not")) {
            built = new NotPredicate(new ColPredicate(4, QLatin1Char('z')));
        } else if (tag == QLatin1String("elsewhere")) {
            // A plain Predicate is ELSEWHERE, which matches any token.
            built = new Predicate;
        }
        if (built) {
            QCOMPARE(built->toString(), expected);
            delete built;
        }

        // The form is placed as the condition of rule v in group 1, with a second group added so
        // the recode count is not below 2.
        setConditions(QStringLiteral("((1 (v %1))(2))").arg(expected));
        QCOMPARE(ParseConditions(), 0);
        QCOMPARE(gCondGroups->rules->condition->toString(), expected);
    }

    void writeConditionsExample()
    {
        CondGroup* dependent = makeGroup(1);
        CondGroup* third = makeGroup(3);
        addRule(third, QStringLiteral("x"), new ColPredicate(3, QLatin1Char('a')));
        addRule(third, QStringLiteral("y"), new Predicate);
        AppendCondGroup(dependent);
        AppendCondGroup(third);
        AppendCondGroup(makeGroup(4));
        // A group without rules is written as "(1)". Each further rule goes on its own line
        // indented three blanks, and the group's closing parenthesis follows the last rule.
        QCOMPARE(writtenConditions(), QStringLiteral("(\n"
                                                     "(1)\n"
                                                     "(3 (x (COL 3 a))\n"
                                                     "   (y (ELSEWHERE)))\n"
                                                     "(4)\n"
                                                     ")\n"));
        ReleaseCondGroups();
        AppendCondGroup(makeGroup(1));
        // After the release, a single group is still written inside the outer parentheses.
        QCOMPARE(writtenConditions(), QStringLiteral("(\n(1)\n)\n"));
    }

    void writtenConditionsParseBackToTheSameTree()
    {
        setConditions(QString::fromLatin1(kExampleConditions));
        QCOMPARE(ParseConditions(), 0);
        const QString tree = dumpConditions();
        const QString written = writtenConditions();

        setConditions(written);
        QCOMPARE(ParseConditions(), 0);
        QCOMPARE(dumpConditions(), tree);
        // Writing a second time gives the same text, so the written form is a fixed point.
        QCOMPARE(writtenConditions(), written);
    }

    void matching_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("col5IsE");
        QTest::newRow("too short") << "abcd" << false;
        // COL 5 tests the fifth character, counting from 1; a shorter token does not match, so its
        // NOT matches.
        QTest::newRow("fifth character") << "abcde" << true;
        QTest::newRow("other fifth character") << "abcdf" << false;
    }

    void matching()
    {
        QFETCH(QString, token);
        QFETCH(bool, col5IsE);
        QCOMPARE(ColPredicate(5, QLatin1Char('e')).matches(token), col5IsE);
        NotPredicate negated(new ColPredicate(5, QLatin1Char('e')));
        QCOMPARE(negated.matches(token), !col5IsE);
    }

    void andOrStopEarly()
    {
        int calls = 0;
        AndOrPredicate conjunction(true);
        conjunction.operands << new SpyPredicate(false, &calls) << new SpyPredicate(true, &calls);
        QVERIFY(!conjunction.matches(QStringLiteral("a")));
        // AND stops at the first false operand, so the second spy is never called.
        QCOMPARE(calls, 1);

        calls = 0;
        AndOrPredicate disjunction(false);
        disjunction.operands << new SpyPredicate(true, &calls) << new SpyPredicate(false, &calls);
        QVERIFY(disjunction.matches(QStringLiteral("a")));
        QCOMPARE(calls, 1);

        // With no operands AND is true and OR is false.
        QVERIFY(AndOrPredicate(true).matches(QStringLiteral("a")));
        QVERIFY(!AndOrPredicate(false).matches(QStringLiteral("a")));
        QVERIFY(Predicate().matches(QString()));
    }

    void factorExclusion_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("factor");
        QTest::addColumn<bool>("excluded");
        // Only a rule valued exactly "NIL", with a COL predicate naming that column and factor,
        // excludes the factor.
        QTest::newRow("NIL on COL") << 2 << "a" << true;
        QTest::newRow("nil written in lower case") << 2 << "b" << false;
        QTest::newRow("value that is no NIL") << 3 << "c" << false;
        // A NIL on COL 2 c in the group of column 2 still leaves factor c of column 2 allowed.
        QTest::newRow("NIL of another group") << 2 << "c" << false;
        // A NIL whose condition is a NOT, not a COL, excludes nothing.
        QTest::newRow("NIL not on a COL") << 1 << "z" << false;
    }

    void factorExclusion()
    {
        QFETCH(int, column);
        QFETCH(QString, factor);
        QFETCH(bool, excluded);
        // With no condition groups, nothing is excluded.
        QVERIFY(!IsFactorExcluded(column, factor.at(0)));

        CondGroup* dependent = makeGroup(1);
        addRule(dependent, QStringLiteral("NIL"), new ColPredicate(2, QLatin1Char('a')));
        addRule(dependent, QStringLiteral("nil"), new ColPredicate(2, QLatin1Char('b')));
        addRule(dependent, QStringLiteral("x"), new ColPredicate(3, QLatin1Char('c')));
        addRule(dependent, QStringLiteral("NIL"), new NotPredicate(new ColPredicate(1, QLatin1Char('z'))));
        CondGroup* other = makeGroup(2);
        addRule(other, QStringLiteral("NIL"), new ColPredicate(2, QLatin1Char('c')));
        AppendCondGroup(dependent);
        AppendCondGroup(other);
        QCOMPARE(IsFactorExcluded(column, factor.at(0)), excluded);
    }

    void combinations()
    {
        const QChar none;
        // One factor per column, and a null QChar marks a column left out. Index 0 becomes COL 1
        // and index 2 becomes COL 3.
        const QVector<QChar> row{QLatin1Char('a'), none, QLatin1Char('c')};
        RecodeRule* head = new RecodeRule;
        head->value = QStringLiteral("e");
        head->condition = new Predicate; // passed over
        RecodeRule* tail = head;

        // The only rule is ELSEWHERE, so this row is not yet recoded.
        QVERIFY(!IsCombinationRecoded(row, head));
        // Appends after tail and moves tail to the new rule; false builds an OR over the row's set
        // columns.
        AppendCombinationRule(row, tail, false, QLatin1Char('k'));
        QCOMPARE(head->next, tail);
        QCOMPARE(tail->value, QStringLiteral("k"));
        QCOMPARE(tail->condition->toString(), QStringLiteral("(OR (COL 1 a) (COL 3 c) )"));

        QVERIFY(IsCombinationRecoded(row, head));
        QVERIFY(!IsCombinationRecoded({QLatin1Char('a'), none, QLatin1Char('d')}, head));
        // A row that also sets the column left out in the rule is a different combination.
        QVERIFY(!IsCombinationRecoded({QLatin1Char('a'), QLatin1Char('b'), QLatin1Char('c')}, head));

        // An AND rule of the same row counts as the same combination.
        RecodeRule* andTail = nullptr;
        AppendCombinationRule(row, andTail, true, QLatin1Char('m'));
        QVERIFY(IsCombinationRecoded(row, andTail));
        delete andTail;

        RecodeRule* empty = nullptr;
        AppendCombinationRule({none, none}, empty, true, QLatin1Char('n'));
        // A row with no set columns builds an AND with no operands.
        QCOMPARE(empty->condition->toString(), QStringLiteral("(AND )"));
        delete empty;

        // A rule whose operand is no COL ends the search with false.
        RecodeRule* mixed = new RecodeRule;
        mixed->value = QStringLiteral("q");
        auto* p = new AndOrPredicate(true);
        p->operands << new NotPredicate(new ColPredicate(1, QLatin1Char('a')));
        mixed->condition = p;
        mixed->next = head;
        QVERIFY(!IsCombinationRecoded(row, mixed));
        delete mixed;
    }

    void longListsAreFreed()
    {
        // 200000 groups are prepended, and the first one then gets 200000 rules; ReleaseCondGroups
        // must free both long lists and leave gCondGroups null.
        for (int i = 0; i < 200000; ++i) {
            CondGroup* g = makeGroup(1);
            g->next = gCondGroups;
            gCondGroups = g;
        }
        for (int i = 0; i < 200000; ++i) {
            RecodeRule* rule = new RecodeRule;
            rule->value = QStringLiteral("a");
            rule->condition = new Predicate;
            rule->next = gCondGroups->rules;
            gCondGroups->rules = rule;
        }
        ReleaseCondGroups();
        QVERIFY(!gCondGroups);
    }
};

PELLAMOR_TEST_MAIN(TestConditions)
#include "tst_conditions.moc"
