#ifndef VELKWIN_H
#define VELKWIN_H

#include <QMainWindow>

class QMenu;
class VelkDoc;
struct TextPreferences;

// The document window base: registration in the window list, the Window menu,
// the unsaved-changes prompt and the save dialog with its replace prompt.
class VelkWin : public QMainWindow
{
    Q_OBJECT

public:
    VelkWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);
    ~VelkWin() override;

    virtual QMenu* windowMenu() = 0;
    virtual bool save() = 0;

    bool queryClose();
    bool maybeSave(const QString& action, const QString& verb);
    QString getSaveFileName(const QString& startWith, const QString& filter);
    // Takes the font size and wrapping that the user chose; a window without
    // text ignores them.
    virtual void applyPreferences(const TextPreferences& prefs);

    VelkDoc* document = nullptr;

public slots:
    void prepareWindowMenu();

protected:
    void closeEvent(QCloseEvent* event) override;
    // The common end of Save: once the document's own writer has written the
    // file, clear the modified flag and say so; a failed write changes nothing.
    bool finishSave(bool written);
    // The common Save As: propose the file name (or the last directory and the
    // caption), take the chosen name, then save through save().
    bool saveUnderNewName();
};

#endif
