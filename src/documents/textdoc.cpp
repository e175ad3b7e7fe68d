/*
 * Keeps the current document of each kind in gDoc and reads, shows and saves their text. Opening a
 * TextDoc checks what the path names and refuses anything but a regular file within
 * kMaxDocumentBytes. It decodes the bytes by gImportMode, warns about losses and fills the editor,
 * in pieces under a progress dialog for large files. text() caches the editor's content until the
 * next change, and saving replaces the file only once the new bytes are written. Free functions
 * create, load and close documents by kind, and compute default and tiled window frames.
 */
#include "documents/textdoc.h"

#include "documents/progress.h"
#include "documents/tokendoc.h"
#include "engine/cells.h"
#include "framework/busy.h"
#include "framework/placement.h"
#include "framework/prompts.h"
#include "framework/textutil.h"
#include "framework/velkapp.h"
#include "windows/textwin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTextBlock>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Indexed by DocKind from tokn to pict. The kind none has no slot.
VelkDoc* gDoc[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
int gImportMode = importCurrent;

namespace {

// One extension for each text kind, tokn to rslt, indexed by kind when newDocument builds a title.
const char* const kExtensions[] = {".tkn", ".cnd", ".cel", ".res"};

QString trDoc(const char* text)
{
    return QCoreApplication::translate("TextDoc", text);
}

QPlainTextEdit* editorOf(TextDoc* doc)
{
    return doc->textWin()->mTextArea;
}

} // namespace

TextDoc::TextDoc(const QString& fileName)
    : VelkDoc(new TextWin(nullptr, Qt::Window))
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!fileName.isEmpty())
        setFileName(fileName);
    // Any edit forgets the cached text, so the next text() reads the editor again.
    connect(editorOf(this)->document(), &QTextDocument::contentsChange, this, [this] {
        mText = QString();
        mTextKnown = false;
    });
}

TextDoc::TextDoc(const QString& fileName, const QRect& geometry)
    : TextDoc(fileName)
{
    // Preferences are applied and the modified flag is cleared only after the text is loaded, so
    // the freshly read file counts as unchanged.
    loadFileText();
    textWin()->applyPreferences();
    setModified(false);
    placeFrame(window, geometry);
}

TextDoc::~TextDoc() = default;

TextWin* TextDoc::textWin() const
{
    return static_cast<TextWin*>(window);
}

namespace {

void openFailed(QWidget* parent, const QString& text)
{
    criticalBox(parent, trDoc("Open failed"), text);
}

void cannotRead(QWidget* parent, const QString& reason)
{
    openFailed(parent, trDoc("Could not open file for reading: %1")
                           .arg(QCoreApplication::translate("QFile", reason.toUtf8().constData())));
}

// The refusal of something other than a regular file, naming what it is.
const char* notRegularFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return QT_TRANSLATE_NOOP("TextDoc", "Could not open \"%1\": it is not a regular file but a folder.");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QT_TRANSLATE_NOOP("TextDoc", "Could not open \"%1\": it is not a regular file but a device.");
    if (S_ISFIFO(mode))
        return QT_TRANSLATE_NOOP("TextDoc", "Could not open \"%1\": it is not a regular file but a pipe.");
    if (S_ISSOCK(mode))
        return QT_TRANSLATE_NOOP("TextDoc", "Could not open \"%1\": it is not a regular file but a socket.");
    return QT_TRANSLATE_NOOP("TextDoc", "Could not open \"%1\": it is not a regular file.");
}

// Why what the path names cannot be a document; empty when it can.
QString fileProblem(const QString& path, const struct stat& info)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (!S_ISREG(info.st_mode))
        return trDoc(notRegularFile(info.st_mode)).arg(shown);
    if (info.st_size > kMaxDocumentBytes) {
        // Rounds up to whole mebibytes: a file one byte over 512 MiB is reported as 513 MiB.
        const auto mebibytes = [](qint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); };
        return trDoc("Could not open \"%1\": at %2 MiB it is larger than a document can be (%3 MiB).")
            .arg(shown, mebibytes(info.st_size), mebibytes(kMaxDocumentBytes));
    }
    return QString();
}

// Reads at most limit + 1 bytes, so that a file that grows while it is read
// still ends. False on a read error.
bool readAtMost(QFile* in, qint64 limit, QByteArray* bytes)
{
    const qint64 kChunk = 1 << 20;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    // Each read asks for no more than what would bring the total to limit + 1. The loop therefore
    // ends at end of file or as soon as one byte too many arrived, which the caller detects by
    // size.
    while (bytes->size() <= limit) {
        const qint64 n = in->read(chunk.data(), qMin(kChunk, limit + 1 - bytes->size()));
        if (n < 0)
            return false;
        if (n == 0)
            break;
        bytes->append(chunk.constData(), n);
    }
    return true;
}

} // namespace

bool refuseNonDocumentFile(const QString& path)
{
    struct stat info;
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    const QString problem = fileProblem(path, info);
    if (problem.isEmpty())
        return false;
    openFailed(nullptr, problem);
    return true;
}

bool TextDoc::readRawText(QString* text)
{
    // Opened without waiting and then asked what it is, so that a pipe or a
    // device can neither stop the program nor be swapped in after a check.
    const int fd = ::open(QFile::encodeName(fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        cannotRead(window, qt_error_string(errno));
        return false;
    }
    struct stat info;
    const QString problem = fstat(fd, &info) == 0 ? fileProblem(fileName(), info) : qt_error_string(errno);
    if (!problem.isEmpty()) {
        ::close(fd);
        openFailed(window, problem);
        return false;
    }
    // Only a regular file gets here. Blocking reads are turned back on so that QFile waits for
    // data as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QFile in;
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        cannotRead(window, in.errorString());
        return false;
    }
    QByteArray bytes;
    if (!readAtMost(&in, kMaxDocumentBytes, &bytes)) {
        cannotRead(window, in.errorString());
        return false;
    }
    // The file grew past the limit while it was read. The size actually read replaces the stat
    // size, so the message reports what was found.
    if (bytes.size() > kMaxDocumentBytes) {
        info.st_size = bytes.size();
        openFailed(window, fileProblem(fileName(), info));
        return false;
    }
    // The text is decoded by the current import mode, and the user is warned of any losses before
    // the caller shows the text.
    DecodeFindings findings;
    *text = decodeFileText(bytes, gImportMode, &findings);
    warnAboutLosses(findings);
    return true;
}

void TextDoc::warnAboutLosses(const DecodeFindings& findings)
{
    // Said before the text is shown: a save would write the losses into the file.
    const QString name = QFileInfo(fileName()).fileName();
    const auto warn = [this, &name](const QString& text) {
        warningBox(window, trDoc("Pellamor"), text.arg(name));
    };
    if (findings.invalidUtf8) {
        warn(trDoc("The file \"%1\" is not UTF-8 text. Its characters that cannot be read are "
                   "shown as \uFFFD, and saving writes that character in their place.\n"
                   "Files of the older editions are read with File > Import."));
    }
    if (findings.loneCarriageReturns) {
        warn(trDoc("Lines in the file \"%1\" end in a carriage return alone, as on older systems. "
                   "Saving ends every line with a carriage return and a line feed (CR LF), so the "
                   "saved file differs from this one."));
    }
    if (findings.editorMarks) {
        warn(trDoc("The file \"%1\" holds characters that the editor shows as line breaks although "
                   "they end no line. Each of them (U+2029, U+FDD0 or U+FDD1) is saved as a line "
                   "end (CR LF), so the saved file differs from this one."));
    }
}

namespace {

// The end of the piece of text that begins at start: just after the first
// line feed past the piece size, or the end of the text.
qsizetype pieceEnd(const QString& text, qsizetype start)
{
    const qsizetype kPiece = 1 << 16;
    // Example: from start 0 in a 100000-character text with its first line feed after 65536 at
    // index 70000, the piece ends at 70001. Without such a line feed the rest of the text is one
    // piece.
    if (text.size() - start <= kPiece)
        return text.size();
    const qsizetype feed = text.indexOf(QLatin1Char('\n'), start + kPiece);
    return feed < 0 ? text.size() : feed + 1;
}

} // namespace

void TextDoc::loadFileText()
{
    // Nameless documents and files under kLargeFileBytes are read and shown in one step through
    // setText. A file QFileInfo cannot find has size 0 and takes this path too.
    if (fileName().isEmpty() || QFileInfo(fileName()).size() < kLargeFileBytes) {
        setText(readFile());
        return;
    }
    // Nothing may open, close or read documents while this one is half made.
    EngineBusy busy;
    // The reading progress outlives handing, so handing reuses the same dialog, relabelled with
    // the file name and counting pieces. Only reading deletes the dialog when it ends.
    Progress reading(tr("Opening file..."), false, 0);
    const QString text = readFile();
    // The pieces are counted first so that the second progress knows its total before any text
    // goes in.
    int pieces = 0;
    for (qsizetype at = 0; at < text.size(); at = pieceEnd(text, at))
        ++pieces;
    Progress handing(QFileInfo(fileName()).fileName(), false, pieces);

    // The first piece replaces the editor's content as a whole text would;
    // the others are added at the end, with nothing to undo afterwards.
    QPlainTextEdit* editor = editorOf(this);
    qsizetype end = pieceEnd(text, 0);
    editor->setPlainText(text.left(end));
    Progress::step();
    editor->setUndoRedoEnabled(false);
    QTextCursor cursor(editor->document());
    cursor.movePosition(QTextCursor::End);
    while (end < text.size()) {
        const qsizetype start = end;
        end = pieceEnd(text, start);
        cursor.insertText(text.mid(start, end - start));
        Progress::step();
    }
    editor->setUndoRedoEnabled(true);
    editor->moveCursor(QTextCursor::Start);
    // Called last because each insertion above fires contentsChange, which forgets any cached
    // text.
    rememberText(text);
}

void TextDoc::rememberText(const QString& text)
{
    // The editor turns these characters into line breaks; any other text
    // it gives back as it was given.
    if (holdsEditorMarks(text))
        return;
    mText = text;
    mTextKnown = true;
}

QString TextDoc::readFile()
{
    QString text;
    if (fileName().isEmpty())
        return text;
    // A failed read has already shown its box and leaves the text empty, so the document opens
    // empty.
    readRawText(&text);
    return text;
}

bool TextDoc::writeRawText(const QString& text)
{
    // The old file is replaced only once the new one is completely written,
    // so a failed save never loses it. A folder where the user may not create
    // files still lets a writable file be saved in place.
    QSaveFile out(fileName());
    out.setDirectWriteFallback(true);
    bool ok = out.open(QIODevice::WriteOnly);
    if (ok) {
        // The encoded text is compared in bytes against what write reports, so a short write fails
        // the save.
        const QByteArray bytes = encodeFileText(text);
        // commit() does not notice when flushing the buffered tail fails (a
        // full disk) and would put a truncated file in place of the old one.
        ok = out.write(bytes) == bytes.size() && out.flush() && out.commit();
    }
    if (!ok) {
        criticalBox(window, trDoc("Open failed"),
                    trDoc("Could not open file for writing: %1")
                        .arg(QCoreApplication::translate("QFile", out.errorString().toUtf8().constData())));
        out.cancelWriting();
    }
    return ok;
}

bool TextDoc::writeFile()
{
    return writeRawText(text());
}

QString TextDoc::text()
{
    // Reads the editor only when no edit has happened since the last read or rememberText.
    if (!mTextKnown) {
        mText = textWin()->text();
        mTextKnown = true;
    }
    return mText;
}

void TextDoc::setText(const QString& t)
{
    textWin()->setText(t);
    rememberText(t);
}

void TextDoc::append(const QString& t)
{
    textWin()->appendText(t);
}

bool TextDoc::maybeSave(const QString& action, const QString& verb)
{
    return window->maybeSave(action, verb);
}

void TextDoc::raiseWindow()
{
    window->raise();
    window->activateWindow();
}

int TextDoc::paragraphs()
{
    return editorOf(this)->document()->blockCount();
}

QString TextDoc::paragraphText(int line)
{
    return editorOf(this)->document()->findBlockByNumber(line).text();
}

void TextDoc::getCursorPosition(int* line, int* column)
{
    const QTextCursor c = editorOf(this)->textCursor();
    *line = c.blockNumber();
    *column = c.positionInBlock();
}

void TextDoc::getSelection(int* lineFrom, int* columnFrom, int* lineTo, int* columnTo)
{
    const QTextCursor c = editorOf(this)->textCursor();
    // Without a selection all four outputs are -1.
    if (!c.hasSelection()) {
        *lineFrom = *columnFrom = *lineTo = *columnTo = -1;
        return;
    }
    QTextDocument* d = editorOf(this)->document();
    const QTextBlock from = d->findBlock(c.selectionStart());
    const QTextBlock to = d->findBlock(c.selectionEnd());
    *lineFrom = from.blockNumber();
    *columnFrom = c.selectionStart() - from.position();
    *lineTo = to.blockNumber();
    *columnTo = c.selectionEnd() - to.position();
}

namespace {
int positionOf(QTextDocument* d, int line, int column)
{
    const QTextBlock block = d->findBlockByNumber(line);
    // A line past the end maps to the end of the document. A column is clamped to the block, where
    // length - 1 is the end of its text: in a block at 100 with 10 characters, column 50 gives 100
    // + 10.
    if (!block.isValid())
        return qMax(0, d->characterCount() - 1);
    return block.position() + qBound(0, column, block.length() - 1);
}
} // namespace

void TextDoc::setSelection(int lineFrom, int columnFrom, int lineTo, int columnTo)
{
    QPlainTextEdit* e = editorOf(this);
    QTextCursor c(e->document());
    c.setPosition(positionOf(e->document(), lineFrom, columnFrom));
    c.setPosition(positionOf(e->document(), lineTo, columnTo), QTextCursor::KeepAnchor);
    e->setTextCursor(c);
    e->ensureCursorVisible();
    textWin()->updateCursorPos();
}

void TextDoc::insert(const QString& t)
{
    editorOf(this)->textCursor().insertText(t);
}

QString TextDoc::selectedText()
{
    QString s = editorOf(this)->textCursor().selectedText();
    // The editor returns paragraph breaks as U+2029, and these become line feeds here.
    s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return s;
}

void TextDoc::getEndPosition(int* line, int* column)
{
    // The position just after the last character: the last block's index and its text length.
    QTextDocument* d = editorOf(this)->document();
    *line = d->blockCount() - 1;
    *column = d->lastBlock().text().size();
}

void TextDoc::setUpdatesEnabled(bool enable)
{
    editorOf(this)->setUpdatesEnabled(enable);
}

TextDoc* textDoc(DocKind kind)
{
    // Only tokn to rslt are text kinds. pict, none and anything outside give null.
    if (kind < tokn || kind > rslt)
        return nullptr;
    return static_cast<TextDoc*>(gDoc[kind]);
}

QString documentTitle(DocKind kind)
{
    return gDoc[kind] ? gDoc[kind]->title() : QString();
}

bool closeDocument(DocKind kind)
{
    OpenRequestHold closing;
    VelkDoc* doc = gDoc[kind];
    if (!doc)
        return true;
    bool closed;
    {
        // The window about to close may be the only one shown; the document
        // replacing it must not find the program ended.
        QuitConnectionSuspender suspend;
        ProgramClose own;
        closed = doc->window->close();
    }
    // When the window refuses to close, the document stays current and the call reports false.
    if (!closed)
        return false;
    gDoc[kind] = nullptr;
    if (kind == sell)
        ClearCells();
    return true;
}

bool newDocument(DocKind kind, const QString& caption)
{
    OpenRequestHold opening;
    TextDoc* doc;
    // Token documents get their own class and are created without a default frame.
    if (kind == tokn)
        doc = new TokenDoc(QString());
    else
        doc = new TextDoc(QString(), defaultGeometry(kind));
    gDoc[kind] = doc;

    QString title = caption;
    // Without a caption, sell and rslt documents take the base name of the cond document. Failing
    // that, rslt takes the sell document's base name, and otherwise the title is Untitled. The
    // kind's extension follows, so a result with neither source becomes Untitled.res.
    if (caption.isEmpty()) {
        if (kind == sell || kind == rslt) {
            if (gDoc[cond])
                title = baseNameOf(gDoc[cond]->fileName());
            else if (kind == rslt && gDoc[sell])
                title = baseNameOf(gDoc[sell]->fileName());
            else
                title = QStringLiteral("Untitled");
        } else {
            title = QStringLiteral("Untitled");
        }
        title += QLatin1String(kExtensions[kind]);
    }
    doc->window->setWindowTitle(title);
    doc->window->raise();
    doc->window->activateWindow();
    doc->window->show();
    return true;
}

VelkDoc* loadDocument(const QString& fileName, DocKind kind)
{
    // A current document of the kind is returned as it is, whatever file was asked for.
    if (gDoc[kind])
        return gDoc[kind];
    OpenRequestHold opening;
    VelkDoc* doc;
    if (kind == tokn)
        doc = new TokenDoc(fileName);
    else
        doc = new TextDoc(fileName, defaultGeometry(kind));
    gDoc[kind] = doc;
    return doc;
}

QRect defaultGeometryIn(DocKind kind, const QRect& a)
{
    const int L = a.left(), T = a.top(), R = a.right(), B = a.bottom();
    // Example: an area from (0,0) to (1000,800) gives hx 500 and hy 400. tokn gets
    // (0,0)-(500,400), cond (500,0)-(1000,400), sell (500,400)-(1000,800), and the others
    // (30,70)-(940,720).
    const int hx = (R - L) / 2;
    const int hy = (B - T) / 2;
    switch (kind) {
    case tokn: return QRect(QPoint(L, T), QPoint(L + hx, T + hy));
    case cond: return QRect(QPoint(L + hx, T), QPoint(R, T + hy));
    case sell: return QRect(QPoint(L + hx, T + hy), QPoint(R, B));
    default: return QRect(QPoint(L + 30, T + 70), QPoint(R - 60, B - 80));
    }
}

QRect defaultGeometry(DocKind kind)
{
    return defaultGeometryIn(kind, availableArea());
}

TiledFrames tiledFrames(const QRect& a, const QRect& pictureFrame, const QRect& resultsFrame)
{
    TiledFrames t;
    // The picture keeps its size but takes at most half the area's width and the area's height, at
    // the area's top left corner.
    const int w = qMin(pictureFrame.width(), a.width() / 2);
    const int h = qMin(pictureFrame.height(), a.height());
    t.picture = QRect(a.left(), a.top(), w, h);
    QRect g = resultsFrame;
    // The results frame keeps its size and top and starts on the picture's last column, then its
    // right edge is clipped to the area. With an area from 0 to 1919, an 800-wide picture and a
    // 1200-wide results frame, the results run from 799 to 1919.
    g.moveLeft(a.left() + w - 1);
    if (g.right() > a.right())
        g.setRight(a.right());
    t.results = g;
    return t;
}

void tilePictureAndResults()
{
    // Without a picture document nothing is moved, even when a results window is open.
    if (!gDoc[pict])
        return;
    QWidget* picture = gDoc[pict]->window;
    QWidget* results = gDoc[rslt] ? gDoc[rslt]->window : nullptr;
    const TiledFrames t = tiledFrames(availableArea(), frameRect(picture),
                                      results ? frameRect(results) : QRect());
    placeFrame(picture, t.picture);
    if (results)
        placeFrame(results, t.results);
}
