#include "windows/textarea.h"

#include <QMimeData>
#include <QTextCursor>

namespace {

// The plain text the data offers; text() also reads it from a type with a
// character set ("text/plain;charset=utf-8"), which hasText() does not count.
QString offeredText(const QMimeData* source)
{
    return source ? source->text() : QString();
}

} // namespace

TextArea::TextArea(QWidget* parent)
    : QPlainTextEdit(parent)
{
}

bool TextArea::canInsertFromMimeData(const QMimeData* source) const
{
    return !offeredText(source).isEmpty();
}

void TextArea::insertFromMimeData(const QMimeData* source)
{
    const QString text = offeredText(source);
    if (text.isEmpty())
        return;
    // One edit: the selection it replaces and the text come back with one Undo.
    QTextCursor cursor = textCursor();
    cursor.insertText(text);
    setTextCursor(cursor);
    ensureCursorVisible();
}
