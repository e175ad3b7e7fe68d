// The token-file readers of every edition: whatever a file holds, the tokens
// and specifications read from it save in the current format and read back
// unchanged.

#include "fuzzsupport.h"

#include "documents/textdoc.h"
#include "documents/tokendoc.h"
#include "engine/factorspec.h"
#include "framework/textutil.h"

namespace {

QString describe(const QString& tokens, const QVector<FactorSpec>& specs)
{
    QString out = QStringLiteral("tokens [%1]\n").arg(tokens);
    for (const FactorSpec& spec : specs)
        out += QStringLiteral("spec [%1] [%2]\n").arg(QString(spec.defaultFactor), spec.legalFactors);
    return out;
}

void checkSaveAndReopen(const QByteArray& bytes, int mode)
{
    gFactorSpecs.clear();
    const QString text = decodeFileText(bytes, mode);
    QString tokens;
    switch (mode) {
    case importOmbrel: tokens = text; break;
    case importKetta: tokens = TokenDoc::readKettaFormat(text); break;
    default: tokens = TokenDoc::readCurrentFormat(text); break;
    }
    // The document pads the specifications as it opens the file.
    while (gFactorSpecs.size() < 2)
        gFactorSpecs.append(placeholderSpec());
    const QVector<FactorSpec> specs = gFactorSpecs;

    QString content;
    int badGroup = 0;
    if (!TokenDoc::fileContent(tokens, &content, &badGroup))
        return;  // refused with a message: nothing is written
    const QByteArray saved = encodeFileText(content);

    gFactorSpecs.clear();
    const QString reread = TokenDoc::readCurrentFormat(decodeFileText(saved, importCurrent));
    if (reread != tokens || gFactorSpecs != specs) {
        fuzzFailure("a saved token file reads back as saved",
                    QStringLiteral("mode %1\nsaved:\n%2read back:\n%3")
                        .arg(QString::number(mode), describe(tokens, specs),
                             describe(reread, gFactorSpecs)));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    initFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = inputBytes(data, size);
    for (int mode : {int(importCurrent), int(importKetta), int(importOmbrel)})
        checkSaveAndReopen(bytes, mode);
    return 0;
}
