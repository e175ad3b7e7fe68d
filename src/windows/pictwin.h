#ifndef PICTWIN_H
#define PICTWIN_H

#include "framework/velkwin.h"

class PictDoc;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollArea;

// The window of the picture document: the picture in a scroll view, the
// File, Edit, Window and Help menus and a status bar. Over the scattergram it
// reports the cells under the mouse.
class PictWin : public VelkWin
{
    Q_OBJECT

public:
    explicit PictWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);
    ~PictWin() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    QMenu* windowMenu() override;

    PictDoc* pictDocument() const;

    QAction* mCloseAction;
    QAction* mSaveAsAction;
    QAction* mPrintAction;
    QAction* mQuitAction;
    QAction* mCopyAction;
    QAction* mPreferencesAction;
    QAction* mHelpAction;
    QAction* mAboutAction;
    QMenuBar* mMenubar;
    QMenu* mFileMenu;
    QMenu* mEditMenu;
    QMenu* mWindowMenu;
    QMenu* mHelpMenu;
    QScrollArea* mScrollView = nullptr;
    QLabel* mPictureLabel = nullptr;

public slots:
    bool save() override;
    bool saveAs();
    void print();
    void copy();

protected slots:
    virtual void languageChange();

private:
    void createActions();
    void createMenus();
    void connectActions();
    void init();
    void destroy();
    // How many picture pixels one label pixel stands for (at least 1).
    int pixmapScale() const;
    void showCellsUnder(const QPoint& at);
    void listCellsUnder(const QPoint& at);
};

#endif
