#ifndef FACTORSPEC_H
#define FACTORSPEC_H

#include <QChar>
#include <QString>
#include <QVector>

// The specification of one token column: the factor a "." stands for and the
// legal factors.
struct FactorSpec
{
    FactorSpec() = default;
    FactorSpec(QChar defaultFactor, const QString& legalFactors)
        : defaultFactor(defaultFactor), legalFactors(legalFactors) {}

    QChar defaultFactor;
    QString legalFactors;
};

inline bool operator==(const FactorSpec& a, const FactorSpec& b)
{
    return a.defaultFactor == b.defaultFactor && a.legalFactors == b.legalFactors;
}

// Column n of the tokens at element n-1.
extern QVector<FactorSpec> gFactorSpecs;

extern const QChar gSlash;
extern const QChar gDot;

// Default "?" with the legal factors "..": fails validation until edited.
FactorSpec placeholderSpec();

bool HasRepeatedChar(const QString& text);

#endif
