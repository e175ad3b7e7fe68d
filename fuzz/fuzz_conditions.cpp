// The condition parser: conditions that parse are written back as text that
// parses into the same groups and is written the same again, and holds no
// half of a character.

#include "fuzzsupport.h"

#include "documents/docwriter.h"
#include "documents/textdoc.h"
#include "engine/conditions.h"
#include "engine/factorspec.h"
#include "framework/textutil.h"

namespace {

// Token columns the conditions may name.
const int kColumns = 9;

TextDoc* document(DocKind kind)
{
    if (!gDoc[kind])
        newDocument(kind, QString());
    return textDoc(kind);
}

// The parsed conditions as text, as the program writes them.
QString writtenConditions()
{
    TextDoc* results = document(rslt);
    results->setText(QString());
    {
        DocWriter writer(rslt);
        WriteConditions(writer);
    }
    return results->text();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    initFuzzing(argc, argv);
    gFactorSpecs = QVector<FactorSpec>(kColumns, placeholderSpec());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TextDoc* conditions = document(cond);
    conditions->setText(decodeFileText(inputBytes(data, size), importCurrent));
    if (ParseConditions() != 0)
        return 0;
    const int groups = gParsedGroupCount;
    const QString first = writtenConditions();
    checkWholeCharacters(first, "written conditions hold whole characters");

    conditions->setText(first);
    const int code = ParseConditions();
    if (code != 0) {
        fuzzFailure("written conditions parse",
                    first + QStringLiteral("\nerror: ") + ConditionErrorText(code));
    }
    if (gParsedGroupCount != groups) {
        fuzzFailure("written conditions make as many groups",
                    first + QStringLiteral("\n%1 groups, then %2").arg(groups).arg(gParsedGroupCount));
    }
    const QString second = writtenConditions();
    if (second != first)
        fuzzFailure("conditions are written the same twice", first + QStringLiteral("\nthen\n") + second);
    return 0;
}
