#include "framework/prompts.h"

#include "framework/busy.h"
#include "framework/placement.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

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

// An input dialog as the toolkit's own getText and getInt run it, but wide
// enough for its caption.
bool runInput(QInputDialog* dialog, const QString& caption, const QString& label)
{
    dialog->setWindowTitle(caption);
    dialog->setLabelText(label);
    if (!dialog->parentWidget())
        dialog->setAttribute(Qt::WA_QuitOnClose, false);
    fitCaption(dialog);
    return dialog->exec() == QDialog::Accepted;
}

// The toolkit's own dialogs. A modal prompt runs an event loop of its own;
// what other programs ask to open waits until it is gone (OpenRequestHold).
class ToolkitPrompts : public Prompts
{
public:
    int message(QWidget* parent, Icon icon, const QString& caption, const QString& text,
                const QStringList& buttons, int defaultIndex, int escapeIndex) override
    {
        const OpenRequestHold shown;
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
        const OpenRequestHold shown;
        QInputDialog dialog(parent);
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setTextValue(initial);
        const bool accepted = runInput(&dialog, caption, label);
        if (ok)
            *ok = accepted;
        return accepted ? dialog.textValue() : QString();
    }

    int getInt(QWidget* parent, const QString& caption, const QString& label, int value,
               int minimum, int maximum, int step, bool* ok) override
    {
        const OpenRequestHold shown;
        QInputDialog dialog(parent);
        dialog.setInputMode(QInputDialog::IntInput);
        dialog.setIntRange(minimum, maximum);
        dialog.setIntValue(value);
        dialog.setIntStep(step);
        const bool accepted = runInput(&dialog, caption, label);
        if (ok)
            *ok = accepted;
        return accepted ? dialog.intValue() : value;
    }

    QString getOpenFileName(QWidget* parent, const QString& dir, const QString& filter) override
    {
        const OpenRequestHold shown;
        return QFileDialog::getOpenFileName(parent, QString(), dir, filter);
    }

    QString getSaveFileName(QWidget* parent, const QString& startWith, const QString& filter) override
    {
        const OpenRequestHold shown;
        // The program asks its own replace question.
        return QFileDialog::getSaveFileName(parent, QString(), startWith, filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    }

    bool printDialog(QPrinter* printer, QWidget* parent) override
    {
        const OpenRequestHold shown;
        QPrintDialog dialog(printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }

    int execDialog(QDialog* dialog) override
    {
        const OpenRequestHold shown;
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

    void openUrl(const QUrl& url, const std::function<void()>& failed) override
    {
        // The desktop's launcher tells by its exit status whether anything
        // could show the page; its complaints stay off the terminal.
        const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (launcher.isEmpty()) {
            if (!QDesktopServices::openUrl(url))
                failed();
            return;
        }
        // Not owned: a launcher that stays with the browser it started must
        // not be killed when the program ends.
        auto* process = new QProcess;
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        QObject::connect(process, &QProcess::finished, process,
                         [process, failed](int code, QProcess::ExitStatus status) {
                             if (status != QProcess::NormalExit || code != 0)
                                 failed();
                             process->deleteLater();
                         });
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [process, failed](QProcess::ProcessError error) {
                             if (error != QProcess::FailedToStart)
                                 return;
                             failed();
                             process->deleteLater();
                         });
        process->start(launcher, {url.toString(QUrl::FullyEncoded)});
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
