#ifndef PMAPP_H
#define PMAPP_H

#include "documents/textdoc.h"
#include "framework/velkapp.h"


class QPrinter;
class QSplashScreen;

extern QString gLastOpenDir;

// The program's application object: opens files by kind, makes new
// documents, and carries the application-wide commands of every window.
class PMApp : public VelkApp
{
    Q_OBJECT

public:
    PMApp(int& argc, char** argv);
    ~PMApp() override;

    QString appName() override;
    void openDocument(const QString& fileName) override;
    void notImplemented(QAction* action) override;

    QPrinter* printer();

    // Loads the splash picture, looked up in the working directory first,
    // then beside the program.
    void makeSplash();

    static PMApp* instance();

    QSplashScreen* splash = nullptr;
    QPrinter* sharedPrinter = nullptr;

public slots:
    void about();
    bool newTokens();
    bool newConditions();
    bool newCells();
    void openFile();
    void openOmbrelFile();
    void openKettaFile();
    void preferences();
    void help();

private:
    bool newOfKind(DocKind kind);
};

DocKind documentKindForFile(const QString& path);

// Finds a picture file the program reads by name at run time: the working
// directory first, then beside the program. Returns the path to read.
QString runtimeImagePath(const QString& name);

// The help page shipped beside the program.
QString helpPagePath();

#endif
