/*
 * Builds the window that edits a text document: a fixed-pitch editor, a menu bar whose actions go
 * either to the application object or to this window's slots, and a status bar that can show the
 * caret's line and column. The constructor runs its steps in a set order: the actions exist before
 * the menus hold them, languageChange then gives them texts and shortcuts, connectActions wires
 * them, and init hooks up the editor. Each edit reaches fitWrapToLines through the document's
 * contentsChange, which switches the wrap mode when a long line appears, and textChanged marks the
 * document modified. text() and setText() are how the text moves between document and editor, and
 * print lays the text out again for the printer page by page. When the window is destroyed, its
 * document is deleted and removed from the gDoc table.
 */
#include "windows/textwin.h"

#include "app/pmapp.h"
#include "dialogs/preferencesdlg.h"
#include "documents/textdoc.h"
#include "framework/clock.h"
#include "framework/prompts.h"
#include "windows/textarea.h"

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Whether a line longer than kLongLineLength touches the positions from..to.
bool holdsLongLine(const QTextDocument* d, int from, int to)
{
    // Starts at the line that holds from and walks on while a line begins at or before to. A
    // change inside one line checks only that line, and a change across several lines checks each
    // of them; for example, from=10, to=10 in a single 6000-character line returns true.
    for (QTextBlock b = d->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        // A line of 5001 characters has length 5002 with its line end, and 5001 > 5000 counts it
        // as long; a line of exactly 5000 characters does not count.
        if (b.length() - 1 > kLongLineLength)  // the length counts the line end
            return true;
    }
    return false;
}

} // namespace

TextWin::TextWin(QWidget* parent, Qt::WindowFlags flags)
    : VelkWin(parent, flags)
{
    setObjectName(QStringLiteral("TextWin"));
    // Called only for its side effect: the first call creates the status bar, so the window has
    // one before any message or label is put there.
    statusBar();

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("qt_central_widget"));
    setCentralWidget(central);
    mLayout = new QVBoxLayout(central);
    mLayout->setObjectName(QStringLiteral("TextWinLayout"));
    mLayout->setContentsMargins(2, 2, 2, 2);
    mLayout->setSpacing(2);

    mTextArea = new TextArea(central);
    mTextArea->setObjectName(QStringLiteral("mTextArea"));
    // The style hint and the fixed-pitch flag let font matching pick another monospace face when
    // the named family is missing, so columns of tokens still line up.
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    mTextArea->setFont(font);
    mLayout->addWidget(mTextArea);

    // languageChange must come after createMenus because it sets titles on the menus made there,
    // and connectActions needs mWindowMenu and mCellsMenu to exist.
    createActions();
    createMenus();
    languageChange();
    connectActions();
    init();
}

TextWin::~TextWin()
{
    destroy();
}

void TextWin::createActions()
{
    // Each action is parented to the window, so the window owns and deletes it, and its object
    // name matches its field.
    auto make = [this](const char* name) {
        auto* a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    mNewAction = make("mNewAction");
    mNewTokensAction = make("mNewTokensAction");
    mNewConditionsAction = make("mNewConditionsAction");
    mNewCellsAction = make("mNewCellsAction");
    mOpenAction = make("mOpenAction");
    mImportAction = make("mImportAction");
    mImportOmbrelAction = make("mImportOmbrelAction");
    mImportKettaAction = make("mImportKettaAction");
    mCloseAction = make("mCloseAction");
    mSaveAction = make("mSaveAction");
    mSaveAsAction = make("mSaveAsAction");
    mPrintAction = make("mPrintAction");
    mQuitAction = make("mQuitAction");
    mUndoAction = make("mUndoAction");
    mRedoAction = make("mRedoAction");
    mCutAction = make("mCutAction");
    mCopyAction = make("mCopyAction");
    mPasteAction = make("mPasteAction");
    mSelectAllAction = make("mSelectAllAction");
    mPreferencesAction = make("mPreferencesAction");
    mGenerateFactorSpecsAction = make("mGenerateFactorSpecsAction");
    mShowFactorSpecsAction = make("mShowFactorSpecsAction");
    mShowFactorDialogAction = make("mShowFactorDialogAction");
    mSetFillCharacterAction = make("mSetFillCharacterAction");
    mCheckTokensAction = make("mCheckTokensAction");
    mNoRecodeAction = make("mNoRecodeAction");
    mRecodeSetupAction = make("mRecodeSetupAction");
    mRecodeToNewTokenFileAction = make("mRecodeToNewTokenFileAction");
    mFindAction = make("mFindAction");
    mCrossRefFindAction = make("mCrossRefFindAction");
    mFindNextAction = make("mFindNextAction");
    mLoadCellsToMemoryAction = make("mLoadCellsToMemoryAction");
    mShowCellsInMemoryAction = make("mShowCellsInMemoryAction");
    mShowApplicationValuesAction = make("mShowApplicationValuesAction");
    mCrossTabulationAction = make("mCrossTabulationAction");
    mVariableRuleAnalysisAction = make("mVariableRuleAnalysisAction");
    mBinomialUpAndDownAction = make("mBinomialUpAndDownAction");
    mBinomialOneLevelAction = make("mBinomialOneLevelAction");
    mMultinomialAction = make("mMultinomialAction");
    mOptionsAction = make("mOptionsAction");
    mCentreFactorsAction = make("mCentreFactorsAction");
    mShowModelFitAction = make("mShowModelFitAction");
    mHelpAction = make("mHelpAction");
    mAboutAction = make("mAboutAction");

    // These two are disabled and are not connected in connectActions, so choosing them does
    // nothing. The two checkable ones report their new state through toggled.
    mVariableRuleAnalysisAction->setEnabled(false);
    mOptionsAction->setEnabled(false);
    mCentreFactorsAction->setCheckable(true);
    mShowModelFitAction->setCheckable(true);
}

void TextWin::createMenus()
{
    // The first call to menuBar() creates the bar. Every menu is parented to the window, and menu
    // titles stay empty until languageChange sets them.
    mMenubar = menuBar();
    mMenubar->setObjectName(QStringLiteral("mMenubar"));

    mFileMenu = new QMenu(this);
    mNewMenu = new QMenu(this);
    mNewMenu->addAction(mNewTokensAction);
    mNewMenu->addAction(mNewConditionsAction);
    mNewMenu->addAction(mNewCellsAction);
    // New and Import are actions that carry a submenu, so each one shows in File as a cascading
    // entry.
    mNewAction->setMenu(mNewMenu);
    mFileMenu->addAction(mNewAction);
    mFileMenu->addAction(mOpenAction);
    mImportMenu = new QMenu(this);
    mImportMenu->addAction(mImportOmbrelAction);
    mImportMenu->addAction(mImportKettaAction);
    mImportAction->setMenu(mImportMenu);
    mFileMenu->addAction(mImportAction);
    mFileMenu->addSeparator();
    mFileMenu->addAction(mCloseAction);
    mFileMenu->addAction(mSaveAction);
    mFileMenu->addAction(mSaveAsAction);
    mFileMenu->addSeparator();
    mFileMenu->addAction(mPrintAction);
    mFileMenu->addSeparator();
    mFileMenu->addAction(mQuitAction);

    mEditMenu = new QMenu(this);
    mEditMenu->addAction(mUndoAction);
    mEditMenu->addAction(mRedoAction);
    mEditMenu->addSeparator();
    mEditMenu->addAction(mCutAction);
    mEditMenu->addAction(mCopyAction);
    mEditMenu->addAction(mPasteAction);
    mEditMenu->addAction(mSelectAllAction);
    mEditMenu->addSeparator();
    mEditMenu->addAction(mPreferencesAction);

    mTokensMenu = new QMenu(this);
    mTokensMenu->addAction(mGenerateFactorSpecsAction);
    mTokensMenu->addAction(mShowFactorSpecsAction);
    mTokensMenu->addAction(mShowFactorDialogAction);
    mTokensMenu->addSeparator();
    mTokensMenu->addAction(mSetFillCharacterAction);
    mTokensMenu->addAction(mCheckTokensAction);
    mTokensMenu->addSeparator();
    mTokensMenu->addAction(mNoRecodeAction);
    mTokensMenu->addAction(mRecodeSetupAction);
    mTokensMenu->addAction(mRecodeToNewTokenFileAction);
    mTokensMenu->addSeparator();
    mTokensMenu->addAction(mFindAction);
    mTokensMenu->addAction(mCrossRefFindAction);
    mTokensMenu->addAction(mFindNextAction);

    mCellsMenu = new QMenu(this);
    mCellsMenu->addAction(mLoadCellsToMemoryAction);
    mCellsMenu->addAction(mShowCellsInMemoryAction);
    mCellsMenu->addAction(mShowApplicationValuesAction);
    mCellsMenu->addAction(mCrossTabulationAction);
    mCellsMenu->addSeparator();
    mCellsMenu->addAction(mVariableRuleAnalysisAction);
    mCellsMenu->addAction(mBinomialUpAndDownAction);
    mCellsMenu->addAction(mBinomialOneLevelAction);
    mCellsMenu->addAction(mMultinomialAction);
    mCellsMenu->addSeparator();
    mCellsMenu->addAction(mOptionsAction);
    mCellsMenu->addAction(mCentreFactorsAction);
    mCellsMenu->addAction(mShowModelFitAction);

    // The Window menu starts empty here; it is filled each time it is about to open, through the
    // aboutToShow connection in connectActions.
    mWindowMenu = new QMenu(this);
    mHelpMenu = new QMenu(this);
    mHelpMenu->addAction(mHelpAction);
    mHelpMenu->addSeparator();
    mHelpMenu->addAction(mAboutAction);

    for (QMenu* m : {mFileMenu, mEditMenu, mTokensMenu, mCellsMenu, mWindowMenu, mHelpMenu})
        mMenubar->addMenu(m);
}

void TextWin::languageChange()
{
    setWindowTitle(tr("Untitled"));
    struct Texts { QAction* action; QString text; QString menuText; QString shortcut; };
    const Texts table[] = {
        {mNewAction, tr("New"), tr("&New"), QString()},
        {mNewTokensAction, tr("New Tokens"), tr("New &Tokens"), tr("Ctrl+N")},
        {mNewConditionsAction, tr("New Conditions"), tr("New &Conditions"), QString()},
        {mNewCellsAction, tr("New Cells"), tr("New C&ells"), QString()},
        {mOpenAction, tr("Open..."), tr("Open..."), tr("Ctrl+O")},
        {mImportAction, tr("Import"), tr("&Import"), QString()},
        {mImportOmbrelAction, tr("Pellamor Ombrel..."), tr("Pellamor &Ombrel..."), QString()},
        {mImportKettaAction, tr("Pellamor Ketta..."), tr("Pellamor &Ketta..."), QString()},
        {mCloseAction, tr("Close"), QString(), tr("Ctrl+W")},
        {mSaveAction, tr("Save"), QString(), tr("Ctrl+S")},
        {mSaveAsAction, tr("Save As..."), tr("Save &As..."), tr("Ctrl+Shift+S")},
        {mPrintAction, tr("Print..."), QString(), tr("Ctrl+P")},
        {mQuitAction, tr("Exit"), tr("E&xit"), QString()},
        {mUndoAction, tr("Undo"), tr("&Undo"), tr("Ctrl+Z")},
        {mRedoAction, tr("Redo"), tr("&Redo"), tr("Ctrl+Shift+Z")},
        {mCutAction, tr("Cut"), tr("&Cut"), tr("Ctrl+X")},
        {mCopyAction, tr("Copy"), tr("C&opy"), tr("Ctrl+C")},
        {mPasteAction, tr("Paste"), tr("&Paste"), tr("Ctrl+V")},
        {mSelectAllAction, tr("Select All"), tr("Select &All"), tr("Ctrl+A")},
        {mPreferencesAction, tr("Preferences"), tr("Pre&ferences"), QString()},
        {mGenerateFactorSpecsAction, tr("Generate Factor Specifications..."), QString(), QString()},
        {mShowFactorSpecsAction, tr("Show Factor Specifications"), QString(), QString()},
        {mShowFactorDialogAction, tr("Factor Specification Dialog..."), QString(), QString()},
        {mSetFillCharacterAction, tr("Set Fill Character..."), QString(), QString()},
        {mCheckTokensAction, tr("Check Tokens"), QString(), tr("Ctrl+K")},
        {mNoRecodeAction, tr("No Recode"), QString(), QString()},
        {mRecodeSetupAction, tr("Recode Setup..."), QString(), QString()},
        {mRecodeToNewTokenFileAction, tr("Recode to New Token File..."), QString(), QString()},
        {mFindAction, tr("Find and Replace..."), QString(), tr("Ctrl+F")},
        {mCrossRefFindAction, tr("Cross-referenced Find..."), tr("Cross-referenced Find"), tr("Ctrl+Alt+F")},
        {mFindNextAction, tr("Find Next"), QString(), tr("Ctrl+G")},
        {mLoadCellsToMemoryAction, tr("Load Cells to Memory..."), QString(), tr("Ctrl+L")},
        {mShowCellsInMemoryAction, tr("Show Cells in Memory"), QString(), QString()},
        {mShowApplicationValuesAction, tr("Show Application Values..."), QString(), QString()},
        {mCrossTabulationAction, tr("Cross Tabulation..."), tr("Cross Tabulation..."), tr("Ctrl+T")},
        {mVariableRuleAnalysisAction, tr("Variable Rule Analysis:"), tr("Variable Rule Analysis:"), QString()},
        {mBinomialUpAndDownAction, tr("Binomial, Up and Down"), tr("Binomial, Up and Down"), tr("Ctrl+U")},
        {mBinomialOneLevelAction, tr("Binomial, One Level"), tr("Binomial, One Level"), tr("Ctrl+1")},
        {mMultinomialAction, tr("Multinomial, One Level"), tr("Multinomial, One Level"), tr("Ctrl+2")},
        {mOptionsAction, tr("Options:"), tr("Options:"), QString()},
        {mCentreFactorsAction, tr("Centre Factors"), QString(), QString()},
        {mShowModelFitAction, tr("Show Model Fit"), QString(), QString()},
        {mHelpAction, tr("Pellamor Help"), tr("Pellamor &Help..."), QString()},
        {mAboutAction, tr("About Pellamor..."), tr("&About Pellamor"), QString()},
    };
    // A menu shows the menu text where there is one, else the text; the plain
    // text stays available as the action's tool tip and for reports.
    for (const Texts& t : table) {
        // Close has no menu text, so its entry shows "Close". New Tokens shows "New &Tokens" with
        // T as its mnemonic, while its icon text and tool tip stay "New Tokens".
        t.action->setText(t.menuText.isEmpty() ? t.text : t.menuText);
        t.action->setIconText(t.text);
        t.action->setToolTip(t.text);
        // An empty shortcut string gives an empty key sequence, so an action without a shortcut
        // loses any key it had before. Because the keys also go through tr(), a translation can
        // change them.
        t.action->setShortcut(QKeySequence(t.shortcut));
    }
    // Each mnemonic opens its menu with Alt, e.g. Alt+F for File.
    mNewMenu->setTitle(tr("&New"));
    mImportMenu->setTitle(tr("&Import"));
    mFileMenu->setTitle(tr("&File"));
    mEditMenu->setTitle(tr("&Edit"));
    mTokensMenu->setTitle(tr("&Tokens"));
    mCellsMenu->setTitle(tr("&Cells"));
    mWindowMenu->setTitle(tr("&Window"));
    mHelpMenu->setTitle(tr("&Help"));
}

void TextWin::connectActions()
{
    // Application-wide actions go to the application object. With no such object they stay
    // unconnected and do nothing, while the window's own actions below are still wired.
    PMApp* app = PMApp::instance();
    if (app) {
        connect(mNewTokensAction, &QAction::triggered, app, &PMApp::newTokens);
        connect(mNewConditionsAction, &QAction::triggered, app, &PMApp::newConditions);
        connect(mNewCellsAction, &QAction::triggered, app, &PMApp::newCells);
        connect(mOpenAction, &QAction::triggered, app, &PMApp::openFile);
        connect(mImportOmbrelAction, &QAction::triggered, app, &PMApp::openOmbrelFile);
        connect(mImportKettaAction, &QAction::triggered, app, &PMApp::openKettaFile);
        connect(mQuitAction, &QAction::triggered, app, &VelkApp::queryQuit);
        connect(mPreferencesAction, &QAction::triggered, app, &PMApp::preferences);
        connect(mHelpAction, &QAction::triggered, app, &PMApp::help);
        connect(mAboutAction, &QAction::triggered, app, &PMApp::about);
    }
    // Close goes through QWidget::close, so the window receives the usual close event instead of
    // being deleted outright.
    connect(mCloseAction, &QAction::triggered, this, &QWidget::close);
    connect(mSaveAction, &QAction::triggered, this, &TextWin::save);
    connect(mSaveAsAction, &QAction::triggered, this, &TextWin::saveAs);
    connect(mPrintAction, &QAction::triggered, this, &TextWin::print);
    connect(mUndoAction, &QAction::triggered, this, &TextWin::undo);
    connect(mRedoAction, &QAction::triggered, this, &TextWin::redo);
    connect(mCutAction, &QAction::triggered, this, &TextWin::cut);
    connect(mCopyAction, &QAction::triggered, this, &TextWin::copy);
    connect(mPasteAction, &QAction::triggered, this, &TextWin::paste);
    connect(mSelectAllAction, &QAction::triggered, this, &TextWin::selectAll);

    connect(mGenerateFactorSpecsAction, &QAction::triggered, this, &TextWin::generateFactorSpecs);
    connect(mShowFactorSpecsAction, &QAction::triggered, this, &TextWin::showFactorSpecs);
    connect(mShowFactorDialogAction, &QAction::triggered, this, &TextWin::showFactorDialog);
    connect(mSetFillCharacterAction, &QAction::triggered, this, &TextWin::setFillCharacter);
    connect(mCheckTokensAction, &QAction::triggered, this, &TextWin::checkTokens);
    connect(mNoRecodeAction, &QAction::triggered, this, &TextWin::noRecode);
    connect(mRecodeSetupAction, &QAction::triggered, this, &TextWin::recodeSetup);
    connect(mRecodeToNewTokenFileAction, &QAction::triggered, this, &TextWin::recodeToNewTokenFile);
    connect(mFindAction, &QAction::triggered, this, &TextWin::find);
    connect(mCrossRefFindAction, &QAction::triggered, this, &TextWin::crossRefFind);
    connect(mFindNextAction, &QAction::triggered, this, &TextWin::findNext);
    connect(mLoadCellsToMemoryAction, &QAction::triggered, this, &TextWin::loadCellsToMemory);
    connect(mShowCellsInMemoryAction, &QAction::triggered, this, &TextWin::showCellsInMemory);
    connect(mShowApplicationValuesAction, &QAction::triggered, this, &TextWin::showApplicationValues);
    connect(mCrossTabulationAction, &QAction::triggered, this, &TextWin::crossTabulation);
    connect(mBinomialUpAndDownAction, &QAction::triggered, this, &TextWin::binomialUpAndDown);
    connect(mBinomialOneLevelAction, &QAction::triggered, this, &TextWin::binomialOneLevel);
    connect(mMultinomialAction, &QAction::triggered, this, &TextWin::multinomial);
    // Checkable actions use toggled, which passes the new checked state and also fires when code
    // calls setChecked, unlike triggered.
    connect(mCentreFactorsAction, &QAction::toggled, this, &TextWin::centreFactorsChanged);
    connect(mShowModelFitAction, &QAction::toggled, this, &TextWin::showModelFitChanged);

    // Every text change marks the document modified, including setText and appendText.
    connect(mTextArea, &QPlainTextEdit::textChanged, this, &TextWin::setModified);
    // Both menus are prepared each time they are about to open, so their entries reflect the state
    // at that moment.
    connect(mWindowMenu, &QMenu::aboutToShow, this, &VelkWin::prepareWindowMenu);
    connect(mCellsMenu, &QMenu::aboutToShow, this, &TextWin::prepareCellsMenu);
}

void TextWin::init()
{
    // updateCursorPos does nothing until addCursorPosLabel creates the label.
    mCursorPosLabel = nullptr;
    // Routes the editor's key presses through eventFilter before the editor sees them.
    mTextArea->installEventFilter(this);
    // Told before the editor lays out the changed lines, so that a long line
    // is never laid out with word wrapping, however it came in: opened,
    // typed, pasted, replaced or written by a command.
    connect(mTextArea->document(), &QTextDocument::contentsChange, this,
            [this](int from, int, int added) { fitWrapToLines(from, from + added); });
    // Keeps the text black while the window is inactive instead of the style's dimmed colour.
    QPalette pal = mTextArea->palette();
    pal.setColor(QPalette::Inactive, QPalette::Text, Qt::black);
    mTextArea->setPalette(pal);
}

void TextWin::destroy()
{
    // The pointer is cleared before the delete, so the window never holds a deleted document;
    // without a document nothing happens.
    VelkDoc* doc = document;
    if (!doc)
        return;
    // Clears the first gDoc slot, kinds tokn through rslt, that holds this document, so the table
    // keeps no pointer to it after the delete. A document found in no slot is just deleted.
    for (int kind = tokn; kind <= rslt; ++kind) {
        if (gDoc[kind] == doc) {
            gDoc[kind] = nullptr;
            break;
        }
    }
    document = nullptr;
    delete doc;
}

QMenu* TextWin::windowMenu()
{
    return mWindowMenu;
}

TextDoc* TextWin::textDocument() const
{
    // Unchecked cast: the window's document is taken to be a TextDoc, and null stays null.
    return static_cast<TextDoc*>(document);
}

QString TextWin::text() const
{
    // The raw text keeps every character as typed: the editor's plain-text
    // export would turn a no-break space into a blank and change the user's
    // file on save. Paragraph ends are the only separators it holds.
    QString result = mTextArea->document()->toRawText();
    // Blocks "a" and "b" come out as "a", U+2029, "b", and the replacement turns that into "a\nb".
    result.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return result;
}

void TextWin::setText(const QString& t)
{
    // Replaces the whole text and clears the undo history. The contentsChange this raises spans
    // the whole text, so fitWrapToLines can bring word wrapping back.
    mTextArea->setPlainText(t);
}

void TextWin::appendText(const QString& t)
{
    // Turning undo off around the insertion keeps it out of the undo history; turning undo off
    // also empties that history, so after an append Undo has nothing to reverse.
    mTextArea->setUndoRedoEnabled(false);
    QTextCursor c(mTextArea->document());
    // A separate cursor on the document inserts at the end whatever the user has selected. Setting
    // it afterwards moves the caret to the end and scrolls there.
    c.movePosition(QTextCursor::End);
    c.insertText(t);
    mTextArea->setTextCursor(c);
    mTextArea->ensureCursorVisible();
    mTextArea->setUndoRedoEnabled(true);
}

void TextWin::setReadOnly(bool readOnly)
{
    mTextArea->setReadOnly(readOnly);
    // Only the actions that change the text are disabled; Copy and Select All stay usable in
    // read-only mode.
    for (QAction* a : {mUndoAction, mRedoAction, mCutAction, mPasteAction})
        a->setEnabled(!readOnly);
}

void TextWin::addCursorPosLabel()
{
    mCursorPosLabel = new QLabel(this);
    QFont f = mCursorPosLabel->font();
    f.setPointSize(10);
    mCursorPosLabel->setFont(f);
    // The label sits at the right of the status bar and stays there while other messages are
    // shown.
    statusBar()->addPermanentWidget(mCursorPosLabel, 0);
    // Connected to both signals because a text change can move the line and column without a
    // cursor signal. The call after the connections fills the label at once.
    connect(mTextArea, &QPlainTextEdit::cursorPositionChanged, this, &TextWin::updateCursorPos);
    connect(mTextArea, &QPlainTextEdit::textChanged, this, &TextWin::updateCursorPos);
    updateCursorPos();
}

void TextWin::updateCursorPos()
{
    if (!mCursorPosLabel)
        return;
    const QTextCursor c = mTextArea->textCursor();
    const int pos = c.hasSelection() ? c.selectionStart() : c.position();
    const QTextBlock block = mTextArea->document()->findBlock(pos);
    mCursorPosLabel->setText(tr("Line %1 Column %2")
                                 .arg(QString::number(block.blockNumber() + 1),
                                      QString::number(pos - block.position())));
}

bool TextWin::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+C, V, X and Z in the editor go to the window's slots and are consumed, so neither the
    // editor nor an action shortcut acts a second time. Other modifiers are not checked, so
    // Ctrl+Shift+V also pastes. Every other event goes on to the base filter.
    if (watched == mTextArea && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & Qt::ControlModifier) {
            switch (key->key()) {
            case Qt::Key_C: copy(); return true;
            case Qt::Key_V: paste(); return true;
            case Qt::Key_X: cut(); return true;
            case Qt::Key_Z:
                if (key->modifiers() & Qt::ShiftModifier)
                    redo();
                else
                    undo();
                return true;
            default: break;
            }
        }
    }
    return VelkWin::eventFilter(watched, event);
}

bool TextWin::save()
{
    // Without a document nothing is saved and the result is false. An unnamed document goes to
    // Save As; otherwise writeFile's result is passed to finishSave.
    TextDoc* doc = textDocument();
    if (!doc)
        return false;
    if (doc->fileName().isEmpty())
        return saveAs();
    return finishSave(doc->writeFile());
}

bool TextWin::saveAs()
{
    return saveUnderNewName();
}

void TextWin::print()
{
    QPrinter* printer = PMApp::instance()->printer();
    // With full-page mode, coordinates start at the paper's corner, so the margins set below are
    // the only margins.
    printer->setFullPage(true);
    if (!prompts()->printDialog(printer, nullptr))
        return;
    statusBar()->showMessage(tr("Printing..."));
    // The same margin goes on all four sides and follows the printer's vertical resolution: at 600
    // dpi it is int(472.4) = 472 device pixels.
    const int margin = int(printer->logicalDpiY() * 0.7874015748031495);
    const int pageWidth = printer->width();
    const int pageHeight = printer->height();
    const QRect body(margin, margin, pageWidth - 2 * margin, pageHeight - 2 * margin);

    QFont font = mTextArea->font();
    // Two points smaller than the editor's font and never below 1: a 12-point font prints at 10.
    font.setPointSize(qMax(1, font.pointSize() - 2));
    QTextDocument layout;
    layout.setDefaultFont(font);
    // Converting with pre-formatted white space keeps spaces and line breaks as they are in the
    // editor and escapes markup characters. Using the printer as the paint device measures fonts
    // at the printer's resolution, and the page size makes lines wrap at the body's width.
    layout.setHtml(Qt::convertFromPlainText(text(), Qt::WhiteSpacePre));
    layout.setDocumentMargin(0);
    layout.documentLayout()->setPaintDevice(printer);
    layout.setPageSize(QSizeF(body.width(), body.height()));
    const qreal textHeight = layout.size().height();

    const QString date = shortDateTimeText(currentDateTime());
    // Both are 0 when the user chose no range. Then every page passes page >= first, and the last
    // > 0 test never ends the loop.
    const int first = printer->fromPage();
    const int last = printer->toPage();
    // A range that starts after the text's last page prints nothing; once
    // painting begins the printer would put out a blank sheet.
    const int textPages = qMax(1, int(std::ceil(textHeight / qMax(1, body.height()))));
    if (first > textPages) {
        statusBar()->showMessage(tr("Printing completed"), 2000);
        return;
    }
    QPainter p;
    if (!p.begin(printer)) {
        statusBar()->showMessage(tr("Printing aborted"), 2000);
        return;
    }
    // view's top minus body.top() is the offset into the laid-out text for the current page: 0 on
    // page 1, body.height() on page 2.
    QRect view = body;
    for (int page = 1;; ++page) {
        const bool printing = page >= first;
        if (printing) {
            p.save();
            // Shifting up by the offset and drawing only the rectangle at that offset puts that
            // slice of text inside the body. Pages before the range are not drawn, but view still
            // advances, so slices stay matched to page numbers.
            p.translate(body.left(), body.top() - (view.top() - body.top()));
            layout.drawContents(&p, QRectF(0, view.top() - body.top(), body.width(), body.height()));
            p.restore();
        }
        view.translate(0, body.height());
        if (printing) {
            // The rule sits 5 pixels under the body, with the date at the left below it and the
            // page number right-aligned, both inside the bottom margin.
            const int ruleY = body.bottom() + 5;
            p.drawLine(body.left(), ruleY, body.right(), ruleY);
            const QFontMetrics fm(p.font());
            const int baseline = ruleY + fm.ascent();
            p.drawText(body.left(), baseline, date);
            const QString number = QString::number(page);
            p.drawText(body.right() - fm.horizontalAdvance(number), baseline, number);
        }
        // The text is laid out from the body's top, so the end test counts from there.
        if (view.top() - body.top() >= textHeight || (last > 0 && page >= last))
            break;
        // A new sheet starts only after a printed page, so skipped pages use no paper. The end
        // test above breaks before this call, so no blank sheet follows the last page.
        if (printing)
            printer->newPage();
        if (printer->printerState() == QPrinter::Aborted)
            break;
    }
    p.end();
    statusBar()->showMessage(tr("Printing completed"), 2000);
}

void TextWin::undo()
{
    mTextArea->undo();
}

void TextWin::redo()
{
    mTextArea->redo();
}

void TextWin::cut()
{
    mTextArea->cut();
}

void TextWin::copy()
{
    mTextArea->copy();
}

void TextWin::paste()
{
    mTextArea->paste();
}

void TextWin::selectAll()
{
    mTextArea->selectAll();
}

void TextWin::setModified()
{
    // A window without a document has nothing to mark.
    if (document)
        document->setModified(true);
}

void TextWin::applyPreferences()
{
    // Reads the stored text preferences and applies them through the overload below.
    applyPreferences(readTextPreferences());
}

void TextWin::applyPreferences(const TextPreferences& prefs)
{
    QFont font = mTextArea->font();
    font.setPointSize(prefs.fontSize);
    mTextArea->setFont(font);
    // Rechecks every line before the wrap mode is set: the range 0..characterCount() spans the
    // whole text, so word wrapping can come back if no line is long.
    fitWrapToLines(0, mTextArea->document()->characterCount());
    mTextArea->setLineWrapMode(prefs.wrapText ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Tab stops every 8 spaces in the current font; if a space is 7.2 pixels wide, tabs fall every
    // 57.6 pixels.
    mTextArea->setTabStopDistance(QFontMetricsF(font).horizontalAdvance(QString(8, QLatin1Char(' '))));
    mTextArea->viewport()->update();
}

// A long line makes the whole text wrap anywhere: the toolkit wraps a text
// one way for all its lines. Only a look at every line brings word wrapping
// back, when the whole text is replaced or the preferences are applied.
void TextWin::fitWrapToLines(int from, int to)
{
    // A change that leaves out part of the text cannot bring word wrapping back, because a long
    // line may lie outside from..to. The whole-text test needs to reach characterCount() - 1,
    // because that count includes the final paragraph end: for the text "ab", characterCount() is
    // 3 and to must be at least 2.
    const QTextDocument* d = mTextArea->document();
    if (holdsLongLine(d, from, to))
        mTextArea->setWordWrapMode(QTextOption::WrapAnywhere);
    else if (from == 0 && to >= d->characterCount() - 1)
        mTextArea->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}
