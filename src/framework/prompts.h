#ifndef PROMPTS_H
#define PROMPTS_H

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QDialog;
class QPrinter;
class QWidget;

// Every message box, question, input, file and print dialog, beep and help
// page goes through this seam. The program uses the toolkit's; tests install a
// scripted fake that records each prompt and answers from a queue.
class Prompts
{
public:
    enum Icon { Information, Warning, Critical, Question };

    virtual ~Prompts() = default;

    // A message box with the given button texts (left to right). Returns the
    // index of the button chosen; Escape or closing the box gives escapeIndex
    // (-1 when the box has no escape button and is closed some other way).
    virtual int message(QWidget* parent, Icon icon, const QString& caption, const QString& text,
                        const QStringList& buttons, int defaultIndex, int escapeIndex) = 0;
    virtual QString getText(QWidget* parent, const QString& caption, const QString& label,
                            const QString& initial, bool* ok) = 0;
    virtual int getInt(QWidget* parent, const QString& caption, const QString& label, int value,
                       int minimum, int maximum, int step, bool* ok) = 0;
    virtual QString getOpenFileName(QWidget* parent, const QString& dir, const QString& filter) = 0;
    virtual QString getSaveFileName(QWidget* parent, const QString& startWith,
                                    const QString& filter) = 0;
    virtual bool printDialog(QPrinter* printer, QWidget* parent) = 0;
    // Runs one of our own modal dialogs; returns QDialog::Accepted or Rejected.
    virtual int execDialog(QDialog* dialog) = 0;
    virtual void beep() = 0;
    // Hands the address to the desktop to show; failed runs, possibly later,
    // when nothing could show it.
    virtual void openUrl(const QUrl& url, const std::function<void()>& failed) = 0;
};

Prompts* prompts();
// Installs a replacement (not owned); null restores the toolkit's.
void setPrompts(Prompts* replacement);

// Button texts the boxes use, as the toolkit names its standard buttons.
namespace PromptButton {
inline QString ok() { return QStringLiteral("OK"); }
inline QString cancel() { return QStringLiteral("Cancel"); }
inline QString yes() { return QStringLiteral("&Yes"); }
inline QString no() { return QStringLiteral("&No"); }
}

// Convenience forms of the common boxes. Each returns the index of the button.
int informationBox(QWidget* parent, const QString& caption, const QString& text,
                   const QStringList& buttons = {PromptButton::ok()}, int defaultIndex = 0,
                   int escapeIndex = -1);
int warningBox(QWidget* parent, const QString& caption, const QString& text,
               const QStringList& buttons = {PromptButton::ok()}, int defaultIndex = 0,
               int escapeIndex = -1);
int criticalBox(QWidget* parent, const QString& caption, const QString& text,
                const QStringList& buttons = {PromptButton::ok()}, int defaultIndex = 0,
                int escapeIndex = -1);
int questionBox(QWidget* parent, const QString& caption, const QString& text,
                const QStringList& buttons, int defaultIndex = 0, int escapeIndex = -1);
void beep();

#endif
