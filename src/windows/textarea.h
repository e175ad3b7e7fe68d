#ifndef TEXTAREA_H
#define TEXTAREA_H

#include <QPlainTextEdit>

// The editor of a text window. Paste (menu, keys, middle button) and drop all
// insert through insertFromMimeData; clipboard data that offers no text (a
// clipboard or selection nobody has filled yet) crashes the toolkit there, so
// such data is turned away before it arrives.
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
