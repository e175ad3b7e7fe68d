/*
 * Holds the shared per-column factor specifications and the slash and dot characters;
 * HasRepeatedChar reports whether any character occurs twice, stopping at the first repeat.
 */
#include "engine/factorspec.h"

#include <QSet>

QVector<FactorSpec> gFactorSpecs;

const QChar gSlash(QLatin1Char('/'));
const QChar gDot(QLatin1Char('.'));

FactorSpec placeholderSpec()
{
    return FactorSpec(QLatin1Char('?'), QStringLiteral(".."));
}

bool HasRepeatedChar(const QString& text)
{
    QSet<QChar> seen;
    seen.reserve(text.size());
    for (const QChar c : text) {
        if (seen.contains(c))
            return true;
        seen.insert(c);
    }
    return false;
}
