#ifndef TEXTUTIL_H
#define TEXTUTIL_H

#include <QByteArray>
#include <QChar>
#include <QString>

// The character at position i, or the null character when i is out of range.
inline QChar charAt(const QString& s, int i)
{
    return (i >= 0 && i < s.size()) ? s.at(i) : QChar();
}

// Decodes a file's bytes by import mode (Apple Roman, Latin-1 or UTF-8, a
// UTF-8 byte-order mark dropped) and turns CR LF into a line feed. With
// validUtf8, tells whether UTF-8 bytes decoded without a replacement.
QString decodeFileText(const QByteArray& bytes, int importMode, bool* validUtf8 = nullptr);
// Encodes text as UTF-8 without a byte-order mark, each line feed as CR LF.
// A text that itself begins with U+FEFF gets a mark before it, so that the
// character reads back.
QByteArray encodeFileText(const QString& text);

// Whether the text holds a character that the text editor takes for its own
// frame marks (U+FDD0, U+FDD1) and would turn into a line break.
bool holdsEditorMarks(const QString& text);

// A file's name without its directory, up to its last "." (all of it without one).
QString baseNameOf(const QString& fileName);

// Splits at line feeds and drops empty lines.
QStringList nonEmptyLines(const QString& text);

#endif
