/*
 * Builds recoding conditions from the token columns. The left table lists each column's legal
 * factors from gFactorSpecs, one row per group, and the command buttons turn selections there into
 * CondGroup entries of the global gCondGroups list; the k-th group of that list is shown as the
 * k-th row of the right table. Copy adds plain groups, Exclude adds exclusion rules to the head
 * group, and Recode, AND and OR start a typed row whose values arrive as keystrokes caught by
 * eventFilter. mMode, mNewGroup, mCurRule, mEntryRow and mEntryCol carry that typing state until
 * finishRecoding or cancelRecoding returns to buildIdle. exec runs the dialog on an emptied list
 * and, on OK, writes the new list into the condition document.
 */
#include "dialogs/recodedlg.h"

#include "documents/docwriter.h"
#include "documents/textdoc.h"
#include "engine/cells.h"
#include "engine/conditions.h"
#include "engine/factorspec.h"
#include "engine/specs.h"
#include "framework/busy.h"
#include "framework/prompts.h"
#include "framework/textutil.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Pixel width of every factor column in both tables; setColumnCount gives it to each column it
// adds.
const int kColumnWidth = 32;
// Copy stops adding rows once the right table holds this many; the excess selected groups are
// warned about and skipped.
const int kMaxRecodedGroups = 62;

// A factor that a COL condition cannot name: the condition reader splits at
// white space and parentheses and refuses a dot.
bool isUnnameable(QChar factor)
{
    return factor == QLatin1Char('(') || factor == QLatin1Char(')') || factor == gDot
           || factor.isSpace();
}

// A typed value that the condition reader would not take back as one word.
bool isUnwritableValue(QChar value)
{
    // For example Backspace arrives as a non-printable character and Tab as white space, so both
    // are refused with a beep instead of becoming a value.
    return value.isSpace() || !value.isPrint();
}

// Both tables are read-only grids with no header across the top; rows keep their vertical labels,
// "#1", "#2" on the left and "1 [3]" style labels on the right.
void setupTable(QTableWidget* table)
{
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->horizontalHeader()->hide();
    table->horizontalHeader()->setMinimumSectionSize(1);
    table->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
}

// Only the columns added here get the fixed width, so widths already set stay as they are; for
// example going from 3 to 5 columns sets columns 3 and 4.
void setColumnCount(QTableWidget* table, int count)
{
    const int old = table->columnCount();
    table->setColumnCount(count);
    for (int c = old; c < count; ++c)
        table->setColumnWidth(c, kColumnWidth);
}

} // namespace

// ---------------------------------------------------------------------------

LeftAlignedItem::LeftAlignedItem(const QString& text)
    : QTableWidgetItem(text)
{
}

// Only the alignment role is overridden; text and every other role come from the base item.
QVariant LeftAlignedItem::data(int role) const
{
    if (role == Qt::TextAlignmentRole)
        return QVariant(int(Qt::AlignLeft | Qt::AlignTop));
    return QTableWidgetItem::data(role);
}

// While a row is typed searchEnabled is false, so a typed letter cannot move the current cell to
// an item starting with that letter.
void RecodedTable::keyboardSearch(const QString& search)
{
    if (searchEnabled)
        QTableWidget::keyboardSearch(search);
}

// ---------------------------------------------------------------------------

RecodeDlg::RecodeDlg(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("RecodeDlg"));
    setModal(modal);

    mOriginalsLabel = new QLabel(this);
    mOriginalsLabel->setObjectName(QStringLiteral("mOriginalsLabel"));
    mOriginals = new QTableWidget(this);
    mOriginals->setObjectName(QStringLiteral("mOriginals"));
    // Several groups can be selected at once, as Copy, AND and OR need.
    mOriginals->setSelectionMode(QAbstractItemView::ExtendedSelection);
    setupTable(mOriginals);
    mOriginalsLabel->setBuddy(mOriginals);

    // Every command starts disabled until a selection handler enables it; without auto-default,
    // Return goes to OK rather than to whichever command last had the focus.
    auto makeButton = [this](const char* objectName) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(objectName));
        button->setAutoDefault(false);
        button->setEnabled(false);
        return button;
    };
    mCopyButton = makeButton("mCopyButton");
    mExcludeButton = makeButton("mExcludeButton");
    mRecodeButton = makeButton("mRecodeButton");
    mAndButton = makeButton("mAndButton");
    mOrButton = makeButton("mOrButton");
    mRemoveButton = makeButton("mRemoveButton");

    mRecodedLabel = new QLabel(this);
    mRecodedLabel->setObjectName(QStringLiteral("mRecodedLabel"));
    mRecoded = new RecodedTable(this);
    mRecoded->setObjectName(QStringLiteral("mRecoded"));
    // Whole rows are selected, one at a time, which is what Remove takes.
    mRecoded->setSelectionMode(QAbstractItemView::SingleSelection);
    mRecoded->setSelectionBehavior(QAbstractItemView::SelectRows);
    setupTable(mRecoded);
    mRecodedLabel->setBuddy(mRecoded);

    mHints = new QLabel(this);
    mHints->setObjectName(QStringLiteral("mHints"));
    mHints->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    mHints->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Plain text keeps warnings that quote a typed character such as "<" from being read as
    // markup.
    mHints->setTextFormat(Qt::PlainText);
    mHints->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    mOKButton = new QPushButton(this);
    mOKButton->setObjectName(QStringLiteral("mOKButton"));
    mOKButton->setDefault(true);
    mCancelButton = new QPushButton(this);
    mCancelButton->setObjectName(QStringLiteral("mCancelButton"));
    mCancelButton->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->setSpacing(6);
    grid->addWidget(mOriginalsLabel, 0, 0);
    const QList<QPushButton*> commands = {mCopyButton, mExcludeButton, mRecodeButton,
                                          mAndButton, mOrButton, mRemoveButton};
    for (int i = 0; i < commands.size(); ++i)
        grid->addWidget(commands.at(i), i + 1, 1);
    // Below the buttons, a row that takes the height the tables gain.
    const int tableRows = commands.size() + 1;
    // With six commands tableRows is 7: the buttons fill grid rows 1 to 6, both tables span rows 1
    // to 7, and row 7 takes the extra height.
    grid->setRowStretch(tableRows, 1);
    grid->addWidget(mOriginals, 1, 0, tableRows, 1);
    grid->addWidget(mRecodedLabel, 0, 2);
    grid->addWidget(mRecoded, 1, 2, tableRows, 1);

    auto* okCancel = new QVBoxLayout;
    okCancel->setSpacing(6);
    okCancel->addWidget(mOKButton);
    okCancel->addWidget(mCancelButton);
    okCancel->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    bottom->addWidget(mHints);
    bottom->addLayout(okCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setSpacing(6);
    // The tables take the height that the dialog gains; the hint box keeps
    // what its text needs.
    layout->addLayout(grid, 1);
    layout->addLayout(bottom);

    languageChange();
    // Starts at 640 by 420 unless the layout needs more.
    resize(QSize(640, 420).expandedTo(minimumSizeHint()));

    // The tables are filled, and the first factor made current without any
    // signal, before the connections: otherwise the table would pick its own
    // current cell when it first takes the focus.
    init();
    connectSignals();

    // The first factor of group #1 is selected; the selection handler sets
    // the buttons.
    if (mOriginals->rowCount() > 0 && mOriginals->columnCount() > 0)
        mOriginals->selectionModel()->select(mOriginals->model()->index(0, 0),
                                             QItemSelectionModel::ClearAndSelect);
}

// A dialog destroyed while a row is typed still holds the keyboard grab and an unfinished group
// that is not yet in gCondGroups, so both are let go here.
RecodeDlg::~RecodeDlg()
{
    if (QWidget::keyboardGrabber() == mRecoded)
        mRecoded->releaseKeyboard();
    delete mNewGroup;
}

// Sets the idle state and fills the left table; mChosenFactors gets one entry per group, null
// until a cell of that row becomes current.
void RecodeDlg::init()
{
    mMode = buildIdle;
    mNewGroup = nullptr;
    mCurRule = nullptr;
    mChosenFactors = QVector<QChar>(gFactorSpecs.size());

    // Clicks on the hint box and keys sent to the right table reach eventFilter, which acts on
    // them only while a row is typed.
    mHints->installEventFilter(this);
    mRecoded->installEventFilter(this);

    const int groups = gFactorSpecs.size();
    int widest = 0;
    // Both tables get as many columns as the longest factor list; shorter rows leave cells without
    // items, which factorAt reads as a null character.
    for (const FactorSpec& spec : gFactorSpecs)
        widest = qMax(widest, int(spec.legalFactors.size()));

    mOriginals->setRowCount(groups);
    setColumnCount(mOriginals, widest);
    mRecoded->setRowCount(0);
    setColumnCount(mRecoded, widest);

    for (int k = 0; k < groups; ++k) {
        mOriginals->setVerticalHeaderItem(k, new QTableWidgetItem(QStringLiteral("#%1").arg(k + 1)));
        const QString& factors = gFactorSpecs.at(k).legalFactors;
        for (int c = 0; c < factors.size(); ++c)
            mOriginals->setItem(k, c, new LeftAlignedItem(QString(factors.at(c))));
    }

    if (groups > 0 && widest > 0)
        mOriginals->selectionModel()->setCurrentIndex(mOriginals->model()->index(0, 0),
                                                      QItemSelectionModel::NoUpdate);
}

void RecodeDlg::connectSignals()
{
    connect(mCopyButton, &QPushButton::clicked, this, &RecodeDlg::copyGroups);
    connect(mExcludeButton, &QPushButton::clicked, this, &RecodeDlg::excludeFactors);
    connect(mRecodeButton, &QPushButton::clicked, this, &RecodeDlg::recode1Group);
    connect(mAndButton, &QPushButton::clicked, this, &RecodeDlg::andTokens);
    connect(mOrButton, &QPushButton::clicked, this, &RecodeDlg::orTokens);
    connect(mRemoveButton, &QPushButton::clicked, this, &RecodeDlg::weedTargetList);
    // Selection changes drive the button states; current-cell changes record the factor picked in
    // each row, and the lambda drops the previous-cell arguments.
    connect(mOriginals, &QTableWidget::itemSelectionChanged, this, &RecodeDlg::originalsSelChanged);
    connect(mOriginals, &QTableWidget::currentCellChanged, this,
            [this](int row, int col) { originalsCurCellChanged(row, col); });
    connect(mRecoded, &QTableWidget::itemSelectionChanged, this, &RecodeDlg::recodedSelChanged);
    // A click on a row label of the right table selects that whole row.
    connect(mRecoded->verticalHeader(), &QHeaderView::sectionClicked, this,
            &RecodeDlg::selectRecodedRow);
    connect(mCancelButton, &QPushButton::clicked, this, &RecodeDlg::reject);
    connect(mOKButton, &QPushButton::clicked, this, &RecodeDlg::accept);
}

void RecodeDlg::languageChange()
{
    setWindowTitle(tr("Generate conditions for recoding..."));
    mOriginalsLabel->setText(tr("Groups in token file:"));
    mCopyButton->setText(tr(">> Copy >>"));
    mExcludeButton->setText(tr("Exclude"));
    mRecodeButton->setText(tr(">> Recode >>"));
    mAndButton->setText(tr(">> AND >>"));
    mOrButton->setText(tr(">> OR >>"));
    mRemoveButton->setText(tr("Remove <<"));
    mRecodedLabel->setText(tr("Groups after recoding:"));
    // The hint box starts empty; warnings and typing instructions fill it later.
    mHints->setText(QString());
    mOKButton->setText(tr("OK"));
    mCancelButton->setText(tr("Cancel"));
}

// ---------------------------------------------------------------------------
// Running

int RecodeDlg::exec()
{
    // The toolkit's modal run calls exec() again: that inner call is the run.
    if (mRunning)
        return QDialog::exec();

    // The dialog builds on an empty list while the list in force before is held aside; on OK that
    // older list is freed and the new one is written into the condition document, on Cancel the
    // dialog's list is released and the older one put back.
    CondGroup* earlier = gCondGroups;
    gCondGroups = nullptr;
    // Set across the outer run so that the nested exec call goes straight to QDialog::exec instead
    // of starting a second run.
    mRunning = true;
    const int result = prompts()->execDialog(this);
    mRunning = false;

    if (result == QDialog::Accepted) {
        delete earlier;
        DocWriter writer(cond);
        WriteConditions(writer);
    } else {
        ReleaseCondGroups();
        gCondGroups = earlier;
    }
    return result;
}

void RecodeDlg::accept()
{
    // OK, or Return reaching the default button, only beeps while a row is typed: the row must be
    // finished or cancelled first.
    if (mMode != buildIdle) {
        beep();
        return;
    }
    QDialog::accept();
}

void RecodeDlg::reject()
{
    // Cancel while a row is typed drops only that row and leaves the dialog open.
    if (mMode != buildIdle) {
        cancelRecoding();
        return;
    }
    QDialog::reject();
}

// ---------------------------------------------------------------------------
// Helpers

void RecodeDlg::warn(const QString& text)
{
    // The message replaces whatever hint was showing.
    mHints->setText(text);
    beep();
}

bool RecodeDlg::canAddGroup(int column)
{
    // A token column may appear in one group only; AND and OR groups have column 0, so they never
    // clash with a column group. Copying row #2 twice warns "Group #2 has already been added." the
    // second time.
    for (CondGroup* g = gCondGroups; g; g = g->next) {
        if (g->column == column) {
            warn(tr("Group #%1 has already been added.").arg(column));
            return false;
        }
    }
    return true;
}

// A command that would add or remove rows waits until the row being typed is
// finished: the typed row must stay the last one, and its group has no place
// in the list yet.
bool RecodeDlg::refuseWhileTyping()
{
    if (mMode == buildIdle)
        return false;
    beep();
    return true;
}

QChar RecodeDlg::factorAt(const QTableWidget* table, int row, int col) const
{
    const QTableWidgetItem* item = table->item(row, col);
    // A cell without an item gives a null character, which every caller treats as no factor.
    return item ? charAt(item->text(), 0) : QChar();
}

void RecodeDlg::setCell(QTableWidget* table, int row, int col, const QString& text)
{
    // The table takes ownership of the new item and deletes the one it replaces.
    table->setItem(row, col, new LeftAlignedItem(text));
}

bool RecodeDlg::rowHasSelection(int row) const
{
    const QItemSelectionModel* selection = mOriginals->selectionModel();
    for (int c = 0; c < mOriginals->columnCount(); ++c) {
        if (selection->isSelected(mOriginals->model()->index(row, c)))
            return true;
    }
    return false;
}

// For callers that only need the count.
int RecodeDlg::selectedGroupCount()
{
    bool factorSelected;
    return selectedGroupCount(factorSelected);
}

int RecodeDlg::selectedGroupCount(bool& factorSelected)
{
    factorSelected = false;
    int count = 0;
    for (int r = 0; r < mOriginals->rowCount(); ++r) {
        if (!rowHasSelection(r))
            continue;
        // Any selected cell counts, an empty one too: Exclude then passes
        // over the rows whose selected cell names no factor.
        factorSelected = true;
        // Counting stops at 2, as callers only tell none, one and several apart; five selected
        // rows also give 2.
        if (++count > 1)
            break;
    }
    return count;
}

// Per token column, the factor of the first selected cell of its row; null
// where the row has no selection.
QVector<QChar> RecodeDlg::selectedCombination() const
{
    QVector<QChar> combination(mOriginals->rowCount());
    const QItemSelectionModel* selection = mOriginals->selectionModel();
    for (int r = 0; r < mOriginals->rowCount(); ++r) {
        for (int c = 0; c < mOriginals->columnCount(); ++c) {
            if (selection->isSelected(mOriginals->model()->index(r, c))) {
                // Index r stands for token column r + 1; with cells "a" and "b" of the first row
                // both selected, "a", the leftmost, is taken, and a selected empty cell leaves a
                // null entry.
                combination[r] = factorAt(mOriginals, r, c);
                break;
            }
        }
    }
    return combination;
}

// ---------------------------------------------------------------------------
// Selection

void RecodeDlg::originalsCurCellChanged(int row, int col)
{
    // The current cell's factor is remembered per row; in AND and OR mode originalsSelChanged
    // rebuilds the selection from these.
    if (row < 0 || row >= mChosenFactors.size())
        return;
    mChosenFactors[row] = factorAt(mOriginals, row, col);

    if (mMode == buildAnd || mMode == buildOr) {
        // Focus goes back to the right table, which holds the typed row.
        mRecoded->setFocus();
        return;
    }
    // A click picks one factor per group: cells of the row picked one by one
    // before are let go, a rectangle dragged over the row stays.
    QItemSelection single;
    const QItemSelection selection = mOriginals->selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        // Single cells of this row picked earlier in another column are let go; a dragged range
        // spans several columns and stays. After clicking column 0 and then column 2 of a row,
        // only column 2 remains selected.
        if (range.top() == row && range.bottom() == row && range.left() == range.right()
            && range.left() != col)
            single.append(range);
    }
    if (!single.isEmpty())
        mOriginals->selectionModel()->select(single, QItemSelectionModel::Deselect);
}

void RecodeDlg::originalsSelChanged()
{
    if (mMode == buildAnd || mMode == buildOr) {
        // Exactly one factor shows in every row that has a chosen factor.
        const QSignalBlocker blocker(mOriginals);
        QItemSelectionModel* selection = mOriginals->selectionModel();
        selection->clearSelection();
        for (int r = 0; r < mChosenFactors.size(); ++r) {
            const QChar chosen = mChosenFactors.at(r);
            if (chosen.isNull())
                continue;
            for (int c = 0; c < mOriginals->columnCount(); ++c) {
                if (factorAt(mOriginals, r, c) == chosen) {
                    selection->select(mOriginals->model()->index(r, c),
                                      QItemSelectionModel::Select);
                    break;
                }
            }
        }
        return;
    }
    bool factorSelected = false;
    const int count = selectedGroupCount(factorSelected);
    // Copy needs a selected group, Recode exactly one, AND and OR at least two; Exclude needs a
    // selected cell and at least one group in the list.
    mCopyButton->setEnabled(count >= 1);
    mExcludeButton->setEnabled(factorSelected && gCondGroups);
    mRecodeButton->setEnabled(count == 1);
    mAndButton->setEnabled(count >= 2);
    mOrButton->setEnabled(count >= 2);
}

void RecodeDlg::recodedSelChanged()
{
    // While a row is typed the right table allows no selection, so Remove stays off.
    mRemoveButton->setEnabled(mRecoded->selectionModel()->hasSelection());
}

void RecodeDlg::selectRecodedRow(int row)
{
    mRecoded->selectRow(row);
    recodedSelChanged();
}

// Removing the current row would make the table select a neighbour, and a
// second click on Remove would then take that group too.
void RecodeDlg::forgetCurrentRow()
{
    mRecoded->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

// ---------------------------------------------------------------------------
// Copy, Exclude, Remove

void RecodeDlg::copyGroups()
{
    if (refuseWhileTyping())
        return;
    const int rows = mOriginals->rowCount();
    for (int a = 0; a < rows; ++a) {
        if (!rowHasSelection(a))
            continue;
        // The limit and the duplicate check skip only this group; the loop goes on with the other
        // selected rows.
        if (mRecoded->rowCount() >= kMaxRecodedGroups) {
            warn(tr("No more groups can be added.  The maximum number is %1.")
                     .arg(kMaxRecodedGroups));
            continue;
        }
        if (!canAddGroup(a + 1))
            continue;
        auto* group = new CondGroup;
        group->column = a + 1;
        AppendCondGroup(group);

        const int b = mRecoded->rowCount();
        mRecoded->insertRow(b);
        // The label gives the row's place and its token column: the third row, holding column 5,
        // reads "3 [5]".
        mRecoded->setVerticalHeaderItem(
            b, new QTableWidgetItem(QStringLiteral("%1 [%2]").arg(b + 1).arg(a + 1)));
        const QString factors = a < gFactorSpecs.size() ? gFactorSpecs.at(a).legalFactors : QString();
        // Every cell of the new row gets an item, empty past the column's factors.
        for (int c = 0; c < mRecoded->columnCount(); ++c)
            setCell(mRecoded, b, c, c < factors.size() ? QString(factors.at(c)) : QString());
        // The last group added ends up selected, ready for Remove.
        selectRecodedRow(b);
    }
}

void RecodeDlg::excludeFactors()
{
    // Exclusions go to the head of gCondGroups, the group shown in row 0.
    if (!gCondGroups) {
        warn(tr("To exclude factors you must first select a group as dependent variable."));
        return;
    }
    // Per row with a selection, the factor of its first selected cell. An
    // empty cell names no factor; a factor that a condition cannot name
    // refuses the whole command.
    const QVector<QChar> picked = selectedCombination();
    for (QChar f : picked) {
        if (!f.isNull() && isUnnameable(f)) {
            beep();
            return;
        }
    }

    QString excludedBefore;
    QString sentence;
    for (int i = 0; i < picked.size(); ++i) {
        const QChar f = picked.at(i);
        if (f.isNull())
            continue;
        const int c = i + 1;
        if (IsFactorExcluded(c, f)) {
            excludedBefore += tr("Factor \"%1\" of column %2 has already been excluded.\n")
                                  .arg(QString(f), QString::number(c));
        } else {
            // Picking "a" in column 1 and "x" in column 3 gives "Tokens containing "a" in column
            // 1, "x" in column 3 will be excluded when recoding."
            if (sentence.isEmpty())
                sentence = tr("Tokens containing \"%1\" in column %2")
                               .arg(QString(f), QString::number(c));
            else
                sentence += tr(", \"%1\" in column %2").arg(QString(f), QString::number(c));
            // Each exclusion is a rule with value gNil whose condition matches the factor in its
            // column; it is put in front of the head group's rules, so the newest exclusion comes
            // first.
            auto* rule = new RecodeRule;
            rule->value = gNil;
            rule->condition = new ColPredicate(c, f);
            rule->next = gCondGroups->rules;
            gCondGroups->rules = rule;
        }
        // Row 0 shows that its group excludes tokens, with one "/".
        if (mRecoded->rowCount() > 0) {
            for (int col = 0; col < mRecoded->columnCount(); ++col) {
                const QTableWidgetItem* item = mRecoded->item(0, col);
                const QString text = item ? item->text() : QString();
                // The slash goes into the first empty cell, or is rewritten where it already
                // stands, so row 0 shows one slash at most; a row with no empty cell gets none.
                if (text.isEmpty() || text == QString(gSlash)) {
                    setCell(mRecoded, 0, col, QString(gSlash));
                    break;
                }
            }
        }
    }
    if (!sentence.isEmpty())
        sentence += tr(" will be excluded when recoding.");
    warn(excludedBefore + sentence);
}

void RecodeDlg::weedTargetList()
{
    if (refuseWhileTyping())
        return;
    QVector<bool> flagged(mRecoded->rowCount(), false);
    CondGroup* previous = nullptr;
    CondGroup* g = gCondGroups;
    for (int k = 0; g; ++k) {
        CondGroup* after = g->next;
        // Groups and rows are walked in step; a selected row's group is unlinked, detached from
        // the groups after it, and deleted.
        if (k < flagged.size() && mRecoded->selectionModel()->rowIntersectsSelection(k)) {
            flagged[k] = true;
            if (previous)
                previous->next = after;
            else
                gCondGroups = after;
            g->next = nullptr;
            delete g;
        } else {
            previous = g;
        }
        g = after;
    }
    forgetCurrentRow();
    // Rows go from the bottom up so the indexes still to be removed stay valid; with rows 1 and 3
    // flagged, row 3 goes first.
    for (int k = flagged.size() - 1; k >= 0; --k) {
        if (flagged.at(k))
            mRecoded->removeRow(k);
    }
    recodedSelChanged();
}

// ---------------------------------------------------------------------------
// Typed rows: recoded groups and combined groups

void RecodeDlg::recode1Group()
{
    if (refuseWhileTyping())
        return;
    int r = 0;
    // Only the first selected row is taken; Recode is enabled for exactly one.
    while (r < mOriginals->rowCount() && !rowHasSelection(r))
        ++r;
    if (r == mOriginals->rowCount())
        return;
    if (!canAddGroup(r + 1))
        return;
    for (int c = 0; c < mOriginals->columnCount(); ++c) {
        if (isUnnameable(factorAt(mOriginals, r, c))) {
            beep();
            return;
        }
    }

    // One rule per factor, each starting with the factor itself as value; built from the last
    // column backward and prepended, so the rules end up in column order and the typed keys fill
    // them left to right.
    mNewGroup = new CondGroup;
    mNewGroup->column = r + 1;
    for (int c = mOriginals->columnCount() - 1; c >= 0; --c) {
        const QChar factor = factorAt(mOriginals, r, c);
        if (factor.isNull())
            continue;
        auto* rule = new RecodeRule;
        rule->value = QString(factor);
        rule->condition = new ColPredicate(r + 1, factor);
        rule->next = mNewGroup->rules;
        mNewGroup->rules = rule;
    }
    mMode = buildRecode;
    beginRecodedRow(tr("For each factor in the group, type the recoded\n"
                       "value (1 character) you desire."));
    // Factors fill the leading cells of a row, so the first empty one ends them.
    for (int c = 0; c < mOriginals->columnCount(); ++c) {
        const QChar factor = factorAt(mOriginals, r, c);
        if (factor.isNull())
            break;
        setCell(mRecoded, mEntryRow, c, QString(factor));
    }
}

void RecodeDlg::andTokens()
{
    makeNewGroup(true);
}

void RecodeDlg::orTokens()
{
    makeNewGroup(false);
}

void RecodeDlg::makeNewGroup(bool isAnd)
{
    if (refuseWhileTyping())
        return;
    if (selectedGroupCount() < 2) {
        beep();
        return;
    }
    // Column 0 marks a combined group; its rules stay empty until typeValue adds one per
    // combination.
    mNewGroup = new CondGroup;
    mNewGroup->column = 0;
    mMode = isAnd ? buildAnd : buildOr;
    beginRecodedRow(tr("\"%1\" -- Select one factor from each group.\n"
                       "Then type the recoded value (1 character) you desire.\n\n"
                       "Click in this box when you are done.")
                        .arg(isAnd ? QStringLiteral("AND") : QStringLiteral("OR")));
}

void RecodeDlg::beginRecodedRow(const QString& hint)
{
    // The first rule to fill; for AND and OR there is none yet.
    mCurRule = mNewGroup->rules;
    mHints->setText(hint);

    // With the grab every key goes to the right table, so eventFilter sees it whichever widget has
    // the focus.
    mRecoded->grabKeyboard();
    const int row = mRecoded->rowCount();
    // The typed row is appended last; cancelRecoding removes the last row, so no row may be added
    // or removed while it is typed.
    mRecoded->insertRow(row);
    mRecoded->searchEnabled = false;
    // No selection while typing keeps Remove disabled and the typed row free of highlights.
    mRecoded->setSelectionMode(QAbstractItemView::NoSelection);
    mRecoded->clearSelection();
    recodedSelChanged();
    mRecoded->setCurrentCell(row, 0);
    mRecoded->setFocus();

    mEntryRow = row;
    mEntryCol = 0;
}

bool RecodeDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Outside typing, events pass through untouched.
    if (!mNewGroup)
        return QDialog::eventFilter(watched, event);

    // A click in the hint box is acted on and still passed on to the label.
    if (watched == mHints && event->type() == QEvent::MouseButtonRelease) {
        hintsClicked();
        return false;
    }
    if (watched != mRecoded || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);

    auto* key = static_cast<QKeyEvent*>(event);
    // Escape drops the typed row instead of closing the dialog.
    if (key->key() == Qt::Key_Escape) {
        cancelRecoding();
        return true;
    }
    const QString text = key->text();
    // A character outside the Basic Multilingual Plane comes as two units:
    // refused like any key that cannot be a value.
    if (text.size() == 2 && surrogatePairAt(text, 0)) {
        warn(tr("The new value would be %1.").arg(nonFactorCharacter(text, 0)));
        return true;
    }
    // Keys without a single character of text, such as the arrows, reach the table as usual.
    if (text.size() != 1)
        return QDialog::eventFilter(watched, event);
    // Every key that could be a value is ours while a row is typed, also
    // the ones refused: none may reach the table or the default button.
    const QChar value = text.at(0);
    if (isUnwritableValue(value))
        beep();
    else
        typeValue(value);
    return true;
}

void RecodeDlg::typeValue(QChar value)
{
    // Each key fills the current rule and its cell and moves to the next rule; the key filling the
    // last rule finishes the row. A group with factors a, b, c finishes on the third key, and the
    // catch-all row of buildElsewhere on its only key.
    if (mMode == buildRecode || mMode == buildElsewhere) {
        setCell(mRecoded, mEntryRow, mEntryCol, QString(value));
        mCurRule->value = QString(value);
        mCurRule = mCurRule->next;
        if (mCurRule) {
            ++mEntryCol;
            mRecoded->setCurrentCell(mEntryRow, mEntryCol);
        } else {
            finishRecoding();
        }
        return;
    }

    // In AND and OR mode the key gives a value to the combination selected now: at least one
    // factor must be named, each one nameable, and the same combination is refused a second time.
    const QVector<QChar> combination = selectedCombination();
    mRecoded->setFocus();
    bool named = false;
    for (QChar f : combination) {
        if (f.isNull())
            continue;
        if (isUnnameable(f)) {
            beep();
            return;
        }
        named = true;
    }
    if (!named) {
        beep();
        return;
    }
    if (IsCombinationRecoded(combination, mNewGroup->rules)) {
        warn(tr("You have already recoded that combination!"));
        return;
    }
    setCell(mRecoded, mEntryRow, mEntryCol, QString(value));
    AppendCombinationRule(combination, mCurRule, mMode == buildAnd, value);
    // The first combination rule appended becomes the head of the group's rules.
    if (!mNewGroup->rules)
        mNewGroup->rules = mCurRule;
    // One empty cell is kept past the entry: at column 5 of a six-column table the table grows to
    // seven.
    if (mRecoded->columnCount() < mEntryCol + 2)
        setColumnCount(mRecoded, mEntryCol + 2);
    ++mEntryCol;
    mRecoded->setCurrentCell(mEntryRow, mEntryCol);
}

void RecodeDlg::hintsClicked()
{
    if (mMode != buildAnd && mMode != buildOr)
        return;
    // Clicking before any combination was typed drops the row.
    if (!mCurRule) {
        cancelRecoding();
        return;
    }
    mMode = buildElsewhere;
    mHints->setText(tr("Type one last factor as the new value for all\n"
                       "combinations other than those you have selected."));
    // A catch-all rule is chained after the last combination rule; its "?" value is replaced by
    // the next typed key, which then finishes the row.
    auto* rule = new RecodeRule;
    rule->value = QStringLiteral("?");
    rule->condition = new Predicate;
    mCurRule->next = rule;
    mCurRule = rule;
}

void RecodeDlg::finishRecoding()
{
    // The typed group is handed to gCondGroups; after a cancel there is none to hand over.
    if (mNewGroup) {
        AppendCondGroup(mNewGroup);
        mNewGroup = nullptr;
    }
    mCurRule = nullptr;
    mMode = buildIdle;
    mRecoded->releaseKeyboard();
    mRecoded->searchEnabled = true;
    mRecoded->setSelectionMode(QAbstractItemView::SingleSelection);
    // The finished row is selected, so that Remove can take it back.
    mRecoded->selectRow(mEntryRow);
    recodedSelChanged();
    mHints->setText(QString());
}

void RecodeDlg::cancelRecoding()
{
    // Deleting the unfinished group also drops the rules typed so far.
    delete mNewGroup;
    mNewGroup = nullptr;
    mCurRule = nullptr;
    finishRecoding();
    forgetCurrentRow();
    // The last row is the one beginRecodedRow appended.
    mRecoded->removeRow(mRecoded->rowCount() - 1);
    recodedSelChanged();
}

// ---------------------------------------------------------------------------

void OpenRecodeDialog()
{
    // The dialog needs valid factor specs and a new, empty condition document to receive the
    // result; it stops if the user keeps an open condition document.
    if (!ValidateFactorSpecs())
        return;
    if (gDoc[cond] && !closeDocument(cond))
        return;
    if (!newDocument(cond, QString()))
        return;
    // Open requests wait while the dialog runs: a condition or token file
    // opened meanwhile would receive the recoding or change its columns.
    EngineBusy busy;
    RecodeDlg dialog;
    dialog.exec();
}
