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
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // A columnar match on the starting line would begin before the starting point.
    if (columnar && column >= startColumn)
        ++line;
    for (QTextBlock block = d->findBlockByNumber(line); block.isValid(); block = block.next(), ++line) {
        const QString s = block.text();
        if (columnar) {
            if (!s.startsWith(QLatin1Char(';')) && occursAt(s, text, startColumn, cs)) {
                column = startColumn;
                return true;
            }
        } else {
            const int at = s.indexOf(text, qMax(0, column), cs);
            if (at >= 0) {
                column = at;
                return true;
            }
            column = 0;
        }
    }
    return false;
}

bool FindDlg::scanBackward(const QString& text, bool caseSensitive, int startColumn, int& line,
                           int& column, bool columnar)
{
    QTextDocument* d = searchedText();
    if (!d || text.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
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
        const QString s = block.text();
        if (columnar) {
            if (!s.startsWith(QLatin1Char(';')) && occursAt(s, text, startColumn, cs)) {
                column = startColumn;
                return true;
            }
        } else {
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
    const int growth = replacement.size() - text.size();
    const bool cs = caseSensitive();
    const bool inColumn = columnar();
    const int startColumn = mStartCol->value();
    const bool wrap = mWrapAround->isChecked();

    // The replacements work on a cursor of their own, so the editor neither
    // scrolls nor updates its status line for each one; together they make a
    // single undo step.
    QTextCursor cursor = doc->textWin()->mTextArea->textCursor();
    bool editing = false;
    auto replaceSelection = [&] {
        if (!editing) {
            cursor.beginEditBlock();
            editing = true;
        }
        cursor.insertText(replacement);
    };

    doc->setUpdatesEnabled(false);
    // Where the command started: after a wrap to the top only matches before
    // it are replaced, so the command ends even when the replacement holds
    // the find text.
    int stop;
    if (selectionIsFindText(doc)) {
        stop = cursor.selectionStart();
        replaceSelection();
    } else {
        stop = cursor.selectionEnd();
    }
    int from = cursor.selectionEnd();
    int replaced = 0;
    int last = -1;
    bool wrapped = false;
    for (;;) {
        const QTextBlock block = d->findBlock(from);
        int line = block.blockNumber();
        int column = from - block.position();
        bool found = scanForward(text, cs, startColumn, line, column, inColumn);
        if (!found && wrap && !wrapped) {
            wrapped = true;
            line = 0;
            column = 0;
            found = scanForward(text, cs, startColumn, line, column, inColumn);
        }
        if (!found)
            break;
        const int at = d->findBlockByNumber(line).position() + column;
        if (wrapped && at >= stop)
            break;
        cursor.setPosition(at);
        cursor.setPosition(at + text.size(), QTextCursor::KeepAnchor);
        replaceSelection();
        if (at < stop)
            stop += growth;
        last = at;
        ++replaced;
        from = cursor.position();
    }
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
