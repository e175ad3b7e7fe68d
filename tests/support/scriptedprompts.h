#ifndef SCRIPTEDPROMPTS_H
#define SCRIPTEDPROMPTS_H

#include "framework/prompts.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QDialog;

// One prompt the program showed.
struct PromptRecord
{
    QString kind;       // "message", "text", "int", "open", "save", "print", "dialog"
    Prompts::Icon icon = Prompts::Information;
    QString caption;
    QString text;       // the message, or the label of an input
    QStringList buttons;
    QString initial;    // the start text or number of an input, the start path of a file dialog
};

// A prompt seam for tests: answers come from a queue filled before the
// action; a prompt with no answer queued fails the running test.
class ScriptedPrompts : public Prompts
{
public:
    // Queue an answer for the next prompt.
    // Matched with "&" removed. whileShown runs as the box's own event loop
    // would run what comes in while the box is up.
    void answerButton(const QString& buttonText, std::function<void()> whileShown = {});
    void answerIndex(int index);
    void answerText(const QString& text, bool ok = true);
    void answerInt(int value, bool ok = true);
    void answerFile(const QString& path);           // empty = cancelled
    void answerPrint(bool accept);
    void answerDialog(std::function<int(QDialog*)> handler);

    bool allAnswered() const { return mQueue.isEmpty(); }
    void clear();
    // The last record, or an empty one.
    PromptRecord last() const;
    // Every message text shown, in order.
    QStringList messages() const;

    QList<PromptRecord> records;
    int beeps = 0;
    QList<QUrl> urls;
    bool urlOpens = true;  // false: nothing can show an address

    int message(QWidget* parent, Icon icon, const QString& caption, const QString& text,
                const QStringList& buttons, int defaultIndex, int escapeIndex) override;
    QString getText(QWidget* parent, const QString& caption, const QString& label,
                    const QString& initial, bool* ok) override;
    int getInt(QWidget* parent, const QString& caption, const QString& label, int value,
               int minimum, int maximum, int step, bool* ok) override;
    QString getOpenFileName(QWidget* parent, const QString& dir, const QString& filter) override;
    QString getSaveFileName(QWidget* parent, const QString& startWith, const QString& filter) override;
    bool printDialog(QPrinter* printer, QWidget* parent) override;
    int execDialog(QDialog* dialog) override;
    void beep() override { ++beeps; }
    void openUrl(const QUrl& url, const std::function<void()>& failed) override
    {
        urls.append(url);
        if (!urlOpens)
            failed();
    }

private:
    struct Answer
    {
        enum Kind { Button, Index, Text, Int, File, Print, Dialog } kind;
        QString text;
        int number = 0;
        bool ok = true;
        std::function<int(QDialog*)> handler;
        std::function<void()> whileShown;
    };
    bool take(Answer::Kind kind, const PromptRecord& record, Answer* answer);
    QList<Answer> mQueue;
};

ScriptedPrompts& scriptedPrompts();

#endif
