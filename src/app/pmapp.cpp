#include "app/pmapp.h"

#include "app/startup.h"
#include "dialogs/preferencesdlg.h"
#include "engine/cells.h"
#include "engine/chisquare.h"
#include "framework/busy.h"
#include "framework/openrequests.h"
#include "framework/prompts.h"
#include "windows/textwin.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QPrinter>
#include <QSettings>
#include <QSplashScreen>

QString gLastOpenDir;

namespace {
const char* const kHelpPageName = "pellamor-help.html";
}

void InitProgramState()
{
    InitAnalysisGlobals();
    InitChiTable();
}

void setApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Pellamor"));
    QCoreApplication::setApplicationName(QStringLiteral("Pellamor"));
}

PMApp::PMApp(int& argc, char** argv)
    : VelkApp(argc, argv)
{
}

PMApp::~PMApp()
{
    delete splash;
    delete sharedPrinter;
}

PMApp* PMApp::instance()
{
    return qobject_cast<PMApp*>(QCoreApplication::instance());
}

QString PMApp::appName()
{
    return QStringLiteral("Pellamor");
}

void PMApp::notImplemented(QAction* action)
{
    showNotImplemented(action);
}

QString runtimeImagePath(const QString& name)
{
    if (QFileInfo::exists(name))
        return name;
    const QString besideProgram = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    if (QFileInfo::exists(besideProgram))
        return besideProgram;
    return name;
}

void PMApp::makeSplash()
{
    const QPixmap picture(runtimeImagePath(QStringLiteral("SplashWin.png")));
    // Shown at start-up and as the About box, the picture stays above the windows.
    splash = new QSplashScreen(picture, Qt::WindowStaysOnTopHint);
    splash->setAttribute(Qt::WA_QuitOnClose, false);
}

QPrinter* PMApp::printer()
{
    if (!sharedPrinter)
        sharedPrinter = new QPrinter(QPrinter::ScreenResolution);
    return sharedPrinter;
}

DocKind documentKindForFile(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return none;
    const QString suffix = name.mid(dot + 1).toLower();
    if (suffix == QLatin1String("tok") || suffix == QLatin1String("tkn"))
        return tokn;
    if (suffix == QLatin1String("cnd"))
        return cond;
    if (suffix == QLatin1String("cel"))
        return sell;
    if (suffix == QLatin1String("res"))
        return rslt;
    return none;
}

void PMApp::openDocument(const QString& path)
{
    // Nothing handed over from outside opens while this document is made.
    OpenRequestHold opening;
    const DocKind kind = documentKindForFile(path);
    // Opening replaces documents that a running engine command may be reading.
    if (kind != none && !refuseWhileBusy() && !refuseNonDocumentFile(path)) {
        qCDebug(lcOpens, "opening %s", qUtf8Printable(QFileInfo(path).absoluteFilePath()));
        if (!gDoc[kind] || closeDocument(kind)) {
            if (VelkDoc* doc = loadDocument(path, kind)) {
                doc->window->raise();
                doc->window->activateWindow();
                doc->window->show();
            }
        }
    }
    gImportMode = importCurrent;
}

bool PMApp::newOfKind(DocKind kind)
{
    if (refuseWhileBusy())
        return false;
    if (gDoc[kind] && !closeDocument(kind))
        return false;
    return newDocument(kind, QString());
}

bool PMApp::newTokens()
{
    return newOfKind(tokn);
}

bool PMApp::newConditions()
{
    return newOfKind(cond);
}

bool PMApp::newCells()
{
    return newOfKind(sell);
}

void PMApp::openFile()
{
    if (refuseWhileBusy()) {
        gImportMode = importCurrent;
        return;
    }
    const QString name = prompts()->getOpenFileName(
        nullptr, gLastOpenDir,
        tr("Token Files (*.tok *.tkn);;Condition Files (*.cnd);;Cell Files (*.cel);;"
           "Result Files (*.res);;All Files (*)"));
    if (name.isEmpty()) {
        gImportMode = importCurrent;
        return;
    }
    gLastOpenDir = QFileInfo(name).absolutePath();
    QuitConnectionSuspender suspend;
    openDocument(name);
}

void PMApp::openOmbrelFile()
{
    gImportMode = importOmbrel;
    openFile();
}

void PMApp::openKettaFile()
{
    gImportMode = importKetta;
    openFile();
}

void PMApp::preferences()
{
    TextPreferences chosen;
    {
        // The dialog is gone before the windows change.
        PreferencesDlg dialog;
        if (dialog.exec() != QDialog::Accepted)
            return;
        chosen = dialog.chosen();
    }
    // Handed over as chosen, since the store may not have kept it. Every
    // window in the order it was made; the picture window ignores it.
    const QList<VelkWin*> all = windows;
    for (VelkWin* w : all)
        w->applyPreferences(chosen);
}

QString helpPagePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kHelpPageName));
}

void PMApp::help()
{
    // The page ships beside the program; the address is a setting so that a
    // site can point it at its own copy.
    QSettings settings;
    const QString address = settings.value(QStringLiteral("HelpUrl")).toString();
    const QUrl url = address.isEmpty() ? QUrl::fromLocalFile(helpPagePath()) : QUrl::fromUserInput(address);
    const QString shown = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
    // The launcher may fail only later: the box then still belongs to the
    // window that asked, so that it comes up above it.
    const QPointer<QWidget> asking = QApplication::activeWindow();
    const auto cannotOpen = [shown, asking] {
        informationBox(asking, tr("Pellamor"),
                       tr("The help page could not be opened. You can read it in a web browser:\n%1")
                           .arg(shown));
    };
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) {
        cannotOpen();
        return;
    }
    prompts()->openUrl(url, cannotOpen);
}

void PMApp::about()
{
    if (!splash)
        makeSplash();
    splash->show();
    splash->raise();
}
