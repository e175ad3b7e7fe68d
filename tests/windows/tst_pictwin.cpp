/*
 * Tests the picture window: the cell readout under the pointer, the replacement of one picture by
 * another, placement, saving, closing, copying, printing and the menus. Pictures are made in two
 * ways. drawScattergram links cells into gLastRunCells and calls DrawScattergram.
 * drawCrossTabulationLike makes a picture whose pixmap is four times its shown width and height.
 * mouse sends events straight to the picture label, and status reads the window's status bar. init
 * clears the scripted prompts, and cleanup requires every queued answer to have been used and
 * closes all documents.
 */
#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "app/pmapp.h"
#include "documents/pictdoc.h"
#include "documents/textdoc.h"
#include "engine/cells.h"
#include "engine/scattergram.h"
#include "framework/busy.h"
#include "windows/pictwin.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>

namespace {

// Holds a cell code, the two counts passed to makeCell in this order, and the value stored in the
// cell's expected field.
struct DotCell
{
    QString code;
    int apps;
    int others;
    double expected;
};

// A scattergram of cells as a one-level run leaves them.
void drawScattergram(const QList<DotCell>& rows)
{
    Cell* last = nullptr;
    for (const DotCell& row : rows) {
        Cell* c = makeCell(row.code, {row.apps, row.others});
        c->expected = row.expected;
        (last ? last->next : gLastRunCells) = c;
        last = c;
    }
    DrawScattergram(gLastRunCells);
}

PictWin* pictureWindow()
{
    return pictDoc() ? pictDoc()->pictWin() : nullptr;
}

void mouse(QEvent::Type type, const QPoint& at)
{
    QLabel* label = pictureWindow()->mPictureLabel;
    // A move carries no button. A press or release names the left button with an empty button
    // state, which for a release means the button has just come up.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(label->mapToGlobal(at)), button,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButtons(), Qt::NoModifier);
    // Delivered directly to the label, without going through the window system.
    QCoreApplication::sendEvent(label, &event);
}

QString status()
{
    return pictureWindow()->statusBar()->currentMessage();
}

// A picture shown at a quarter of its pixmap's size, as the cross-tabulation is.
void drawCrossTabulationLike()
{
    // The picture is shown at 100 by 50, while its pixmap is 400 by 200.
    PictDoc::newPicture(QStringLiteral("Cross Tabulation"), 100, 50, false);
    QPixmap pixmap(400, 200);
    // A solid fill lets the save and copy tests check any pixel against blue.
    pixmap.fill(Qt::blue);
    pictDoc()->setPixmap(pixmap);
}

} // namespace

class TestPictWin : public QObject
{
    Q_OBJECT

private slots:
    void init() { scriptedPrompts().clear(); }
    void cleanup()
    {
        QVERIFY(scriptedPrompts().allAnswered());
        closeAllDocuments();
    }

    void readout_data();
    void readout();
    void releaseListsTheCells();
    void noReadoutWithoutTracking();
    void newPictureReplacesTheOldOne();
    void placement();
    void saveWritesTheFullPixmap();
    void saveAsAlwaysAsks();
    void saveFailureKeepsTheDocumentModified();
    void saveInLockedFolderWritesInPlace();
    void cancelledSaveAs();
    void closingAsksToSave();
    void copyPutsTheFullPictureOnTheClipboard();
    void print();
    void menus();
};

void TestPictWin::readout_data()
{
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QString>("text");
    // c0 and c1 share the dot at (150, 229); c2 sits alone at (25, 354).
    QTest::newRow("shared dot") << QPoint(0, 0) << "2 cells totaling 8 occurrences.";
    // A pointer 2 pixels right and 2 down still hits the dot, but 3 pixels right misses it and
    // leaves an empty message.
    QTest::newRow("2 right, 2 down") << QPoint(2, 2) << "2 cells totaling 8 occurrences.";
    QTest::newRow("3 right") << QPoint(3, 0) << "";
    // The offset moves the pointer onto c2's dot, which has 0+1 = 1 occurrence.
    QTest::newRow("single cell, one token") << QPoint(25 - 150, 354 - 229) << "1 cell totaling 1 occurrence.";
}

void TestPictWin::readout()
{
    QFETCH(QPoint, offset);
    QFETCH(QString, text);
    drawScattergram({{"c0", 1, 1, 0.5}, {"c1", 3, 3, 0.5}, {"c2", 0, 1, 0.0}});
    // A message is set first, so an empty expected text proves the move cleared it rather than
    // left it alone.
    pictureWindow()->statusBar()->showMessage(QStringLiteral("old"));
    mouse(QEvent::MouseMove, QPoint(150, 229) + offset);
    QCOMPARE(status(), text);
    // The readout writes only to the status bar and creates no results document.
    QVERIFY(!gDoc[rslt]);
}

void TestPictWin::releaseListsTheCells()
{
    // The cell named "empty" has no tokens, so the release lists only c0 with 1+1 = 2 and c1 with
    // 3+3 = 6.
    drawScattergram({{"c0", 1, 1, 0.5}, {"empty", 0, 0, 0.5}, {"c1", 3, 3, 0.5}, {"c2", 0, 1, 0.0}});
    mouse(QEvent::MouseButtonRelease, QPoint(151, 230));
    QCOMPARE(resultsText(), QStringLiteral("[0.5000,0.5000], Occur = 2, Cell = c0\n"
                                           "[0.5000,0.5000], Occur = 6, Cell = c1\n"));
    // A cell without tokens is never found, wherever its position lies.
    mouse(QEvent::MouseButtonRelease, QPoint(0, 0));
    mouse(QEvent::MouseMove, QPoint(0, 0));
    QCOMPARE(status(), QString());
}

void TestPictWin::noReadoutWithoutTracking()
{
    drawScattergram({{"c0", 1, 1, 0.5}});
    // The scattergram is replaced by a cross-tabulation-like picture, whose label does not track
    // the mouse, so neither a move nor a release produces a readout.
    drawCrossTabulationLike();
    QLabel* label = pictureWindow()->mPictureLabel;
    QVERIFY(!label->hasMouseTracking());
    mouse(QEvent::MouseMove, QPoint(37, 57));
    mouse(QEvent::MouseButtonRelease, QPoint(37, 57));
    QCOMPARE(status(), QString());
    QVERIFY(!gDoc[rslt]);
}

void TestPictWin::newPictureReplacesTheOldOne()
{
    drawScattergram({{"c0", 1, 1, 0.5}});
    QPointer<PictWin> first = pictureWindow();
    QVERIFY(pictDoc()->isModified());
    // Frees the first run's cells, because drawScattergram overwrites gLastRunCells without
    // freeing what it held.
    DeleteCells(gLastRunCells);
    gLastRunCells = nullptr;
    {
        // As inside an analysis, where closing windows by request is refused.
        EngineBusy busy;
        drawScattergram({{"d0", 5, 5, 0.5}});
    }
    PictDoc* second = pictDoc();
    // A new window object is made for the second picture; the first one is only queued for
    // deferred deletion.
    QVERIFY(second->pictWin() != first);
    // Processing deferred deletes destroys the first window, and its QPointer becomes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    // Destroying the old window leaves the new picture document in place.
    QCOMPARE(pictDoc(), second);
    QCOMPARE(second->pictWin()->windowTitle(), QStringLiteral("Scattergram"));
    int pictures = 0;
    // Exactly one picture window remains registered with the application.
    for (VelkWin* w : PMApp::instance()->windows)
        pictures += qobject_cast<PictWin*>(w) != nullptr;
    QCOMPARE(pictures, 1);
    // The readout works on the new cells.
    mouse(QEvent::MouseMove, QPoint(150, 229));
    // d0 has the same count ratio and expected value as c0, so its dot is at the same point, with
    // 5+5 = 10 occurrences.
    QCOMPARE(status(), QStringLiteral("1 cell totaling 10 occurrences."));
}

void TestPictWin::placement()
{
    PictDoc::newPicture(QStringLiteral("Cross Tabulation"), 5000, 200, false);
    const QRect r = defaultGeometry(pict);
    PictWin* win = pictureWindow();
    QCOMPARE(win->pos(), r.topLeft());
    // The width comes from the default geometry, not from the 5000-pixel picture.
    QCOMPARE(win->width(), r.right() - r.left() + 2);
    QVERIFY(win->height() > 200 + win->statusBar()->height() / 2);
    // The picture keeps its full size inside the scroll view.
    QCOMPARE(win->mPictureLabel->size(), QSize(5000, 200));
}

void TestPictWin::saveWritesTheFullPixmap()
{
    drawCrossTabulationLike();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table.picture"));
    ScriptedPrompts& sp = scriptedPrompts();
    sp.answerFile(path);
    // The suggested path is built from the last folder and the picture title: "/somewhere" becomes
    // "/somewhere/Cross Tabulation".
    gLastOpenDir = QStringLiteral("/somewhere");
    QVERIFY(pictureWindow()->save());
    QCOMPARE(sp.last().initial, QStringLiteral("/somewhere/Cross Tabulation"));
    // Read as PNG even though the file is named ".picture".
    const QImage saved(path, "PNG");
    // The saved file has the full pixmap size of 400 by 200, not the shown 100 by 50.
    QCOMPARE(saved.size(), QSize(400, 200));
    QCOMPARE(saved.pixelColor(399, 199), QColor(Qt::blue));
    QVERIFY(!pictDoc()->isModified());
    QCOMPARE(status(), QStringLiteral("Saved %1").arg(path));
    // After a save, the last folder becomes the file's folder and the window takes the file name
    // as its title.
    QCOMPARE(gLastOpenDir, QFileInfo(path).absolutePath());
    QCOMPARE(pictureWindow()->windowTitle(), QStringLiteral("table.picture"));
}

void TestPictWin::saveAsAlwaysAsks()
{
    drawCrossTabulationLike();
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("one.png"));
    const QString second = dir.filePath(QStringLiteral("two.png"));
    ScriptedPrompts& sp = scriptedPrompts();
    sp.answerFile(first);
    pictureWindow()->mSaveAsAction->trigger();
    // In the picture window, Save As carries the Ctrl+S shortcut.
    QCOMPARE(pictureWindow()->mSaveAsAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    sp.answerFile(second);
    pictureWindow()->mSaveAsAction->trigger();
    QCOMPARE(sp.last().kind, QStringLiteral("save"));
    // The second dialog starts at the first file saved.
    QCOMPARE(sp.last().initial, first);
    QVERIFY(QFileInfo::exists(second));
}

void TestPictWin::saveFailureKeepsTheDocumentModified()
{
    drawCrossTabulationLike();
    QTemporaryDir dir;
    ScriptedPrompts& sp = scriptedPrompts();
    // The parent folders do not exist, so the write fails; the OK for the error box is queued
    // after the path, in the order the prompts appear.
    sp.answerFile(dir.filePath(QStringLiteral("missing/folder/picture.png")));
    sp.answerButton(PromptButton::ok());
    QVERIFY(!pictureWindow()->saveAs());
    const PromptRecord box = sp.last();
    QCOMPARE(box.icon, Prompts::Critical);
    QCOMPARE(box.caption, QStringLiteral("Save failed"));
    QVERIFY(box.text.startsWith(QStringLiteral("Could not save image file: ")));
    QVERIFY(pictDoc()->isModified());
    // A failed save puts no "Saved" message in the status bar.
    QCOMPARE(status(), QString());
}

void TestPictWin::saveInLockedFolderWritesInPlace()
{
    RUN_UNPRIVILEGED();
    drawCrossTabulationLike();
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/table.png");
    QVERIFY(writeBytes(path, "old"));
    // The folder is left readable and searchable only, so no new file can be created in it, yet
    // the existing file can still be written.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    // Restores write permission when the test ends so the temporary directory can be removed.
    auto unlock = qScopeGuard([&] {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    ScriptedPrompts& sp = scriptedPrompts();
    sp.answerFile(path);
    sp.answerButton(PromptButton::yes());  // replace the old picture
    QVERIFY(pictureWindow()->saveAs());
    QCOMPARE(QImage(path, "PNG").size(), QSize(400, 200));
    QVERIFY(!pictDoc()->isModified());
}

void TestPictWin::cancelledSaveAs()
{
    drawCrossTabulationLike();
    gLastOpenDir = QStringLiteral("/before");
    ScriptedPrompts& sp = scriptedPrompts();
    // An empty path stands for a cancelled dialog: the last folder, the file name and the modified
    // state must all stay as they were.
    sp.answerFile(QString());
    QVERIFY(!pictureWindow()->saveAs());
    QCOMPARE(gLastOpenDir, QStringLiteral("/before"));
    QVERIFY(pictDoc()->fileName().isEmpty());
    QVERIFY(pictDoc()->isModified());
}

void TestPictWin::closingAsksToSave()
{
    drawScattergram({{"c0", 1, 1, 0.5}});
    ScriptedPrompts& sp = scriptedPrompts();
    // Matched against the box's buttons after ampersands are removed from both sides.
    sp.answerButton(QStringLiteral("&Cancel Close"));
    QVERIFY(!pictureWindow()->close());
    QVERIFY(sp.last().text.contains(QStringLiteral("\"Scattergram\" contains unsaved changes")));
    sp.answerButton(QStringLiteral("&Don't Save"));
    QVERIFY(pictureWindow()->close());
    // Deferred deletions are processed before checking that the picture document is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!gDoc[pict]);
}

void TestPictWin::copyPutsTheFullPictureOnTheClipboard()
{
    drawCrossTabulationLike();
    pictureWindow()->mCopyAction->trigger();
    // The clipboard holds the full 400 by 200 pixmap, not the shown size.
    const QImage copied = QGuiApplication::clipboard()->image();
    QCOMPARE(copied.size(), QSize(400, 200));
    QCOMPARE(copied.pixelColor(0, 0), QColor(Qt::blue));
}

void TestPictWin::print()
{
    drawCrossTabulationLike();
    ScriptedPrompts& sp = scriptedPrompts();
    // A refused print dialog prints nothing and leaves the status bar empty.
    sp.answerPrint(false);
    pictureWindow()->print();
    QCOMPARE(status(), QString());

    QTemporaryDir dir;
    QPrinter* printer = PMApp::instance()->printer();
    // The application's shared printer is pointed at a PDF file, so an accepted print produces
    // output without a real printer.
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(dir.filePath(QStringLiteral("picture.pdf")));
    sp.answerPrint(true);
    pictureWindow()->print();
    QCOMPARE(status(), QStringLiteral("Printing completed"));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("picture.pdf"))).size() > 0);
    // Clears the output file because the printer is shared with the rest of the process.
    printer->setOutputFileName(QString());
}

void TestPictWin::menus()
{
    drawCrossTabulationLike();
    PictWin* win = pictureWindow();
    QStringList titles;
    for (QAction* a : win->mMenubar->actions())
        titles << a->text();
    // The picture window has no Tokens or Cells menu.
    QCOMPARE(titles, QStringList({"&File", "&Edit", "&Window", "&Help"}));
    QStringList file;
    for (QAction* a : win->mFileMenu->actions())
        file << (a->isSeparator() ? QStringLiteral("----") : a->text());
    QCOMPARE(file, QStringList({"Close", "Save &As PNG...", "----", "Print...", "----", "E&xit"}));
    QCOMPARE(win->mCopyAction->text(), QStringLiteral("C&opy"));
    QCOMPARE(win->mCopyAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
    QCOMPARE(win->mCloseAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+W")));
}

PELLAMOR_TEST_MAIN(TestPictWin)
#include "tst_pictwin.moc"
