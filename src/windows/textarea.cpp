#include "windows/textarea.h"

#include <QMimeData>

namespace {

bool offersText(const QMimeData* source)
{
    return source && source->hasText() && !source->text().isEmpty();
}

} // namespace

TextArea::TextArea(QWidget* parent)
    : QPlainTextEdit(parent)
{
}

bool TextArea::canInsertFromMimeData(const QMimeData* source) const
{
    return offersText(source) && QPlainTextEdit::canInsertFromMimeData(source);
}

void TextArea::insertFromMimeData(const QMimeData* source)
{
    if (offersText(source))
        QPlainTextEdit::insertFromMimeData(source);
}
