#ifndef RECODE_H
#define RECODE_H

#include "engine/factorspec.h"

#include <QString>
#include <QVector>

// Recodes a token line without its leading "(" through gCondGroups: one
// character per condition group, or a null string when the token is excluded.
QString RecodeToken(const QString& token);
// The same into result (emptied first, its room kept): false when the token
// is excluded. Loops over many tokens reuse one result.
bool RecodeTokenInto(QStringView token, QString& result);

// A recoded token that holds half of a character outside the Basic
// Multilingual Plane, taken from a token column that the token check does not
// examine, must not reach a cell or a new token file: refuses it, naming the
// token line (with its "(") where it stands, and returns true. False when
// the recoded token holds none. When the line does not hold that half (no
// parse gives such conditions), internalError is shown instead.
bool RefuseNonFactorRecoded(QStringView line, QStringView recoded, int tokenNumber, int lineNumber,
                            const QString& internalError);

// Recodes the token document through the condition document into a new
// token document with new factor specifications.
void RecodeTokenFile();
// The recoding loop of RecodeTokenFile, after a successful parse.
void RecodeTokensToNewFile();
// Adds one recoded token to the new token text and its specifications.
void AppendRecodedToken(QString& text, const QString& recoded, QVector<FactorSpec>& specs,
                        int& count);

// Writes a new condition document that takes every token column as it is.
void WriteIdentityRecode();

#endif
