#include "framework/prompts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>

namespace {

QMessageBox::Icon boxIcon(Prompts::Icon icon)
{
    switch (icon) {
    case Prompts::Warning: return QMessageBox::Warning;
    case Prompts::Critical: return QMessageBox::Critical;
    case Prompts::Question: return QMessageBox::Question;
    case Prompts::Information: break;
    }
    return QMessageBox::Information;
}

// The toolkit's own dialogs.
class ToolkitPrompts : public Prompts
{
public:
    int message(QWidget* parent, Icon icon, const QString& caption, const QString& text,
                const QStringList& buttons, int defaultIndex, int escapeIndex) override
    {
        QMessageBox box(boxIcon(icon), caption, text, QMessageBox::NoButton, parent);
        // A file name or a cell code must show as written, never as markup.
        box.setTextFormat(Qt::PlainText);
        if (!parent)
            box.setAttribute(Qt::WA_QuitOnClose, false);
        QList<QAbstractButton*> added;
        for (const QString& label : buttons)
            added.append(box.addButton(label, QMessageBox::ActionRole));
        if (defaultIndex >= 0 && defaultIndex < added.size())
            box.setDefaultButton(static_cast<QPushButton*>(added.at(defaultIndex)));
        if (escapeIndex >= 0 && escapeIndex < added.size())
            box.setEscapeButton(added.at(escapeIndex));
        else if (added.size() == 1)
            box.setEscapeButton(added.first());  // a notice closes with Escape too
        box.exec();
        const int chosen = added.indexOf(box.clickedButton());
        return chosen >= 0 ? chosen : escapeIndex;
    }

    QString getText(QWidget* parent, const QString& caption, const QString& label,
                    const QString& initial, bool* ok) override
    {
        return QInputDialog::getText(parent, caption, label, QLineEdit::Normal, initial, ok);
    }

    int getInt(QWidget* parent, const QString& caption, const QString& label, int value,
               int minimum, int maximum, int step, bool* ok) override
    {
        return QInputDialog::getInt(parent, caption, label, value, minimum, maximum, step, ok);
    }

    QString getOpenFileName(QWidget* parent, const QString& dir, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, QString(), dir, filter);
    }

    QString getSaveFileName(QWidget* parent, const QString& startWith, const QString& filter) override
    {
        // The program asks its own replace question.
        return QFileDialog::getSaveFileName(parent, QString(), startWith, filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    }

    bool printDialog(QPrinter* printer, QWidget* parent) override
    {
        QPrintDialog dialog(printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }

    int execDialog(QDialog* dialog) override
    {
        // A modal question of ours never counts as the program's last window.
        dialog->setAttribute(Qt::WA_QuitOnClose, false);
        // The toolkit's own loop: a dialog's exec that loads and stores its
        // values around the loop comes through here.
        return dialog->QDialog::exec();
    }

    void beep() override
    {
        QApplication::beep();
    }

    void openUrl(const QUrl& url) override
    {
        QDesktopServices::openUrl(url);
    }
};

ToolkitPrompts gToolkitPrompts;
Prompts* gPrompts = nullptr;

} // namespace

Prompts* prompts()
{
    return gPrompts ? gPrompts : &gToolkitPrompts;
}

void setPrompts(Prompts* replacement)
{
    gPrompts = replacement;
}

int informationBox(QWidget* parent, const QString& caption, const QString& text,
                   const QStringList& buttons, int defaultIndex, int escapeIndex)
{
    return prompts()->message(parent, Prompts::Information, caption, text, buttons, defaultIndex,
                              escapeIndex);
}

int warningBox(QWidget* parent, const QString& caption, const QString& text,
               const QStringList& buttons, int defaultIndex, int escapeIndex)
{
    return prompts()->message(parent, Prompts::Warning, caption, text, buttons, defaultIndex,
                              escapeIndex);
}

int criticalBox(QWidget* parent, const QString& caption, const QString& text,
                const QStringList& buttons, int defaultIndex, int escapeIndex)
{
    return prompts()->message(parent, Prompts::Critical, caption, text, buttons, defaultIndex,
                              escapeIndex);
}

int questionBox(QWidget* parent, const QString& caption, const QString& text,
                const QStringList& buttons, int defaultIndex, int escapeIndex)
{
    return prompts()->message(parent, Prompts::Question, caption, text, buttons, defaultIndex,
                              escapeIndex);
}

void beep()
{
    prompts()->beep();
}
