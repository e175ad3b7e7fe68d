#ifndef TEXTWIN_H
#define TEXTWIN_H

#include "framework/velkwin.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QVBoxLayout;
class TextDoc;

// A text holding a line longer than this wraps wherever the window's edge
// falls. Wrapping at word boundaries costs the toolkit more than linear time
// in the length of a run without blanks: a line of a million characters would
// hold the window for minutes. Up to this length, where token and condition
// lines are, it costs nothing noticeable, and lines break between words.
constexpr int kLongLineLength = 5000;

// The window of every text document: an editor, the File, Edit, Tokens,
// Cells, Window and Help menus and a status bar.
class TextWin : public VelkWin
{
    Q_OBJECT

public:
    explicit TextWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);
    ~TextWin() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    QMenu* windowMenu() override;
    void applyPreferences(const TextPreferences& prefs) override;

    TextDoc* textDocument() const;

    QString text() const;
    void setText(const QString& text);
    void appendText(const QString& text);
    void setReadOnly(bool readOnly);
    void addCursorPosLabel();

    QPlainTextEdit* mTextArea;
    QMenuBar* mMenubar;
    QMenu* mFileMenu;
    QMenu* mNewMenu;
    QMenu* mImportMenu;
    QMenu* mEditMenu;
    QMenu* mTokensMenu;
    QMenu* mCellsMenu;
    QMenu* mWindowMenu;
    QMenu* mHelpMenu;

    QAction* mNewAction;
    QAction* mNewTokensAction;
    QAction* mNewConditionsAction;
    QAction* mNewCellsAction;
    QAction* mOpenAction;
    QAction* mImportAction;
    QAction* mImportOmbrelAction;
    QAction* mImportKettaAction;
    QAction* mCloseAction;
    QAction* mSaveAction;
    QAction* mSaveAsAction;
    QAction* mPrintAction;
    QAction* mQuitAction;
    QAction* mUndoAction;
    QAction* mRedoAction;
    QAction* mCutAction;
    QAction* mCopyAction;
    QAction* mPasteAction;
    QAction* mSelectAllAction;
    QAction* mPreferencesAction;
    QAction* mGenerateFactorSpecsAction;
    QAction* mShowFactorSpecsAction;
    QAction* mShowFactorDialogAction;
    QAction* mSetFillCharacterAction;
    QAction* mCheckTokensAction;
    QAction* mNoRecodeAction;
    QAction* mRecodeSetupAction;
    QAction* mRecodeToNewTokenFileAction;
    QAction* mFindAction;
    QAction* mCrossRefFindAction;
    QAction* mFindNextAction;
    QAction* mLoadCellsToMemoryAction;
    QAction* mShowCellsInMemoryAction;
    QAction* mShowApplicationValuesAction;
    QAction* mCrossTabulationAction;
    QAction* mVariableRuleAnalysisAction;
    QAction* mBinomialUpAndDownAction;
    QAction* mBinomialOneLevelAction;
    QAction* mMultinomialAction;
    QAction* mOptionsAction;
    QAction* mCentreFactorsAction;
    QAction* mShowModelFitAction;
    QAction* mHelpAction;
    QAction* mAboutAction;

    QLabel* mCursorPosLabel = nullptr;
    QVBoxLayout* mLayout;

public slots:
    bool save() override;
    bool saveAs();
    void print();
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void selectAll();
    void setModified();
    void updateCursorPos();
    // The preferences in force: the stored ones, or a choice of this run
    // that the store could not keep.
    void applyPreferences();

    // Tokens menu.
    void generateFactorSpecs();
    void showFactorSpecs();
    void showFactorDialog();
    void setFillCharacter();
    void checkTokens();
    void noRecode();
    void recodeSetup();
    void recodeToNewTokenFile();
    void find();
    void crossRefFind();
    void findNext();

    // Cells menu.
    void loadCellsToMemory();
    void showCellsInMemory();
    void showApplicationValues();
    void crossTabulation();
    void binomialUpAndDown();
    void binomialOneLevel();
    void multinomial();
    void centreFactorsChanged(bool on);
    void showModelFitChanged(bool on);
    void prepareCellsMenu();

protected slots:
    void languageChange();

private:
    // Makes the editor wrap anywhere when a line touching positions from..to
    // is longer than kLongLineLength; back to word wrapping only when from..to
    // spans the whole text and holds no such line.
    void fitWrapToLines(int from, int to);
    void createActions();
    void createMenus();
    void connectActions();
    void init();
    void destroy();
    void runBinomial(bool stepping);
};

#endif
