#ifndef DOCWRITER_H
#define DOCWRITER_H

#include "documents/textdoc.h"

#include <QChar>
#include <QPointer>
#include <QString>

extern QChar gHeaderChar;

// Scoped, nestable writer into the current document of a kind. While any
// writer of a document lives, the text collects in the document's buffer and
// lands at its end in one piece when the outermost writer ends.
class DocWriter
{
public:
    explicit DocWriter(DocKind kind);
    ~DocWriter();
    DocWriter(const DocWriter&) = delete;
    DocWriter& operator=(const DocWriter&) = delete;

    void write(const QString& text);
    void writeLine(const QString& text);
    void writeHeader(const QString& title);

    static QString headerLine(const QString& title);

private:
    DocKind mKind;
    // The document this writer counted; only it is uncounted at the end, even
    // when gDoc[kind] has been replaced meanwhile.
    QPointer<TextDoc> mCounted;
};

void showMessage(const QString& text);
bool differIgnoreCase(const QString& a, const QString& b);

#endif
