/*
 * Writes text into the current text document of a kind through a writer count kept on that
 * document. The constructor creates a document when the kind has none and raises the document's
 * writerCount. While that count is above zero, write adds text to outputBuffer. The destructor
 * that brings the count back to zero appends the whole buffer. headerLine builds one dated title
 * line for writeHeader.
 */
#include "documents/docwriter.h"

#include "framework/clock.h"
#include "framework/prompts.h"

#include <QCoreApplication>

QChar gHeaderChar(0x2022);

DocWriter::DocWriter(DocKind kind)
    : mKind(kind)
{
    if (!gDoc[kind])
        newDocument(kind, QString());
    mCounted = textDoc(kind);
    if (mCounted)
        ++mCounted->writerCount;
}

DocWriter::~DocWriter()
{
    // Only the document this writer counted is uncounted: a replacement made
    // meanwhile keeps its own count and buffer.
    TextDoc* doc = mCounted.data();
    if (!doc)
        return;
    if (--doc->writerCount <= 0) {
        doc->writerCount = 0;
        const QString pending = doc->outputBuffer;
        doc->outputBuffer = QString();
        if (!pending.isEmpty())
            doc->append(pending);
    }
}

void DocWriter::write(const QString& text)
{
    // The document is looked up again on each call rather than taken from mCounted, so text goes
    // to the current document. A replacement whose count is zero receives the text at once.
    TextDoc* doc = textDoc(mKind);
    if (!doc)
        return;
    if (doc->writerCount > 0)
        doc->outputBuffer += text;
    else
        doc->append(text);
}

void DocWriter::writeLine(const QString& text)
{
    write(text);
    write(QStringLiteral("\n"));
}

QString DocWriter::headerLine(const QString& title)
{
    const QString date = shortDateTimeText(currentDateTime());
    QString line;
    line += gHeaderChar;
    line += QLatin1Char(' ');
    line += title;
    line += QLatin1Char(' ');
    line += gHeaderChar;
    line += QLatin1Char(' ');
    line += date;
    line += QLatin1Char(' ');
    // Pads with gHeaderChar up to 80 characters and never cuts a longer line. A 3-letter title
    // with a 14-character date gives 23 characters, followed by 57 header characters.
    return line.leftJustified(80, gHeaderChar, false);
}

void DocWriter::writeHeader(const QString& title)
{
    writeLine(headerLine(title));
}

void showMessage(const QString& text)
{
    informationBox(nullptr, QStringLiteral("Pellamor"), text);
}

bool differIgnoreCase(const QString& a, const QString& b)
{
    return a.toLower() != b.toLower();
}
