#ifndef TOKENDOC_H
#define TOKENDOC_H

#include "documents/textdoc.h"

#include <QString>

class QWidget;
class SpecifyDlg;

// The factor specification dialog of the current token document, or null.
extern SpecifyDlg* gSpecifyDlg;
// The one modeless search dialog, or null; deleted with the token document.
extern QWidget* gFindDlg;

// The line that separates the tokens from their factor specifications in a
// token file, and the section tags of the Ketta edition (each with its line feed).
extern const QString gFactorSpecMarker;
extern const QString gDataTag;
extern const QString gResourcesTag;

// The token document: tokens followed by the factor specifications. It owns
// the factor specification dialog that accompanies its window.
class TokenDoc : public TextDoc
{
    Q_OBJECT

public:
    explicit TokenDoc(const QString& fileName);
    ~TokenDoc() override;

    QString readFile() override;
    bool writeFile() override;

    // Shows the group (counted from 1) in the factor specification dialog.
    void showSpecGroup(int group);
    // Asks for the number of factor groups and resizes the specifications.
    void setNumberOfGroups();

    SpecifyDlg* specifyDlg = nullptr;

    // The readers of the two formats: the token text, with gFactorSpecs
    // filled from the file's specifications.
    static QString readCurrentFormat(const QString& text);
    static QString readKettaFormat(const QString& text);
    // The current-format file text of the tokens and gFactorSpecs; false with
    // the group's number (from 1) when that group cannot be written so that
    // it reads back.
    static bool fileContent(const QString& tokens, QString* content, int* badGroup);
};

#endif
