#ifndef TEXTAREA_H
#define TEXTAREA_H

#include <QPlainTextEdit>

// The editor of a text window, a plain-text editor: paste (menu, keys,
// middle button) and drop insert the plain text the data offers, whatever
// type it came under, and nothing when it offers none. The toolkit's own
// insertion renders markdown offered first (marks lost, its own table marks
// brought into the text), and crashes on data that offers no text at all.
class TextArea : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TextArea(QWidget* parent = nullptr);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

#endif
