#ifndef RECODEDLG_H
#define RECODEDLG_H

#include <QChar>
#include <QDialog>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QVector>

class CondGroup;
class QLabel;
class QPushButton;
class RecodeRule;

// A cell of the recoding dialog's tables: one character, or nothing, always
// drawn at the top left, digits included.
class LeftAlignedItem : public QTableWidgetItem
{
public:
    explicit LeftAlignedItem(const QString& text = QString());

    QVariant data(int role) const override;
};

// The table of the new recoding. While a row is typed, letters are values,
// so the table's search by typed letters can be switched off.
class RecodedTable : public QTableWidget
{
    Q_OBJECT

public:
    using QTableWidget::QTableWidget;

    void keyboardSearch(const QString& search) override;

    bool searchEnabled = true;
};

// What the keys typed into the recoding dialog currently fill.
enum BuildMode { buildIdle, buildRecode, buildAnd, buildOr, buildElsewhere };

// Builds a new recoding (gCondGroups) from the groups of the token file:
// groups copied unchanged, factors excluded, groups recoded by typing new
// values, and groups combined by AND or OR. Accepting writes the recoding as
// condition text into the condition document.
class RecodeDlg : public QDialog
{
    Q_OBJECT

public:
    explicit RecodeDlg(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                       Qt::WindowFlags flags = {});
    ~RecodeDlg() override;

    virtual int selectedGroupCount();
    virtual int selectedGroupCount(bool& factorSelected);

    bool eventFilter(QObject* watched, QEvent* event) override;

    QLabel* mOriginalsLabel;
    QTableWidget* mOriginals;
    QPushButton* mCopyButton;
    QPushButton* mExcludeButton;
    QPushButton* mRecodeButton;
    QPushButton* mAndButton;
    QPushButton* mOrButton;
    QPushButton* mRemoveButton;
    QLabel* mRecodedLabel;
    RecodedTable* mRecoded;
    QLabel* mHints;
    QPushButton* mOKButton;
    QPushButton* mCancelButton;

    BuildMode mMode = buildIdle;
    CondGroup* mNewGroup = nullptr;
    RecodeRule* mCurRule = nullptr;
    int mEntryRow = 0;
    int mEntryCol = 0;
    QVector<QChar> mChosenFactors;

public slots:
    // Runs the dialog with the current recoding set aside: kept when the
    // dialog is accepted (and written to the condition document), put back
    // when it is not.
    int exec() override;
    void accept() override;
    void reject() override;

    void copyGroups();
    void excludeFactors();
    void weedTargetList();
    void recode1Group();
    void andTokens();
    void orTokens();
    void makeNewGroup(bool isAnd);
    void originalsSelChanged();
    void originalsCurCellChanged(int row, int col);
    void recodedSelChanged();
    void selectRecodedRow(int row);

protected slots:
    virtual void languageChange();

private:
    void init();
    void connectSignals();
    void warn(const QString& text);
    bool canAddGroup(int column);
    bool refuseWhileTyping();
    bool rowHasSelection(int row) const;
    QChar factorAt(const QTableWidget* table, int row, int col) const;
    void forgetCurrentRow();
    void setCell(QTableWidget* table, int row, int col, const QString& text);
    QVector<QChar> selectedCombination() const;
    void typeValue(QChar value);
    void beginRecodedRow(const QString& hint);
    void finishRecoding();
    void cancelRecoding();
    void hintsClicked();

    // True inside the modal run itself, which exec() wraps.
    bool mRunning = false;
};

// The body of Recode Setup: checks the factor specifications, replaces the
// condition document by a new, empty one and runs the recoding dialog.
void OpenRecodeDialog();

#endif
