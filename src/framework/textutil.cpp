#include "framework/textutil.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>
#include <QTextCodec>

QString decodeFileText(const QByteArray& bytes, int importMode, bool* validUtf8)
{
    if (validUtf8)
        *validUtf8 = true;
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
        if (validUtf8)
            *validUtf8 = !decoder.hasError();
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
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
        if (c == QLatin1Char('\r') || c.unicode() == 0x2029 || c.unicode() == 0xFDD0
            || c.unicode() == 0xFDD1)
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
