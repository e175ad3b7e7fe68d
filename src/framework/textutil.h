#ifndef TEXTUTIL_H
#define TEXTUTIL_H

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>

// The character at position i, or the null character when i is out of range.
inline QChar charAt(const QString& s, int i)
{
    return (i >= 0 && i < s.size()) ? s.at(i) : QChar();
}

// The first position of c in text, or -1. A plain loop: on the few
// characters of a factor list it is far quicker than the library's search.
inline qsizetype findChar(QStringView text, QChar c, qsizetype from = 0)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == c)
            return i;
    }
    return -1;
}

inline bool holdsChar(QStringView text, QChar c)
{
    return findChar(text, c) >= 0;
}

// What decoding met in a file that its text does not give back as the file
// holds it, so that a save changes the file.
struct DecodeFindings
{
    // Bytes that are no UTF-8, each read as U+FFFD.
    bool invalidUtf8 = false;
    // A carriage return without a line feed after it, read as a line end.
    bool loneCarriageReturns = false;
    // U+2029, U+FDD0 or U+FDD1, which the editor turns into line breaks.
    bool editorMarks = false;
};

// Decodes a file's bytes by import mode (Apple Roman, Latin-1 or UTF-8, a
// UTF-8 byte-order mark dropped) with every line end as a line feed: a CR LF
// pair and a carriage return alone alike, as the editor shows them. With
// findings, tells what a save would not write back.
QString decodeFileText(const QByteArray& bytes, int importMode, DecodeFindings* findings = nullptr);
// Encodes text as UTF-8 without a byte-order mark, each line feed as CR LF.
// A text that itself begins with U+FEFF gets a mark before it, so that the
// character reads back.
QByteArray encodeFileText(const QString& text);

// Whether the text holds a character that the text editor turns into a line
// break although it is no line feed: a carriage return, or one of the editor's
// own paragraph and frame marks (U+2029, U+FDD0, U+FDD1).
bool holdsEditorMarks(const QString& text);

// A file's name without its directory, up to its last "." (all of it without one).
QString baseNameOf(const QString& fileName);

// Splits at line feeds and drops empty lines.
QStringList nonEmptyLines(const QString& text);

// Walks the lines of text in place, as split at line feeds would give them:
// fn(QStringView line, int lineNumber) for each, numbered from 1 (the empty
// piece after a final line feed included). Stops early when fn returns false,
// and then returns false.
template <typename Fn>
bool forEachLine(QStringView text, Fn&& fn)
{
    int number = 0;
    qsizetype start = 0;
    for (;;) {
        qsizetype end = findChar(text, QLatin1Char('\n'), start);
        const bool last = end < 0;
        if (last)
            end = text.size();
        if (!fn(text.mid(start, end - start), ++number))
            return false;
        if (last)
            return true;
        start = end + 1;
    }
}

// The number of lines that nonEmptyLines would give, without making them.
int nonEmptyLineCount(QStringView text);

// A factor is one UTF-16 code unit, so a character outside the Basic
// Multilingual Plane (held as a surrogate pair) can never be one: taken unit
// by unit it would become two halves, which no file can hold. Every place that
// takes factors out of text refuses it through these two.

// The position of the first surrogate code unit in text (either half of a
// pair, or a lone half), or -1. A plain loop: it runs on every token.
inline qsizetype firstSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isSurrogate())
            return i;
    }
    return -1;
}

// Whether a whole surrogate pair, one character outside the Basic Multilingual
// Plane, begins at pos: a high half there and a low half after it. False for
// any pos that leaves no room for both, negative ones included, so callers
// may ask about pos - 1 or pos + 1 without a check of their own.
inline bool surrogatePairAt(QStringView text, qsizetype pos)
{
    return pos >= 0 && pos + 1 < text.size() && text[pos].isHighSurrogate()
           && text[pos + 1].isLowSurrogate();
}

// Names the character that the surrogate at pos belongs to, whole, for a
// message: "the character "X" (U+1F600), which lies outside the Basic
// Multilingual Plane and cannot be a factor", or, for a lone half, "half of a
// character (U+D83D), which cannot be a factor".
QString nonFactorCharacter(QStringView text, qsizetype pos);

#endif
