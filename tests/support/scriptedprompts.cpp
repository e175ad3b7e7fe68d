/*
 * Implements a test double for the Prompts interface. Tests queue answers with the answer methods
 * before they trigger an action. Each prompt method then stores what would have been shown in
 * records and takes the front answer through take. take accepts the front answer only when its
 * kind fits the prompt; otherwise it fails the running test, and the prompt returns its
 * cancel-like value. Answers are used strictly first in, first out, so a test must queue them in
 * the order the prompts appear. clear empties the queue, the records, the beep count and the
 * opened URLs between tests.
 */
#include "scriptedprompts.h"

#include <QDialog>
#include <QTest>

namespace {
QString withoutAmpersands(QString s)
{
    // Mnemonic markers are dropped from both sides of a comparison, so an answer "&Don't Save"
    // matches the button "Don't Save".
    return s.remove(QLatin1Char('&'));
}

const char* kindName(int kind)
{
    // The order follows Answer::Kind, so the enum value is the index: Button is 0, and so on up to
    // Dialog at 6.
    static const char* const names[] = {"button", "index", "text", "int", "file", "print", "dialog"};
    return names[kind];
}
} // namespace

ScriptedPrompts& scriptedPrompts()
{
    // A function-local static is built on first use and shared by every test in the process; the
    // test main installs this instance as the program's prompts.
    static ScriptedPrompts instance;
    return instance;
}

void ScriptedPrompts::answerButton(const QString& buttonText, std::function<void()> whileShown)
{
    Answer a{Answer::Button};
    a.text = buttonText;
    a.whileShown = std::move(whileShown);
    // Appended at the back; take consumes from the front.
    mQueue.append(a);
}

void ScriptedPrompts::answerIndex(int index)
{
    Answer a{Answer::Index};
    a.number = index;
    mQueue.append(a);
}

void ScriptedPrompts::answerText(const QString& text, bool ok)
{
    Answer a{Answer::Text};
    a.text = text;
    a.ok = ok;
    mQueue.append(a);
}

void ScriptedPrompts::answerInt(int value, bool ok)
{
    Answer a{Answer::Int};
    a.number = value;
    a.ok = ok;
    mQueue.append(a);
}

void ScriptedPrompts::answerFile(const QString& path)
{
    Answer a{Answer::File};
    a.text = path;
    mQueue.append(a);
}

void ScriptedPrompts::answerPrint(bool accept)
{
    Answer a{Answer::Print};
    a.ok = accept;
    mQueue.append(a);
}

void ScriptedPrompts::answerDialog(std::function<int(QDialog*)> handler)
{
    Answer a{Answer::Dialog};
    a.handler = std::move(handler);
    mQueue.append(a);
}

void ScriptedPrompts::clear()
{
    mQueue.clear();
    records.clear();
    beeps = 0;
    urls.clear();
}

PromptRecord ScriptedPrompts::last() const
{
    // When nothing has been recorded, an empty record with an empty kind comes back, so a test can
    // read its fields without checking the size first.
    return records.isEmpty() ? PromptRecord() : records.last();
}

QStringList ScriptedPrompts::messages() const
{
    QStringList texts;
    for (const PromptRecord& r : records) {
        // Questions also pass through message() with kind "message", so their texts are listed
        // here too.
        if (r.kind == QLatin1String("message"))
            texts.append(r.text);
    }
    return texts;
}

bool ScriptedPrompts::take(Answer::Kind kind, const PromptRecord& record, Answer* answer)
{
    // The prompt is recorded before any matching, so an unexpected prompt still appears in
    // records.
    records.append(record);
    const bool buttonLike = kind == Answer::Button;
    if (!mQueue.isEmpty()) {
        const Answer::Kind queued = mQueue.first().kind;
        // An Index answer can also serve a button prompt, which lets a test pick a button by
        // position instead of by text.
        if (queued == kind || (buttonLike && queued == Answer::Index)) {
            *answer = mQueue.takeFirst();
            // whileShown runs only after its answer has left the queue, so prompts it triggers
            // take the answers queued behind it.
            if (answer->whileShown)
                answer->whileShown();
            return true;
        }
    }
    // On a mismatch the queue is left untouched, so the leftover answer is still pending, and the
    // message names either the expected kind or "nothing".
    const QString expected = mQueue.isEmpty() ? QStringLiteral("nothing")
                                              : QLatin1String(kindName(mQueue.first().kind));
    const QByteArray why = QStringLiteral("Unexpected %1 prompt \"%2\": \"%3\" (queued: %4)")
                               .arg(record.kind, record.caption, record.text, expected)
                               .toUtf8();
    // qFail records the failure but does not leave the caller, so the prompt method still returns
    // its fallback value.
    QTest::qFail(why.constData(), __FILE__, __LINE__);
    return false;
}

int ScriptedPrompts::message(QWidget*, Icon icon, const QString& caption, const QString& text,
                             const QStringList& buttons, int, int escapeIndex)
{
    PromptRecord r;
    r.kind = QStringLiteral("message");
    r.icon = icon;
    r.caption = caption;
    r.text = text;
    r.buttons = buttons;
    Answer a{Answer::Button};
    // An unanswered box returns escapeIndex, as if the user had pressed Escape.
    if (!take(Answer::Button, r, &a))
        return escapeIndex;
    if (a.kind == Answer::Index)
        return a.number;
    // The first button whose text matches after ampersands are removed is chosen: for buttons
    // {"&Save", "Don't Save"}, the answer "Save" gives 0.
    for (int i = 0; i < buttons.size(); ++i) {
        if (withoutAmpersands(buttons.at(i)) == withoutAmpersands(a.text))
            return i;
    }
    // A button text that is not in the box fails the test and falls back to escapeIndex.
    const QByteArray why = QStringLiteral("No button \"%1\" in the box \"%2\" (buttons: %3)")
                               .arg(a.text, text, buttons.join(QLatin1String(", ")))
                               .toUtf8();
    QTest::qFail(why.constData(), __FILE__, __LINE__);
    return escapeIndex;
}

QString ScriptedPrompts::getText(QWidget*, const QString& caption, const QString& label,
                                 const QString& initial, bool* ok)
{
    PromptRecord r;
    r.kind = QStringLiteral("text");
    r.caption = caption;
    r.text = label;
    r.initial = initial;
    Answer a{Answer::Text};
    const bool answered = take(Answer::Text, r, &a);
    // ok may be null; when given, it is false both for an unmatched prompt and for an answer
    // queued with ok false.
    if (ok)
        *ok = answered && a.ok;
    // A cancelled answer yields an empty string whatever text was queued.
    return answered && a.ok ? a.text : QString();
}

int ScriptedPrompts::getInt(QWidget*, const QString& caption, const QString& label, int value,
                            int minimum, int maximum, int, bool* ok)
{
    PromptRecord r;
    r.kind = QStringLiteral("int");
    r.caption = caption;
    r.text = label;
    // Records the start value together with its range, for example value 5, minimum 1 and maximum
    // 10 give "5 (1..10)".
    r.initial = QStringLiteral("%1 (%2..%3)").arg(value).arg(minimum).arg(maximum);
    Answer a{Answer::Int};
    const bool answered = take(Answer::Int, r, &a);
    if (ok)
        *ok = answered && a.ok;
    // The answer is clamped into the range, so answerInt(50) with a maximum of 10 returns 10; a
    // cancel returns the start value.
    return answered && a.ok ? qBound(minimum, a.number, maximum) : value;
}

QString ScriptedPrompts::getOpenFileName(QWidget*, const QString& dir, const QString& filter)
{
    PromptRecord r;
    r.kind = QStringLiteral("open");
    r.text = filter;
    r.initial = dir;
    Answer a{Answer::File};
    // An empty queued path stands for a cancelled dialog and, like an unmatched prompt, returns an
    // empty string.
    return take(Answer::File, r, &a) ? a.text : QString();
}

QString ScriptedPrompts::getSaveFileName(QWidget*, const QString& startWith, const QString& filter)
{
    PromptRecord r;
    r.kind = QStringLiteral("save");
    r.text = filter;
    r.initial = startWith;
    Answer a{Answer::File};
    return take(Answer::File, r, &a) ? a.text : QString();
}

bool ScriptedPrompts::printDialog(QPrinter*, QWidget*)
{
    PromptRecord r;
    r.kind = QStringLiteral("print");
    Answer a{Answer::Print};
    return take(Answer::Print, r, &a) && a.ok;
}

int ScriptedPrompts::execDialog(QDialog* dialog)
{
    PromptRecord r;
    r.kind = QStringLiteral("dialog");
    r.caption = dialog->windowTitle();
    // The class name goes into text so tests can tell which dialog was run.
    r.text = QString::fromLatin1(dialog->metaObject()->className());
    Answer a{Answer::Dialog};
    // The dialog is never shown; an unmatched prompt reports Rejected.
    if (!take(Answer::Dialog, r, &a))
        return QDialog::Rejected;
    // With no handler the dialog counts as accepted; setResult stores the outcome so code that
    // reads dialog->result() sees it.
    const int result = a.handler ? a.handler(dialog) : QDialog::Accepted;
    dialog->setResult(result);
    return result;
}
