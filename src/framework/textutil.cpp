#include "framework/textutil.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>
#include <QTextCodec>

namespace {

bool isEditorMark(QChar c)
{
    return c.unicode() == 0x2029 || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
}

// Turns every line end into one line feed, as the editor shows it: a CR LF
// pair and a carriage return alone alike, so that every reader of the text
// sees the window's lines. In place and in one pass that also looks for the
// editor's marks, since a file may hold a million lines.
void readLineEnds(QString* text, DecodeFindings* findings)
{
    if (text->isEmpty())
        return;
    QChar* const chars = text->data();
    const qsizetype size = text->size();
    bool lone = false;
    bool marks = false;
    qsizetype out = 0;
    for (qsizetype in = 0; in < size; ++in) {
        QChar c = chars[in];
        if (c == QLatin1Char('\r')) {
            if (in + 1 < size && chars[in + 1] == QLatin1Char('\n'))
                ++in;
            else
                lone = true;
            c = QLatin1Char('\n');
        } else if (isEditorMark(c)) {
            marks = true;
        }
        chars[out++] = c;
    }
    text->truncate(out);
    findings->loneCarriageReturns = lone;
    findings->editorMarks = marks;
}

} // namespace

QString decodeFileText(const QByteArray& bytes, int importMode, DecodeFindings* findings)
{
    DecodeFindings found;
    QString text;
    if (importMode == 0) {
        QTextCodec* codec = QTextCodec::codecForName("Apple Roman");
        text = codec ? codec->toUnicode(bytes) : QString::fromLatin1(bytes);
    } else if (importMode == 1) {
        text = QString::fromLatin1(bytes);
    } else {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoder drops a leading byte-order mark.
        text = decoder.decode(bytes);
        found.invalidUtf8 = decoder.hasError();
    }
    readLineEnds(&text, &found);
    if (findings)
        *findings = found;
    return text;
}

QByteArray encodeFileText(const QString& text)
{
    QString crlf = text;
    crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    // The reader drops one leading mark.
    if (crlf.startsWith(QChar(QChar::ByteOrderMark)))
        crlf.prepend(QChar(QChar::ByteOrderMark));
    return crlf.toUtf8();
}

bool holdsEditorMarks(const QString& text)
{
    for (QChar c : text) {
        if (c == QLatin1Char('\r') || isEditorMark(c))
            return true;
    }
    return false;
}

QString baseNameOf(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QStringList nonEmptyLines(const QString& text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int nonEmptyLineCount(QStringView text)
{
    int count = 0;
    forEachLine(text, [&count](QStringView line, int) {
        if (!line.isEmpty())
            ++count;
        return true;
    });
    return count;
}

QString nonFactorCharacter(QStringView text, qsizetype pos)
{
    const auto tr = [](const char* source) { return QCoreApplication::translate("TextUtil", source); };
    // pos may hold either half of the pair.
    if (surrogatePairAt(text, pos - 1))
        --pos;
    if (surrogatePairAt(text, pos)) {
        const char32_t code = QChar::surrogateToUcs4(text[pos], text[pos + 1]);
        return tr("the character \"%1\" (U+%2), which lies outside the Basic Multilingual Plane "
                  "and cannot be a factor")
            .arg(text.mid(pos, 2).toString(), QString::number(code, 16).toUpper());
    }
    return tr("half of a character (U+%1), which cannot be a factor")
        .arg(QString::number(text[pos].unicode(), 16).toUpper());
}
