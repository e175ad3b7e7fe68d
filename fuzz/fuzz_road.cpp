// The whole road: tokens and conditions to cells, then the one-level and the
// up-and-down binomial analyses; no report may show "nan" or "inf", and no
// report or cell file may hold half a character.
//
// An input is three parts, each ended by a line "%%": the application values,
// the token file, the conditions (the last part needs no end line).

#include "fuzzsupport.h"

#include "documents/textdoc.h"
#include "documents/tokendoc.h"
#include "engine/binomial.h"
#include "engine/cells.h"
#include "engine/factorspec.h"
#include "engine/loadcells.h"
#include "framework/busy.h"
#include "framework/textutil.h"

#include <QCoreApplication>

namespace {

// The stepwise analysis runs its model once per group and level: beyond these
// sizes an input would cost more time than it can teach.
const int kMaxSteppedGroups = 6;
const int kMaxSteppedCells = 300;

TextDoc* document(DocKind kind)
{
    if (!gDoc[kind])
        newDocument(kind, QString());
    return textDoc(kind);
}

void closeKind(DocKind kind)
{
    if (!gDoc[kind])
        return;
    gDoc[kind]->setModified(false);
    closeDocument(kind);
}

// Factor characters n, a, i and f are taken in capitals, so that a word
// "nan" or "inf" in a report can only be a number. Condition keywords do not
// mind the letter case.
QChar withoutNumberLetter(QChar c)
{
    if (c == QLatin1Char('n') || c == QLatin1Char('a') || c == QLatin1Char('i')
        || c == QLatin1Char('f'))
        return c.toUpper();
    return c;
}

QString withoutNumberWords(QString text)
{
    for (QChar& c : text)
        c = withoutNumberLetter(c);
    return text;
}

// The parts of an input; false when it has fewer than three.
bool splitInput(const QString& input, QString* values, QString* tokens, QString* conditions)
{
    const QString end = QStringLiteral("%%\n");
    const int first = input.indexOf(end);
    const int second = first < 0 ? -1 : input.indexOf(end, first + end.size());
    if (second < 0)
        return false;
    *values = input.left(first).trimmed();
    *tokens = input.mid(first + end.size(), second - first - end.size());
    *conditions = input.mid(second + end.size());
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    initFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString values, tokenFile, conditions;
    const QString input = decodeFileText(inputBytes(data, size), importCurrent);
    if (!splitInput(input, &values, &tokenFile, &conditions))
        return 0;

    closeKind(sell);
    closeKind(pict);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ClearCells();
    document(rslt)->setText(QString());

    TextDoc* tokens = document(tokn);
    gFactorSpecs.clear();
    tokens->setText(withoutNumberWords(TokenDoc::readCurrentFormat(tokenFile)));
    for (FactorSpec& spec : gFactorSpecs) {
        spec.defaultFactor = withoutNumberLetter(spec.defaultFactor);
        spec.legalFactors = withoutNumberWords(spec.legalFactors);
    }
    while (gFactorSpecs.size() < 2)
        gFactorSpecs.append(placeholderSpec());
    gTokensChecked = false;
    document(cond)->setText(withoutNumberWords(conditions));
    setFuzzAppValues(withoutNumberWords(values));

    LoadCells();
    if (gCells && CellsReady() && !gKnockoutFound) {
        EngineBusy busy;
        BinomialAnalysis(false);
        if (gGroupCount <= kMaxSteppedGroups && gCellCount <= kMaxSteppedCells)
            BinomialAnalysis(true);
    }
    checkFiniteNumbers(document(rslt)->text(), "the reports show finite numbers");
    checkWholeCharacters(document(rslt)->text(), "the reports hold whole characters");
    if (TextDoc* cells = textDoc(sell))
        checkWholeCharacters(cells->text(), "the cell file holds whole characters");
    return 0;
}
