/*
 * Shows a picture document in a scroll area with File, Edit, Window and Help menus, and lets the
 * user save it as PNG, print it, copy it and look at the cells of the last run under the mouse.
 * The constructor makes the actions, then the menus, then their texts and connections, which use
 * what the first two steps made, and then the scroll view with its label. Mouse moves and releases
 * on the label that eventFilter receives are scaled to pixmap pixels; a move shows in the status
 * bar how many cells and occurrences lie there, and a release writes one line per cell to the
 * results document. The destructor deletes the document and clears the global picture slot when it
 * points at it.
 */
#include "windows/pictwin.h"

#include "app/pmapp.h"
#include "documents/docwriter.h"
#include "documents/pictdoc.h"
#include "engine/cells.h"
#include "framework/prompts.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QStatusBar>

#include <vector>

namespace {

// The cells of the last run whose dots lie within 3 pixels of a point.
std::vector<Cell*> CellsAt(const QPoint& at)
{
    std::vector<Cell*> hits;
    // The cells of the last run form a linked list through next.
    for (Cell* c = gLastRunCells; c; c = c->next) {
        // A cell whose dot is off the picture on either axis can never be hit.
        if (c->dotX == kOffPicture || c->dotY == kOffPicture)
            continue;
        // Widened to 64 bits so that squaring a distance far off the picture cannot overflow.
        const qint64 dx = qint64(at.x()) - c->dotX;
        const qint64 dy = qint64(at.y()) - c->dotY;
        // A squared distance below 9 means strictly nearer than 3 pixels: an offset of (2,2) gives
        // 8 and hits, (3,0) gives 9 and misses.
        if (dx * dx + dy * dy < 9)
            hits.push_back(c);
    }
    return hits;
}

int Tokens(const Cell* c)
{
    // The cell's occurrences, as its two counts added together.
    return c->counts[0] + c->counts[1];
}

} // namespace

PictWin::PictWin(QWidget* parent, Qt::WindowFlags flags)
    : VelkWin(parent, flags)
{
    setObjectName(QStringLiteral("PictWin"));
    // statusBar() creates the status bar now, so messages have somewhere to go from the start.
    statusBar();
    createActions();
    createMenus();
    languageChange();
    connectActions();
    init();
}

PictWin::~PictWin()
{
    // Deletes the document when the window goes.
    destroy();
}

void PictWin::createActions()
{
    auto make = [this](const char* name) {
        auto* a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    mCloseAction = make("mCloseAction");
    mSaveAsAction = make("mSaveAsAction");
    mPrintAction = make("mPrintAction");
    mQuitAction = make("mQuitAction");
    mCopyAction = make("mCopyAction");
    mPreferencesAction = make("mPreferencesAction");
    mHelpAction = make("mHelpAction");
    mAboutAction = make("mAboutAction");
}

void PictWin::createMenus()
{
    // menuBar() creates the window's menu bar on first call.
    mMenubar = menuBar();
    mMenubar->setObjectName(QStringLiteral("mMenubar"));

    mFileMenu = new QMenu(this);
    mFileMenu->addAction(mCloseAction);
    mFileMenu->addAction(mSaveAsAction);
    mFileMenu->addSeparator();
    mFileMenu->addAction(mPrintAction);
    mFileMenu->addSeparator();
    mFileMenu->addAction(mQuitAction);

    mEditMenu = new QMenu(this);
    mEditMenu->addAction(mCopyAction);

    mWindowMenu = new QMenu(this);

    mHelpMenu = new QMenu(this);
    mHelpMenu->addAction(mHelpAction);
    mHelpMenu->addSeparator();
    mHelpMenu->addAction(mAboutAction);

    // Menus appear on the bar left to right in this order.
    for (QMenu* m : {mFileMenu, mEditMenu, mWindowMenu, mHelpMenu})
        mMenubar->addMenu(m);
}

void PictWin::languageChange()
{
    setWindowTitle(tr("Untitled"));
    struct Texts { QAction* action; QString text; QString menuText; QString shortcut; };
    // Each row holds the action, its plain text for icon text and tooltip, its menu text with
    // mnemonic (empty means the plain text is used) and its shortcut (empty leaves none).
    const Texts table[] = {
        {mCloseAction, tr("Close"), QString(), tr("Ctrl+W")},
        {mSaveAsAction, tr("Save As..."), tr("Save &As PNG..."), tr("Ctrl+S")},
        {mPrintAction, tr("Print..."), QString(), tr("Ctrl+P")},
        {mQuitAction, tr("Exit"), tr("E&xit"), QString()},
        {mCopyAction, tr("Copy"), tr("C&opy"), tr("Ctrl+C")},
        {mPreferencesAction, tr("Preferences"), tr("Pre&ferences"), QString()},
        {mHelpAction, tr("Pellamor Help"), tr("Pellamor &Help..."), QString()},
        {mAboutAction, tr("About Pellamor..."), tr("&About Pellamor"), QString()},
    };
    // A menu shows the menu text where there is one, else the text.
    for (const Texts& t : table) {
        t.action->setText(t.menuText.isEmpty() ? t.text : t.menuText);
        t.action->setIconText(t.text);
        t.action->setToolTip(t.text);
        t.action->setShortcut(QKeySequence(t.shortcut));
    }
    mFileMenu->setTitle(tr("&File"));
    mEditMenu->setTitle(tr("&Edit"));
    mWindowMenu->setTitle(tr("&Window"));
    mHelpMenu->setTitle(tr("&Help"));
}

void PictWin::connectActions()
{
    // Without a PMApp application, Exit, Preferences, Help and About stay unconnected.
    if (PMApp* app = PMApp::instance()) {
        connect(mQuitAction, &QAction::triggered, app, &VelkApp::queryQuit);
        connect(mPreferencesAction, &QAction::triggered, app, &PMApp::preferences);
        connect(mHelpAction, &QAction::triggered, app, &PMApp::help);
        connect(mAboutAction, &QAction::triggered, app, &PMApp::about);
    }
    connect(mCloseAction, &QAction::triggered, this, &QWidget::close);
    connect(mSaveAsAction, &QAction::triggered, this, &PictWin::saveAs);
    connect(mPrintAction, &QAction::triggered, this, &PictWin::print);
    connect(mCopyAction, &QAction::triggered, this, &PictWin::copy);
    // The Window menu is filled just before it opens, so it lists the windows of that moment.
    connect(mWindowMenu, &QMenu::aboutToShow, this, &VelkWin::prepareWindowMenu);
}

void PictWin::init()
{
    mScrollView = new QScrollArea(this);
    mScrollView->setObjectName(QStringLiteral("mScrollView"));
    setCentralWidget(mScrollView);
    mPictureLabel = new QLabel;
    mPictureLabel->setObjectName(QStringLiteral("mPictureLabel"));
    // The label keeps the size the picture document gives it; the view scrolls.
    mScrollView->setWidgetResizable(false);
    mScrollView->setWidget(mPictureLabel);
    // The label sits at the top-left corner of the scrolled area.
    mPictureLabel->move(0, 0);
}

void PictWin::destroy()
{
    VelkDoc* doc = document;
    if (!doc)
        return;
    // The global slot is cleared only when it holds this document, so a document registered by
    // another window stays there.
    if (gDoc[pict] == doc)
        gDoc[pict] = nullptr;
    // The window lets go of the document before deleting it.
    document = nullptr;
    delete doc;
}

QMenu* PictWin::windowMenu()
{
    return mWindowMenu;
}

PictDoc* PictWin::pictDocument() const
{
    // The cast does no check; the document of a PictWin is used as a PictDoc.
    return static_cast<PictDoc*>(document);
}

bool PictWin::save()
{
    PictDoc* doc = pictDocument();
    if (!doc)
        return false;
    // A picture never saved goes through Save As, which names it and calls save() again, now
    // reaching savePng.
    if (doc->fileName().isEmpty())
        return saveAs();
    // The modified flag is cleared only when savePng reports a successful write.
    return finishSave(doc->savePng());
}

bool PictWin::saveAs()
{
    return saveUnderNewName();
}

int PictWin::pixmapScale() const
{
    // How many pixmap pixels stand for one label pixel, by integer division of widths and at least
    // 1: a 2400-wide pixmap on a 1200-wide label gives 2, a 1000-wide one gives 0, raised to 1.
    const int labelWidth = mPictureLabel->width();
    // A label of no width gives 1 instead of a division by zero.
    if (labelWidth <= 0)
        return 1;
    return qMax(1, mPictureLabel->pixmap().width() / labelWidth);
}

void PictWin::print()
{
    QPrinter* printer = PMApp::instance()->printer();
    // Full-page mode puts the painter's origin at the paper's corner, so the margin below is
    // measured from the edge.
    printer->setFullPage(true);
    // A cancelled print dialog prints nothing and leaves the status bar alone.
    if (!prompts()->printDialog(printer, nullptr))
        return;
    statusBar()->showMessage(tr("Printing..."));
    QPainter p;
    if (!p.begin(printer)) {
        statusBar()->showMessage(tr("Printing aborted"), 2000);
        return;
    }
    // A margin of 2 cm on every side.
    const int margin = int(printer->logicalDpiY() * 0.7874015748031495);
    // At 300 dpi the margin is 236 units, so the room is the page less 472 on each axis.
    const int roomWidth = printer->width() - 2 * margin;
    const int roomHeight = printer->height() - 2 * margin;
    const QSize label = mPictureLabel->size();
    // The largest factor, at most 1, at which the shown size fits the room.
    double s = 1;
    // A room of 2000 by 3000 and a label of 4000 by 2000 give s = 0.5, and the height then fits; a
    // label of 1000 by 5000 keeps s = 1 here but gets 0.6 below.
    if (roomWidth < label.width())
        s = double(roomWidth) / label.width();
    if (roomHeight < label.height() * s)
        s = double(roomHeight) / label.height();
    p.translate(margin, margin);
    // Dividing by pixmapScale turns the fit from label pixels into pixmap pixels: s = 0.5 with a
    // scale of 2 gives 0.25.
    const double k = s / pixmapScale();
    // At 1 or above the pixmap is drawn unscaled, never enlarged.
    if (k < 1)
        p.scale(k, k);
    p.drawPixmap(0, 0, mPictureLabel->pixmap());
    p.end();
    statusBar()->showMessage(tr("Printing completed"), 2000);
}

void PictWin::copy()
{
    // The clipboard gets the whole pixmap at its own size, not the label's.
    QGuiApplication::clipboard()->setImage(mPictureLabel->pixmap().toImage());
}

bool PictWin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mPictureLabel) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) {
            // The label point is multiplied by pixmapScale before the cells' dots are compared
            // with it.
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint() * pixmapScale();
            if (type == QEvent::MouseMove)
                showCellsUnder(at);
            else
                listCellsUnder(at);
        }
    }
    // Returning false lets the label and the rest of the chain still handle every event.
    return false;
}

void PictWin::showCellsUnder(const QPoint& at)
{
    const std::vector<Cell*> hits = CellsAt(at);
    if (hits.empty()) {
        // Nothing under the pointer clears any earlier count.
        statusBar()->clearMessage();
        return;
    }
    int tokens = 0;
    for (const Cell* c : hits)
        tokens += Tokens(c);
    const int cells = int(hits.size());
    // The plural is chosen only above 1, so 2 cells holding 5 give "2 cells totaling 5
    // occurrences.".
    statusBar()->showMessage(tr("%1 %2 totaling %3 %4.")
                                 .arg(QString::number(cells), cells > 1 ? tr("cells") : tr("cell"),
                                      QString::number(tokens),
                                      tokens > 1 ? tr("occurrences") : tr("occurrence")));
}

void PictWin::listCellsUnder(const QPoint& at)
{
    // Each cell under the point gets its own line in the results document, through a new writer
    // each time.
    for (const Cell* c : CellsAt(at)) {
        const int n = Tokens(c);
        // The first number is the first count's share of the occurrences to four places, so counts
        // of 3 and 1 give "[0.7500, …], Occur = 4".
        DocWriter(rslt).writeLine(QStringLiteral("[%1,%2], Occur = %3, Cell = %4")
                                      .arg(QString::number(double(c->counts[0]) / n, 'f', 4),
                                           QString::number(c->expected, 'f', 4),
                                           QString::number(n), c->code));
    }
}
