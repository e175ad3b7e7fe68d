#ifndef TEXTDOC_H
#define TEXTDOC_H

#include "framework/velkdoc.h"

#include <QRect>
#include <QString>

class TextWin;
struct DecodeFindings;

enum DocKind { tokn = 0, cond = 1, sell = 2, rslt = 3, pict = 4, none = 5 };

// From this size on, a file is opened under the progress dialog.
const qint64 kLargeFileBytes = 1 << 20;
// The largest file a document is made from: the editor keeps its text, a
// copy of it and the layout in memory, some ten times the file's size.
const qint64 kMaxDocumentBytes = qint64(512) << 20;

enum ImportMode { importOmbrel = 0, importKetta = 1, importCurrent = 3 };

// The current document of each kind, tokn .. pict; owns nothing.
extern VelkDoc* gDoc[5];
extern int gImportMode;

// A text document shown in a TextWin.
class TextDoc : public VelkDoc
{
    Q_OBJECT

public:
    explicit TextDoc(const QString& fileName);
    TextDoc(const QString& fileName, const QRect& geometry);
    ~TextDoc() override;

    virtual QString readFile();
    virtual bool writeFile();

    TextWin* textWin() const;

    QString text();
    void setText(const QString& text);
    void append(const QString& text);
    bool maybeSave(const QString& action, const QString& verb);
    void raiseWindow();
    int paragraphs();
    QString paragraphText(int line);
    void getCursorPosition(int* line, int* column);
    void getSelection(int* lineFrom, int* columnFrom, int* lineTo, int* columnTo);
    void setSelection(int lineFrom, int columnFrom, int lineTo, int columnTo);
    void insert(const QString& text);
    QString selectedText();
    void getEndPosition(int* line, int* column);
    void setUpdatesEnabled(bool enable);

    int writerCount = 0;
    QString outputBuffer;

protected:
    // Reads the file (readFile) and puts its text into the editor. A large
    // file goes in piece by piece under the progress dialog, so the program
    // never looks frozen while the editor takes a million lines.
    void loadFileText();
    // Remembers text as the editor's text when the editor holds it unchanged.
    void rememberText(const QString& text);
    // Reads and decodes the file by the import mode; on failure shows the
    // "Open failed" box and returns false.
    bool readRawText(QString* text);
    // Warns when a file's text cannot be shown as it is.
    void warnAboutLosses(const DecodeFindings& findings);
    // Writes text with CR LF line ends in UTF-8, replacing the file only once
    // the new content is safely on disk.
    bool writeRawText(const QString& text);

private:
    // The editor's text as text() last gave it; reading it out of the editor
    // takes long for a million lines, and an engine command reads it again.
    // Forgotten at every change of the editor's content.
    QString mText;
    bool mTextKnown = false;
};

// True, after an "Open failed" box that names the path and what is wrong,
// when the path names something other than a regular file (a folder, a
// device, a pipe, a socket) or a file larger than a document can be. A path
// that names nothing passes: opening it makes an empty document.
bool refuseNonDocumentFile(const QString& path);

bool closeDocument(DocKind kind);
bool newDocument(DocKind kind, const QString& caption);
VelkDoc* loadDocument(const QString& fileName, DocKind kind);
QRect defaultGeometry(DocKind kind);
QRect defaultGeometryIn(DocKind kind, const QRect& available);
void tilePictureAndResults();

// The side-by-side placement as a pure computation: the picture and results
// frames for the given available area and current frames.
struct TiledFrames { QRect picture; QRect results; };
TiledFrames tiledFrames(const QRect& available, const QRect& pictureFrame, const QRect& resultsFrame);

// The text document of a kind, or null.
TextDoc* textDoc(DocKind kind);

// The title of the current document of a kind; empty when there is none.
QString documentTitle(DocKind kind);

#endif
