#include "dialogs/finddlg.h"

#include "documents/textdoc.h"
#include "framework/prompts.h"
#include "framework/velkwin.h"
#include "windows/textwin.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

Qt::CaseSensitivity sensitivity(bool caseSensitive)
{
    return caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

// True when the line is no comment and holds text exactly at column. Reads
// only the characters it compares, however long the line.
bool holdsInColumn(const QTextBlock& block, const QString& text, int column, Qt::CaseSensitivity cs)
{
    if (column > block.length() - 1 - text.size())
        return false;
    const QTextDocument* d = block.document();
    const int start = block.position();
    if (d->characterAt(start) == QLatin1Char(';'))
        return false;
    QString here(text.size(), Qt::Uninitialized);
    for (int i = 0; i < text.size(); ++i)
        here[i] = d->characterAt(start + column + i);
    return here.compare(text, cs) == 0;
}

// The forward scan, on document positions. It keeps the text of the line it
// searches: Replace All searches on after each match it finds, and copying a
// long line again for each of its matches would take the line's length times
// their number.
class ForwardScan
{
public:
    ForwardScan(QTextDocument* d, const QString& text, Qt::CaseSensitivity cs, bool columnar,
                int startColumn)
        : mDoc(d), mText(text), mCs(cs), mColumnar(columnar), mStartColumn(startColumn)
    {
    }

    // The start of the first match from pos on, or -1.
    int from(int pos) { return mColumnar ? fromInColumn(pos) : fromInLine(pos); }

    // The document's text at [at, at + removed) has given way to added
    // characters. A kept line after them has only moved.
    void replaced(int at, int removed, int added)
    {
        if (at + removed < mLineStart)
            mLineStart += added - removed;
        else
            mKept = false;
    }

private:
    int fromInColumn(int pos) const
    {
        QTextBlock block = mDoc->findBlock(pos);
        // A match on the starting line would begin before the starting point.
        if (block.isValid() && pos - block.position() >= mStartColumn)
            block = block.next();
        for (; block.isValid(); block = block.next()) {
            if (holdsInColumn(block, mText, mStartColumn, mCs))
                return block.position() + mStartColumn;
        }
        return -1;
    }

    int fromInLine(int pos)
    {
        for (;;) {
            if (!mKept || pos < mLineStart || pos > mLineStart + mLine.size()) {
                const QTextBlock block = mDoc->findBlock(pos);
                if (!block.isValid())
                    return -1;
                mLine = block.text();
                mLineStart = block.position();
                mKept = true;
            }
            const int at = mLine.indexOf(mText, pos - mLineStart, mCs);
            if (at >= 0)
                return mLineStart + at;
            // On to the start of the next line.
            pos = mLineStart + mLine.size() + 1;
            mKept = false;
        }
    }

    QTextDocument* mDoc;
    QString mText;
    Qt::CaseSensitivity mCs;
    bool mColumnar;
    int mStartColumn;
    // The text of the line searched last, which begins at mLineStart.
    QString mLine;
    int mLineStart = 0;
    bool mKept = false;
};

// The replacements of Replace All that wait to be made, all on one line, so
// that they are made as one change: for each change of a line the toolkit
// marks every row of the line's layout stale, and Undo takes each change back
// on its own. Made one by one, the replacements in a long line would take its
// rows times their number, and their Undo as long again.
class LineReplacements
{
public:
    LineReplacements(int findLength, const QString& replacement)
        : mFindLength(findLength), mReplacement(asInserted(replacement))
    {
    }

    bool isEmpty() const { return mMatches.isEmpty(); }

    // True when there are waiting replacements and a match after them lies
    // on their line.
    bool onTheirLine(int at) const { return !isEmpty() && at <= mLineEnd; }

    void add(const QTextDocument* d, int at)
    {
        if (isEmpty()) {
            const QTextBlock block = d->findBlock(at);
            mLineEnd = block.position() + block.length() - 1;
        }
        mMatches.append(at);
    }

    struct Change
    {
        int at;       // where the changed text begins
        int removed;  // its length before
        int added;    // and after
        int last;     // where the last replacement now begins
    };

    // Makes the waiting replacements through cursor as one change.
    Change make(QTextCursor& cursor)
    {
        const QTextBlock block = cursor.document()->findBlock(mMatches.first());
        const QString line = block.text();
        const int from = mMatches.first();
        const int to = mMatches.last() + mFindLength;
        QString text;
        int kept = from;
        for (int at : std::as_const(mMatches)) {
            text += QStringView(line).mid(kept - block.position(), at - kept);
            text += mReplacement;
            kept = at + mFindLength;
        }
        mMatches.clear();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        cursor.insertText(text);
        const int added = text.size();
        return {from, to - from, added, from + added - int(mReplacement.size())};
    }

private:
    // The replacement as the document takes it in: CR LF is one line break
    // and a lone CR another, so that the pieces of a line joined together
    // break where the single replacements would.
    static QString asInserted(QString text)
    {
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return text;
    }

    int mFindLength;
    QString mReplacement;
    QList<int> mMatches;
    int mLineEnd = -1;
};

} // namespace

TextDoc* searchedTokens()
{
    TextDoc* doc = textDoc(tokn);
    // A closed window is hidden at once but deleted only later; its document
    // is on its way out and must not be searched or edited any more.
    if (!doc || !doc->window || doc->window->isHidden())
        return nullptr;
    return doc;
}

QTextDocument* searchedText()
{
    TextDoc* doc = searchedTokens();
    return doc ? doc->textWin()->mTextArea->document() : nullptr;
}

bool occursAt(const QString& line, const QString& text, int column, Qt::CaseSensitivity cs)
{
    if (column < 0 || column > line.size() - text.size())
        return false;
    return QStringView(line).mid(column, text.size()).compare(text, cs) == 0;
}

void forwardStart(TextDoc* doc, int& line, int& column)
{
    int lineFrom, columnFrom;
    doc->getSelection(&lineFrom, &columnFrom, &line, &column);
    if (line < 0)
        doc->getCursorPosition(&line, &column);
}

void backwardStart(TextDoc* doc, int& line, int& column)
{
    int lineTo, columnTo;
    doc->getSelection(&line, &column, &lineTo, &columnTo);
    if (line < 0)
        doc->getCursorPosition(&line, &column);
}

FindDlg::FindDlg(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("FindDlg"));
    setModal(modal);

    auto named = [](QWidget* w, const char* objectName) {
        w->setObjectName(QLatin1String(objectName));
    };
    mFindLabel = new QLabel(this);
    named(mFindLabel, "mFindLabel");
    mFindField = new QLineEdit(this);
    named(mFindField, "mFindField");
    textLabel2 = new QLabel(this);
    named(textLabel2, "textLabel2");
    mReplaceField = new QLineEdit(this);
    named(mReplaceField, "mReplaceField");
    mIgnoreCase = new QCheckBox(this);
    named(mIgnoreCase, "mIgnoreCase");
    mWrapAround = new QCheckBox(this);
    named(mWrapAround, "mWrapAround");
    mColumnarGroup = new QGroupBox(this);
    named(mColumnarGroup, "mColumnarGroup");
    mColumnarGroup->setCheckable(true);
    mColumnarGroup->setChecked(true);
    mStartCol = new QSpinBox(mColumnarGroup);
    named(mStartCol, "mStartCol");
    mStartCol->setRange(1, 99);
    mStartCol->setValue(1);
    mReplaceAllButton = new QPushButton(this);
    named(mReplaceAllButton, "mReplaceAllButton");
    mReplaceButton = new QPushButton(this);
    named(mReplaceButton, "mReplaceButton");
    mReplaceAndFindButton = new QPushButton(this);
    named(mReplaceAndFindButton, "mReplaceAndFindButton");
    mPreviousButton = new QPushButton(this);
    named(mPreviousButton, "mPreviousButton");
    mNextButton = new QPushButton(this);
    named(mNextButton, "mNextButton");
    mNextButton->setDefault(true);

    for (QLabel* label : {mFindLabel, textLabel2})
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* fields = new QGridLayout;
    fields->setSpacing(6);
    fields->addWidget(mFindLabel, 0, 0);
    fields->addWidget(mFindField, 0, 1);
    fields->addWidget(textLabel2, 1, 0);
    fields->addWidget(mReplaceField, 1, 1);

    auto* checks = new QVBoxLayout;
    checks->setSpacing(6);
    checks->addWidget(mIgnoreCase);
    checks->addWidget(mWrapAround);

    auto* columnLayout = new QVBoxLayout(mColumnarGroup);
    columnLayout->setContentsMargins(11, 11, 11, 11);
    columnLayout->addWidget(mStartCol);

    auto* options = new QHBoxLayout;
    options->setSpacing(6);
    options->addStretch();
    options->addLayout(checks);
    options->addWidget(mColumnarGroup);
    options->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    for (QPushButton* b : {mReplaceAllButton, mReplaceButton, mReplaceAndFindButton,
                           mPreviousButton, mNextButton})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setSpacing(6);
    layout->addLayout(fields);
    layout->addLayout(options);
    layout->addLayout(buttons);

    languageChange();

    connect(mReplaceAllButton, &QPushButton::clicked, this, &FindDlg::replaceAll);
    connect(mReplaceButton, &QPushButton::clicked, this, &FindDlg::replace);
    connect(mReplaceAndFindButton, &QPushButton::clicked, this, &FindDlg::replaceAndFind);
    connect(mPreviousButton, &QPushButton::clicked, this, &FindDlg::previous);
    connect(mNextButton, &QPushButton::clicked, this, &FindDlg::next);
    connect(mColumnarGroup, &QGroupBox::toggled, mStartCol, &QWidget::setEnabled);

    mFindLabel->setBuddy(mFindField);
    textLabel2->setBuddy(mReplaceField);
}

FindDlg::~FindDlg() = default;

void FindDlg::languageChange()
{
    setWindowTitle(tr("Find in Tokens"));
    mFindLabel->setText(tr("Find:"));
    textLabel2->setText(tr("Replace with:"));
    mIgnoreCase->setText(tr("&Ignore Case"));
    mWrapAround->setText(tr("&Wrap Around"));
    mColumnarGroup->setTitle(tr("Columnar Search"));
    mStartCol->setPrefix(tr("Start at Column "));
    mReplaceAllButton->setText(tr("Replace All"));
    mReplaceButton->setText(tr("Replace"));
    mReplaceAndFindButton->setText(tr("Replace && Find"));
    mPreviousButton->setText(tr("&Previous"));
    mNextButton->setText(tr("&Next"));
}

bool FindDlg::caseSensitive() const
{
    return !mIgnoreCase->isChecked();
}

bool FindDlg::columnar() const
{
    return mColumnarGroup->isChecked();
}

bool FindDlg::selectionIsFindText(TextDoc* doc) const
{
    // Exact, whatever the case setting: a match found in another case is
    // stepped over, not replaced.
    const QString text = mFindField->text();
    return !text.isEmpty() && doc->selectedText() == text;
}

void FindDlg::selectMatch(TextDoc* doc, int line, int column)
{
    doc->setSelection(line, column, line, column + mFindField->text().size());
}

bool FindDlg::scanForward(const QString& text, bool caseSensitive, int startColumn, int& line,
                          int& column, bool columnar)
{
    QTextDocument* d = searchedText();
    if (!d || text.isEmpty())
        return false;
    const QTextBlock block = d->findBlockByNumber(line);
    if (!block.isValid())
        return false;
    ForwardScan scan(d, text, sensitivity(caseSensitive), columnar, startColumn);
    const int at = scan.from(block.position() + qBound(0, column, block.length() - 1));
    if (at < 0)
        return false;
    const QTextBlock found = d->findBlock(at);
    line = found.blockNumber();
    column = at - found.position();
    return true;
}

bool FindDlg::scanBackward(const QString& text, bool caseSensitive, int startColumn, int& line,
                           int& column, bool columnar)
{
    QTextDocument* d = searchedText();
    if (!d || text.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = sensitivity(caseSensitive);
    if (columnar) {
        if (column <= startColumn)
            --line;
    } else {
        // On the starting line only what begins strictly before the starting
        // point counts; on an earlier line (column -1) the whole line does.
        if (column == 0)
            --line;
        --column;
    }
    if (line < 0)
        return false;
    for (QTextBlock block = d->findBlockByNumber(line); block.isValid(); block = block.previous(), --line) {
        if (columnar) {
            if (holdsInColumn(block, text, startColumn, cs)) {
                column = startColumn;
                return true;
            }
        } else {
            const QString s = block.text();
            const int at = column < 0 ? s.lastIndexOf(text, -1, cs)
                                      : s.lastIndexOf(text, qMin(column, int(s.size())), cs);
            if (at >= 0) {
                column = at;
                return true;
            }
            column = -1;
        }
    }
    return false;
}

bool FindDlg::findNextMatch(int& line, int& column)
{
    TextDoc* doc = searchedTokens();
    const QString text = mFindField->text();
    if (!doc || text.isEmpty())
        return false;
    forwardStart(doc, line, column);
    const int startColumn = mStartCol->value();
    if (scanForward(text, caseSensitive(), startColumn, line, column, columnar()))
        return true;
    if (!mWrapAround->isChecked())
        return false;
    line = 0;
    column = 0;
    return scanForward(text, caseSensitive(), startColumn, line, column, columnar());
}

void FindDlg::next()
{
    int line, column;
    if (findNextMatch(line, column))
        selectMatch(searchedTokens(), line, column);
    else
        beep();
}

void FindDlg::previous()
{
    TextDoc* doc = searchedTokens();
    const QString text = mFindField->text();
    if (!doc || text.isEmpty()) {
        beep();
        return;
    }
    int line, column;
    backwardStart(doc, line, column);
    const int startColumn = mStartCol->value();
    bool found = scanBackward(text, caseSensitive(), startColumn, line, column, columnar());
    if (!found && mWrapAround->isChecked()) {
        doc->getEndPosition(&line, &column);
        found = scanBackward(text, caseSensitive(), startColumn, line, column, columnar());
    }
    if (found)
        selectMatch(doc, line, column);
    else
        beep();
}

void FindDlg::replace()
{
    TextDoc* doc = searchedTokens();
    if (!doc) {
        beep();
        return;
    }
    doc->insert(mReplaceField->text());
}

void FindDlg::replaceAndFind()
{
    TextDoc* doc = searchedTokens();
    if (!doc) {
        beep();
        return;
    }
    if (selectionIsFindText(doc))
        replace();
    next();
}

void FindDlg::replaceAll()
{
    TextDoc* doc = searchedTokens();
    const QString text = mFindField->text();
    if (!doc || text.isEmpty()) {
        beep();
        return;
    }
    QTextDocument* d = searchedText();
    const QString replacement = mReplaceField->text();
    const bool wrap = mWrapAround->isChecked();
    const bool inColumn = columnar();

    // The replacements work on a cursor of their own, so the editor neither
    // scrolls nor updates its status line for each one; together they make a
    // single undo step.
    QTextCursor cursor = doc->textWin()->mTextArea->textCursor();
    bool editing = false;
    auto beginEditing = [&] {
        if (!editing)
            cursor.beginEditBlock();
        editing = true;
    };

    doc->setUpdatesEnabled(false);
    // Where the command started: after a wrap to the top only matches before
    // it are replaced, so the command ends even when the replacement holds
    // the find text.
    int stop;
    if (selectionIsFindText(doc)) {
        stop = cursor.selectionStart();
        beginEditing();
        cursor.insertText(replacement);
    } else {
        stop = cursor.selectionEnd();
    }
    ForwardScan scan(d, text, sensitivity(caseSensitive()), inColumn, mStartCol->value());
    LineReplacements waiting(text.size(), replacement);
    int replaced = 0;
    int last = -1;
    // Makes the waiting replacements; returns how far they move what follows.
    auto makeWaiting = [&] {
        if (waiting.isEmpty())
            return 0;
        beginEditing();
        const LineReplacements::Change change = waiting.make(cursor);
        const int growth = change.added - change.removed;
        scan.replaced(change.at, change.removed, change.added);
        if (change.at < stop)
            stop += growth;
        last = change.last;
        return growth;
    };

    int from = cursor.selectionEnd();
    bool wrapped = false;
    for (;;) {
        int at = scan.from(from);
        if (at < 0 && wrap && !wrapped) {
            makeWaiting();
            wrapped = true;
            at = scan.from(0);
        }
        if (at < 0 || (wrapped && at >= stop))
            break;
        if (!waiting.onTheirLine(at))
            at += makeWaiting();
        waiting.add(d, at);
        ++replaced;
        // Searching goes on after the replacement; the rest of the line is
        // as it was. A columnar search goes on from the line the replacement
        // ends in, which may be a new one.
        from = at + text.size();
        if (inColumn) {
            makeWaiting();
            from = cursor.position();
        }
    }
    makeWaiting();
    if (editing)
        cursor.endEditBlock();
    doc->setUpdatesEnabled(true);

    if (replaced == 0) {
        beep();
        return;
    }
    const QTextBlock block = d->findBlock(last);
    const int column = last - block.position();
    doc->setSelection(block.blockNumber(), column, block.blockNumber(), column + replacement.size());
}
