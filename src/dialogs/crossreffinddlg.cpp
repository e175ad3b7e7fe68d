/*
 * Implements the two-text search over the token document: a line matches when it is not a comment
 * and holds the first text at the first column and the second text at the second column. search
 * reads the fields and takes its start from the current selection through forwardStart or
 * backwardStart. It then runs scanForward or scanBackward once, and, with Wrap Around checked,
 * once more from the document's start or end. Both scans read the document through searchedText,
 * so they return false whenever no token window is open and visible. A hit selects only the first
 * text.
 */
#include "dialogs/crossreffinddlg.h"

#include "dialogs/finddlg.h"
#include "documents/textdoc.h"
#include "framework/prompts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// A token line (never a comment) holding both texts at their columns.
bool lineMatches(const QString& line, const QString& text1, int column1, const QString& text2,
                 int column2, Qt::CaseSensitivity cs)
{
    // Only a semicolon in the first character marks a comment line; occursAt rejects a column
    // whose text would run past the line end.
    return !line.startsWith(QLatin1Char(';')) && occursAt(line, text1, column1, cs)
           && occursAt(line, text2, column2, cs);
}

} // namespace

CrossRefFindDlg::CrossRefFindDlg(QWidget* parent, const char* name, bool modal,
                                 Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("CrossRefFindDlg"));
    setModal(modal);

    auto named = [](QWidget* w, const char* objectName) {
        w->setObjectName(QLatin1String(objectName));
    };
    auto columnBox = [this](const char* objectName) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QLatin1String(objectName));
        // The spin box value goes to occursAt unchanged, as an index into the line's text.
        box->setRange(1, 99);
        box->setValue(1);
        return box;
    };
    mFindLabel1 = new QLabel(this);
    named(mFindLabel1, "mFindLabel1");
    mFindField1 = new QLineEdit(this);
    named(mFindField1, "mFindField1");
    mStartCol1 = columnBox("mStartCol1");
    mFindLabel2 = new QLabel(this);
    named(mFindLabel2, "mFindLabel2");
    mFindField2 = new QLineEdit(this);
    named(mFindField2, "mFindField2");
    mStartCol2 = columnBox("mStartCol2");
    mIgnoreCase = new QCheckBox(this);
    named(mIgnoreCase, "mIgnoreCase");
    mWrapAround = new QCheckBox(this);
    named(mWrapAround, "mWrapAround");
    mPreviousButton = new QPushButton(this);
    named(mPreviousButton, "mPreviousButton");
    mNextButton = new QPushButton(this);
    named(mNextButton, "mNextButton");
    mNextButton->setDefault(true);

    for (QLabel* label : {mFindLabel1, mFindLabel2})
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* fields = new QGridLayout;
    fields->setSpacing(6);
    fields->addWidget(mFindLabel1, 0, 0);
    fields->addWidget(mFindField1, 0, 1);
    fields->addWidget(mStartCol1, 0, 2);
    fields->addWidget(mFindLabel2, 1, 0);
    fields->addWidget(mFindField2, 1, 1);
    fields->addWidget(mStartCol2, 1, 2);

    auto* checks = new QVBoxLayout;
    checks->setSpacing(6);
    checks->addWidget(mIgnoreCase);
    checks->addWidget(mWrapAround);

    auto* options = new QHBoxLayout;
    options->setSpacing(6);
    options->addStretch();
    options->addLayout(checks);
    options->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(mPreviousButton);
    buttons->addWidget(mNextButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setSpacing(6);
    layout->addLayout(fields);
    layout->addLayout(options);
    layout->addLayout(buttons);

    // languageChange sets every label and button text, including the spin box prefixes.
    languageChange();

    connect(mPreviousButton, &QPushButton::clicked, this, &CrossRefFindDlg::previous);
    connect(mNextButton, &QPushButton::clicked, this, &CrossRefFindDlg::next);

    mFindLabel1->setBuddy(mFindField1);
    mFindLabel2->setBuddy(mFindField2);
}

CrossRefFindDlg::~CrossRefFindDlg() = default;

void CrossRefFindDlg::languageChange()
{
    setWindowTitle(tr("Cross-referenced Find"));
    mFindLabel1->setText(tr("Find:"));
    mFindLabel2->setText(tr("and"));
    for (QSpinBox* box : {mStartCol1, mStartCol2})
        box->setPrefix(tr("Start at Column "));
    mIgnoreCase->setText(tr("&Ignore Case"));
    mWrapAround->setText(tr("&Wrap Around"));
    mPreviousButton->setText(tr("&Previous"));
    mNextButton->setText(tr("&Next"));
}

bool CrossRefFindDlg::scanForward(const QString& text1, int column1, const QString& text2,
                                  int column2, bool caseSensitive, int& line, int& column)
{
    QTextDocument* d = searchedText();
    if (!d || text1.isEmpty() || text2.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The starting line counts only while both columns still lie ahead.
    if (column >= column1 || column >= column2)
        ++line;
    // With the caret at column 5 and columns 3 and 7, a match on the starting line would lie
    // partly behind the caret, so the scan begins on the next line. findBlockByNumber past the
    // last line gives an invalid block, which ends the loop with false.
    for (QTextBlock block = d->findBlockByNumber(line); block.isValid(); block = block.next(), ++line) {
        if (lineMatches(block.text(), text1, column1, text2, column2, cs)) {
            // The found line's column is reported as column1, where the selection of the first
            // text begins.
            column = column1;
            return true;
        }
    }
    return false;
}

bool CrossRefFindDlg::scanBackward(const QString& text1, int column1, const QString& text2,
                                   int column2, bool caseSensitive, int& line, int& column)
{
    QTextDocument* d = searchedText();
    if (!d || text1.isEmpty() || text2.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (column <= column1 || column <= column2)
        --line;
    if (line < 0)
        return false;
    for (QTextBlock block = d->findBlockByNumber(line); block.isValid(); block = block.previous(), --line) {
        if (lineMatches(block.text(), text1, column1, text2, column2, cs)) {
            column = column1;
            return true;
        }
    }
    return false;
}

void CrossRefFindDlg::next()
{
    search(true);
}

void CrossRefFindDlg::previous()
{
    search(false);
}

void CrossRefFindDlg::search(bool forward)
{
    TextDoc* doc = searchedTokens();
    const QString text1 = mFindField1->text();
    const QString text2 = mFindField2->text();
    if (!doc || text1.isEmpty() || text2.isEmpty()) {
        beep();
        return;
    }
    const int column1 = mStartCol1->value();
    const int column2 = mStartCol2->value();
    const bool cs = !mIgnoreCase->isChecked();
    // Both scans are static members, so plain function pointers select the direction once for both
    // attempts.
    const auto scan = forward ? &CrossRefFindDlg::scanForward : &CrossRefFindDlg::scanBackward;

    int line, column;
    if (forward)
        forwardStart(doc, line, column);
    else
        backwardStart(doc, line, column);
    bool found = scan(text1, column1, text2, column2, cs, line, column);
    if (!found && mWrapAround->isChecked()) {
        if (forward) {
            line = 0;
            column = 0;
        } else {
            doc->getEndPosition(&line, &column);
        }
        found = scan(text1, column1, text2, column2, cs, line, column);
    }
    // The selection covers the first text only, from column1 for its length.
    if (found)
        doc->setSelection(line, column1, line, column1 + text1.size());
    else
        beep();
}
