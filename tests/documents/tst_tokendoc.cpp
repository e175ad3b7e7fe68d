/*
 * Tests how the token document reads and writes token files. It covers the current format with its
 * closing "; Factor specifications..." block, files whose lines end in CR alone, and the Ketta and
 * Ombrel import modes. Each test writes bytes into a temporary directory and opens them through
 * openTokens, as the Open and Import commands do. It then compares the document text and the
 * global gFactorSpecs, rendered as strings. init empties the scripted prompts and gFactorSpecs,
 * and cleanup checks that every scripted answer was used, so each test must script exactly the
 * prompts it causes.
 */
#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "dialogs/specifydlg.h"
#include "documents/tokendoc.h"
#include "engine/cells.h"
#include "engine/factorspec.h"
#include "engine/tokencheck.h"
#include "windows/textwin.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// Closes the token document if one is open. The modified flag is cleared first, and flushDeletes
// then runs the deletions that closing deferred, so after the call the old document's dialogs are
// gone, as closingTakesTheDialogs checks.
void closeTokens()
{
    if (!gDoc[tokn])
        return;
    gDoc[tokn]->setModified(false);
    closeDocument(tokn);
    flushDeletes();
}

// Opens a token file as the Open and Import commands do.
TokenDoc* openTokens(const QString& path, int mode = importCurrent)
{
    // Any open token document is closed first, so every call reads into a newly loaded document.
    closeTokens();
    // gImportMode is a global that the load reads to choose the format; it is set back to
    // importCurrent right after, so the mode never outlasts this call.
    gImportMode = mode;
    auto* doc = static_cast<TokenDoc*>(loadDocument(path, tokn));
    gImportMode = importCurrent;
    return doc;
}

// The example token file shipped with the program, with CR LF line ends.
QByteArray exampleTokenFile()
{
    // The shipped example is read from the source tree named by the PELLAMOR_SOURCE_DIR
    // environment variable, which must be set when the tests run.
    return fileBytes(qEnvironmentVariable("PELLAMOR_SOURCE_DIR") + QStringLiteral("/examples/tdeletion.tkn"));
}

// The same study as a file of the Ketta edition: the tokens, then each
// group's legal and default factors as resources.
QByteArray kettaTwinOf(const QByteArray& tokenFile)
{
    const QByteArray marker("; Factor specifications...\r\n");
    // Everything before the last marker is token text and everything after it is specification
    // lines; lastIndexOf means a marker line among the tokens would stay with the text.
    const int at = tokenFile.lastIndexOf(marker);
    QByteArray resources;
    int groups = 0;
    for (const QByteArray& line : tokenFile.mid(at + marker.size()).split('\n')) {
        // Each specification line is "; " followed by the default and the legal factors. For
        // example, "; /dt\r\n" split on '\n' gives "; /dt\r"; chopping the CR and dropping two
        // characters leaves "/dt", which becomes "Legal=dt" and "Default=/". The empty piece after
        // the final line end is skipped, so groups counts only real specifications.
        const QByteArray spec = line.chopped(line.endsWith('\r') ? 1 : 0).mid(2);
        if (spec.isEmpty())
            continue;
        resources += "Legal=" + spec.mid(1) + "\r\nDefault=" + spec.left(1) + "\r\n";
        ++groups;
    }
    // The twin starts with the "[Data]" tag and holds the token text unchanged. It ends with a
    // "[Resources]" section whose Groups line gives the number of Legal/Default pairs that follow.
    return "[Data]\r\n" + tokenFile.left(at) + "[Resources]\r\nGroups=" + QByteArray::number(groups)
           + "\r\n" + resources;
}

// The file as older systems write it: every line ends in a carriage return alone.
QByteArray withCrLineEnds(QByteArray bytes)
{
    // The order matters: removing every CR first and then turning each LF into CR maps "ab\r\n" to
    // "ab\r". The other order would delete the CRs it had just made.
    bytes.replace("\r", "");
    bytes.replace('\n', '\r');
    return bytes;
}

// What opening a token file, checking its tokens and saving it gives.
struct TokenFileReading
{
    // The fields up to saved are taken around the open and save: specs is gFactorSpecs rendered,
    // windowText is what the text window holds, lines is the paragraph count and notices lists the
    // prompts shown while opening.
    QStringList specs;
    QString text;
    QString windowText;
    int lines = 0;
    QStringList notices;
    QByteArray saved;
    // The last three fields come from CheckTokenFile, run after the save: its result, the prompts
    // it showed and the document text afterwards.
    bool checked = false;
    QStringList checkMessages;
    QString checkedText;
};

// Exactly `notices` OK answers are scripted before the open, since cleanup verifies allAnswered;
// the callers give a CR-only file one answer and a CR LF file none. The save comes before the
// check, so saved holds the document as opened.
TokenFileReading readCheckAndSave(const QString& file, int mode, int notices)
{
    ScriptedPrompts& sp = scriptedPrompts();
    sp.clear();
    for (int i = 0; i < notices; ++i)
        sp.answerButton(QStringLiteral("OK"));
    TokenFileReading r;
    TokenDoc* doc = openTokens(file, mode);
    r.notices = sp.messages();
    r.specs = renderSpecs(gFactorSpecs);
    r.text = doc->text();
    r.windowText = doc->textWin()->text();
    r.lines = doc->paragraphs();
    doc->writeFile();
    r.saved = fileBytes(file);

    // The prompts are cleared first so checkMessages holds only what the check shows, and one OK
    // is scripted for it.
    sp.clear();
    sp.answerButton(QStringLiteral("OK"));
    r.checked = CheckTokenFile();
    r.checkMessages = sp.messages();
    r.checkedText = doc->text();
    return r;
}

} // namespace

class TestTokenDoc : public QObject
{
    Q_OBJECT

private:
    // Each test writes its files into this temporary directory; path maps a bare file name into
    // it.
    QTemporaryDir mDir;
    QString path(const QString& name) const { return mDir.filePath(name); }

private slots:
    // Every test starts with no scripted answers and an empty gFactorSpecs, so specifications read
    // or padded in one test cannot reach the next.
    void init()
    {
        scriptedPrompts().clear();
        gFactorSpecs.clear();
    }
    // A test fails here if it scripted an answer that was never used; all documents are then
    // closed so each test creates its own.
    void cleanup()
    {
        QVERIFY(scriptedPrompts().allAnswered());
        closeAllDocuments();
    }

    // A specification is written "default:legal factors", and a file stores it as "; " followed by
    // the default and the legal factors, so "a:ab" is stored as "; aab". readSpecs is what a
    // reopen yields: at least two groups, padded with "?:..", and a zero default rendered as
    // "\\0:".
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("specs");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("readSpecs");

        QTest::newRow("two tokens, two groups")
            << "(ab\n(ba\n" << QStringList{"a:ab", "/:ab"}
            << QByteArray("(ab\r\n(ba\r\n; Factor specifications...\r\n; aab\r\n; /ab\r\n")
            << QStringList{"a:ab", "/:ab"};
        // With no final line end the marker follows the last token directly and is still found;
        // the one specification written comes back padded with "?:..".
        QTest::newRow("no final line end")
            << "(ab" << QStringList{"a:ab"}
            << QByteArray("(ab; Factor specifications...\r\n; aab\r\n")
            << QStringList{"a:ab", "?:.."};
        // Only the last marker starts the specifications, so a marker line and the line after it
        // inside the tokens read back as text.
        QTest::newRow("marker inside the tokens")
            << "(ab\n; Factor specifications...\n; zzz\n(ba\n" << QStringList{"a:ab", "b:ba"}
            << QByteArray("(ab\r\n; Factor specifications...\r\n; zzz\r\n(ba\r\n"
                          "; Factor specifications...\r\n; aab\r\n; bba\r\n")
            << QStringList{"a:ab", "b:ba"};
        // The explicit length 50 covers the whole literal, so the zero byte written as the second
        // group's default stays in the array instead of ending it. "x:" is a default with no legal
        // factors.
        QTest::newRow("unknown default, no factors")
            << "(a/\n" << QStringList{"a:ab", "\\0:", "x:"}
            << QByteArray("(a/\r\n; Factor specifications...\r\n; aab\r\n; \0\r\n; x\r\n", 50)
            << QStringList{"a:ab", "\\0:", "x:"};
        QTest::newRow("non-ASCII factors")
            << QString::fromUtf8("(\xC3\xA9\xE2\x80\xA2\n")
            << QStringList{QString::fromUtf8("\xC3\xA9:\xC3\xA9o"), QString::fromUtf8("\xE2\x80\xA2:\xE2\x80\xA2/")}
            << QByteArray("(\xC3\xA9\xE2\x80\xA2\r\n; Factor specifications...\r\n"
                          "; \xC3\xA9\xC3\xA9o\r\n; \xE2\x80\xA2\xE2\x80\xA2/\r\n")
            << QStringList{QString::fromUtf8("\xC3\xA9:\xC3\xA9o"), QString::fromUtf8("\xE2\x80\xA2:\xE2\x80\xA2/")};
        // With its line end the last line would read as the marker.
        QTest::newRow("last specification ends in the marker's text")
            << "(ab\n" << QStringList{"a:ab", "x:y; Factor specifications..."}
            << QByteArray("(ab\r\n; Factor specifications...\r\n; aab\r\n; xy; Factor specifications...")
            << QStringList{"a:ab", "x:y; Factor specifications..."};
        // The text has no final line end, and the last specification line is exactly the marker's
        // text without its CR LF. A marker counts only with its line end, as readCurrentFormat's
        // rows show, so it reads back as the second specification.
        QTest::newRow("last specification is the marker's text")
            << "(ab" << QStringList{"a:ab", "F:actor specifications..."}
            << QByteArray("(ab; Factor specifications...\r\n; aab\r\n; Factor specifications...")
            << QStringList{"a:ab", "F:actor specifications..."};
    }
    // Saving a new document writes the text with CR LF line ends followed by the specification
    // block, byte for byte as the row gives.
    void roundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, specs);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, readSpecs);

        newDocument(tokn, QString());
        auto* doc = static_cast<TokenDoc*>(gDoc[tokn]);
        doc->setText(text);
        doc->setFileName(path(QStringLiteral("round.tkn")));
        gFactorSpecs = parseSpecs(specs);
        QVERIFY(doc->writeFile());
        QCOMPARE(fileBytes(path(QStringLiteral("round.tkn"))), bytes);

        // gFactorSpecs is cleared before the reopen, so the compared list can only come from the
        // file. A freshly opened file is unmodified and titled with its file name.
        gFactorSpecs.clear();
        doc = openTokens(path(QStringLiteral("round.tkn")));
        QCOMPARE(doc->text(), text);
        QCOMPARE(renderSpecs(gFactorSpecs), readSpecs);
        QVERIFY(!doc->isModified());
        QCOMPARE(doc->title(), QStringLiteral("round.tkn"));
    }

    void readCurrentFormat_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("specs");

        // The first two characters of a specification line are dropped whatever they are. So "; x"
        // gives default x with no legal factors, while ";x" and ";" leave nothing and give a zero
        // default, "\\0:". Blank lines are skipped, so the four other lines give four
        // specifications.
        QTest::newRow("short specification lines, blank lines skipped")
            << QByteArray("(ab\r\n; Factor specifications...\r\n; x\r\n\r\n;x\r\n;\r\n\r\n; yab\r\n")
            << "(ab\n" << QStringList{"x:", "\\0:", "\\0:", "y:ab"};
        // Without a marker the whole file is token text, and the preset specifications give way to
        // two "?:.." groups.
        QTest::newRow("no marker")
            << QByteArray("(ab\r\n(ba\r\n") << "(ab\n(ba\n" << QStringList{"?:..", "?:.."};
        // The marker is compared with case, so a lower-case marker and the line after it stay in
        // the text.
        QTest::newRow("marker compared with case")
            << QByteArray("(ab\r\n; factor specifications...\r\n; aab\r\n")
            << "(ab\n; factor specifications...\n; aab\n" << QStringList{"?:..", "?:.."};
        // A marker without its CR LF is not taken as the marker.
        QTest::newRow("marker without its line end")
            << QByteArray("(ab\r\n; Factor specifications...")
            << "(ab\n; Factor specifications..." << QStringList{"?:..", "?:.."};
        // The marker line is removed from the text even with no specification after it, and the
        // groups fall back to padding.
        QTest::newRow("marker and nothing after it")
            << QByteArray("(ab\r\n; Factor specifications...\r\n") << "(ab\n" << QStringList{"?:..", "?:.."};
    }
    void readCurrentFormat()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QStringList, specs);

        // Three specifications are preset so each row shows that the read replaces them; no row
        // expects the preset list back.
        gFactorSpecs = parseSpecs({"a:ab", "b:ab", "c:ab"});
        QVERIFY(writeBytes(path(QStringLiteral("read.tkn")), bytes));
        TokenDoc* doc = openTokens(path(QStringLiteral("read.tkn")));
        QCOMPARE(doc->text(), text);
        QCOMPARE(renderSpecs(gFactorSpecs), specs);
    }

    void tenSpecificationLines()
    {
        // Ten specification lines, each followed by a blank line, come after a token with ten
        // factor positions. The blank lines must not end the list, and the tenth line gives
        // "j:j/".
        QByteArray bytes("(abcdefghij\r\n; Factor specifications...\r\n");
        for (char c = 'a'; c <= 'j'; ++c)
            bytes += QByteArray("; ") + c + c + "/\r\n\r\n";
        QVERIFY(writeBytes(path(QStringLiteral("ten.tkn")), bytes));
        openTokens(path(QStringLiteral("ten.tkn")));
        QCOMPARE(gFactorSpecs.size(), 10);
        QCOMPARE(renderSpecs(gFactorSpecs).last(), QStringLiteral("j:j/"));
    }

    void kettaImport_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("specs");

        // After "[Resources]" and the Groups line the resource lines come in pairs, legal factors
        // then default, and the key before '=' is ignored. So "k=ab" and "k=a" give "a:ab", and
        // "k=xy" and "k=/" give "/:xy". A leading "[Data]" line is not part of the text.
        QTest::newRow("two groups, any keys")
            << QByteArray("[Data]\r\n(ab\r\n[Resources]\r\nGroups=2\r\nk=ab\r\nk=a\r\nk=xy\r\nk=/\r\n")
            << "(ab\n" << QStringList{"a:ab", "/:xy"};
        // The Latin-1 byte in the tokens and factors is read as one character and held as the
        // UTF-8 string the row compares with.
        QTest::newRow("Latin-1 text")
            << QByteArray("[Data]\r\n(\xE9\x62\r\n[Resources]\r\nGroups=2\r\nL=\xE9o\r\nD=\xE9\r\nL=ab\r\nD=b\r\n")
            << QString::fromUtf8("(\xC3\xA9\x62\n")
            << QStringList{QString::fromUtf8("\xC3\xA9:\xC3\xA9o"), "b:ab"};
        // The count of 3 stands although only one pair follows. Empty lines do not count as
        // resource lines, and the groups without a pair get a zero default and no legal factors.
        QTest::newRow("fewer lines than groups, empty lines not counted")
            << QByteArray("(ab\r\n[Resources]\r\n\r\nGroups=3\r\n\r\nk=ab\r\n\r\nk=a\r\n")
            << "(ab\n" << QStringList{"a:ab", "\\0:", "\\0:"};
        // A line whose '=' is its first character gives an empty value: group 1 gets no legal
        // factors and default a, and group 2 gets legal xy and a zero default.
        QTest::newRow("a line beginning with its =")
            << QByteArray("(ab\r\n[Resources]\r\nGroups=2\r\n=ab\r\nk=a\r\nk=xy\r\n=/\r\n")
            << "(ab\n" << QStringList{"a:", "\\0:xy"};
        // Empty values give an empty group. The value is everything after the first '=', and only
        // its first character becomes the default, so "k=b=c" gives default b.
        QTest::newRow("value missing after the =")
            << QByteArray("(ab\r\n[Resources]\r\nGroups=2\r\nk=\r\nk=\r\nk=ab\r\nk=b=c\r\n")
            << "(ab\n" << QStringList{"\\0:", "b:ab"};
        QTest::newRow("blanks around the count")
            << QByteArray("(ab\r\n[Resources]\r\nGroups= 2 \r\nk=ab\r\nk=a\r\nk=xy\r\nk=x\r\n")
            << "(ab\n" << QStringList{"a:ab", "x:xy"};
        // A negative count discards the resources and leaves two padding groups, as a count that
        // is no number and a missing Groups line do in the next rows.
        QTest::newRow("negative count")
            << QByteArray("(ab\r\n[Resources]\r\nGroups=-7\r\nk=ab\r\nk=a\r\n")
            << "(ab\n" << QStringList{"?:..", "?:.."};
        QTest::newRow("count that is no number")
            << QByteArray("(ab\r\n[Resources]\r\nGroups=two\r\nk=ab\r\nk=a\r\n")
            << "(ab\n" << QStringList{"?:..", "?:.."};
        QTest::newRow("no Groups line")
            << QByteArray("[Data]\r\n(ab\r\n[Resources]\r\nk=ab\r\nk=a\r\n")
            << "(ab\n" << QStringList{"?:..", "?:.."};
        // Without a resources section the whole file is token text.
        QTest::newRow("no resources")
            << QByteArray("[Data]\r\n(ab\r\n(ba\r\n") << "(ab\n(ba\n" << QStringList{"?:..", "?:.."};
        // "[Data]" is dropped only as the first line; anywhere else it stays in the text.
        QTest::newRow("data tag only at the start")
            << QByteArray("(ab\r\n[Data]\r\n[Resources]\r\nGroups=2\r\nk=ab\r\nk=a\r\nk=cd\r\nk=d\r\n")
            << "(ab\n[Data]\n" << QStringList{"a:ab", "d:cd"};
    }
    void kettaImport()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QStringList, specs);

        QVERIFY(writeBytes(path(QStringLiteral("ketta.tok")), bytes));
        // The last check confirms that openTokens put the import mode back after the Ketta read.
        TokenDoc* doc = openTokens(path(QStringLiteral("ketta.tok")), importKetta);
        QCOMPARE(doc->text(), text);
        QCOMPARE(renderSpecs(gFactorSpecs), specs);
        QCOMPARE(gImportMode, int(importCurrent));
    }

    // A count of two thousand million with one pair yields 62 groups, the top of the 2..62 range
    // setNumberOfGroups offers; every group after the first gets a zero default.
    void kettaImportHugeCount()
    {
        QVERIFY(writeBytes(path(QStringLiteral("huge.tok")),
                           "(ab\r\n[Resources]\r\nGroups=2000000000\r\nk=ab\r\nk=a\r\n"));
        openTokens(path(QStringLiteral("huge.tok")), importKetta);
        QCOMPARE(gFactorSpecs.size(), 62);
        QCOMPARE(renderSpecs(gFactorSpecs).first(), QStringLiteral("a:ab"));
        QCOMPARE(renderSpecs(gFactorSpecs).last(), QStringLiteral("\\0:"));
    }

    // The count is bounded by the resource lines the file holds, never below 62.
    void kettaCountBound_data()
    {
        // pairs is the number of L/D pairs written, two lines each, so the row names count twice
        // as many lines. The expected count is the given count bounded by the larger of 62 and the
        // pair count: 70 pairs against 10^9 groups give 70, while 50 pairs give 62.
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("pairs");
        QTest::addColumn<int>("expected");
        QTest::newRow("64 groups, 128 lines") << "64" << 64 << 64;
        QTest::newRow("3 groups, 2 lines") << "3" << 1 << 3;
        QTest::newRow("10^9 groups, no lines") << "1000000000" << 0 << 62;
        QTest::newRow("10^9 groups, 100 lines") << "1000000000" << 50 << 62;
        QTest::newRow("10^9 groups, 140 lines") << "1000000000" << 70 << 70;
    }
    void kettaCountBound()
    {
        QFETCH(QString, count);
        QFETCH(int, pairs);
        QFETCH(int, expected);

        // Pair g is "L=ab<g>" and "D=a", so group g renders as "a:ab<g>" and the last pair read
        // can be found by its number.
        QByteArray bytes = "(ab\r\n[Resources]\r\nGroups=" + count.toLatin1() + "\r\n";
        for (int g = 1; g <= pairs; ++g)
            bytes += "L=ab" + QByteArray::number(g) + "\r\nD=a\r\n";
        const QString file = path(QStringLiteral("bound.tok"));
        QVERIFY(writeBytes(file, bytes));
        TokenDoc* doc = openTokens(file, importKetta);
        QCOMPARE(gFactorSpecs.size(), expected);
        const QStringList specs = renderSpecs(gFactorSpecs);
        // The last pair must be in place, and any group beyond the pairs must be a zero-default
        // group.
        if (pairs > 0)
            QCOMPARE(specs.at(pairs - 1), QStringLiteral("a:ab%1").arg(pairs));
        if (expected > pairs)
            QCOMPARE(specs.last(), QStringLiteral("\\0:"));

        // Saving keeps every column the file described.
        QVERIFY(doc->writeFile());
        // Reopened in the current format, the saved file must give back the same list,
        // zero-default groups included.
        openTokens(file);
        QCOMPARE(renderSpecs(gFactorSpecs), specs);
    }

    // A file whose lines end in a carriage return alone reads as its CR LF
    // twin: the tokens, the specifications and the check are the same, and a
    // save writes the very bytes the twin saves, with one specification block.
    void crLineEndsReadAsCrLf_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("crlf");
        QTest::newRow("token file") << int(importCurrent) << exampleTokenFile();
        QTest::newRow("Ketta import") << int(importKetta) << kettaTwinOf(exampleTokenFile());
    }
    void crLineEndsReadAsCrLf()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, crlf);
        const QByteArray example = exampleTokenFile();
        const QStringList exampleSpecs{"/:dt", "/:cvp", "/:mp", "/:yo", "/:cf"};
        // The example must hold the marker exactly once, so kettaTwinOf's split at the last marker
        // takes every specification.
        QCOMPARE(example.count("; Factor specifications..."), 1);

        const QString crlfFile = path(QStringLiteral("crlf.tkn"));
        const QString crFile = path(QStringLiteral("cr.tkn"));
        QVERIFY(writeBytes(crlfFile, crlf));
        QVERIFY(writeBytes(crFile, withCrLineEnds(crlf)));
        // The conversion must leave no LF, or the file would not exercise CR-only reading.
        QVERIFY(!withCrLineEnds(crlf).contains('\n'));
        const TokenFileReading twin = readCheckAndSave(crlfFile, mode, 0);
        const TokenFileReading cr = readCheckAndSave(crFile, mode, 1);

        QCOMPARE(twin.specs, exampleSpecs);
        QCOMPARE(cr.specs, twin.specs);
        QCOMPARE(cr.text, twin.text);
        QCOMPARE(cr.windowText, twin.windowText);
        QCOMPARE(twin.windowText, twin.text);
        QCOMPARE(cr.lines, twin.lines);
        // The paragraph count is one more than the number of line ends in the text.
        QCOMPARE(twin.lines, int(twin.text.count(QLatin1Char('\n'))) + 1);
        QVERIFY(twin.text.count(QLatin1Char('\n')) > 400);

        // The CR file is told of, since a save changes its line ends.
        QCOMPARE(twin.notices, QStringList());
        QCOMPARE(cr.notices.size(), 1);

        // Saving the CR LF reading, whether it came from the token file or from its Ketta twin,
        // gives back the shipped example's bytes exactly.
        QCOMPARE(twin.saved, example);
        QCOMPARE(cr.saved, twin.saved);

        QVERIFY(twin.checked);
        QCOMPARE(cr.checked, twin.checked);
        QCOMPARE(cr.checkMessages, twin.checkMessages);
        QCOMPARE(cr.checkedText, twin.checkedText);
    }

    void ombrelImport()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        QVERIFY(writeBytes(path(QStringLiteral("ombrel.tkn")),
                           "(\x8E\x62\r\n; Factor specifications...\r\n; aab\r\n"));
        sp.answerButton(QStringLiteral("OK"));
        // The Ombrel import shows one information prompt and reads no specifications: the marker
        // and specification lines stay in the text and the groups are the two padding ones. The
        // non-ASCII byte becomes the UTF-8 text the comparison expects.
        TokenDoc* doc = openTokens(path(QStringLiteral("ombrel.tkn")), importOmbrel);

        QCOMPARE(sp.records.size(), 1);
        QCOMPARE(sp.records.at(0).icon, Prompts::Information);
        QCOMPARE(sp.records.at(0).caption, QStringLiteral("Pellamor"));
        QCOMPARE(sp.records.at(0).text,
                 QStringLiteral("Warning:  Factor specifications for Pellamor/Ombrel files can only be read on a Mac."));
        QCOMPARE(doc->text(), QString::fromUtf8("(\xC3\xA9\x62\n; Factor specifications...\n; aab\n"));
        QCOMPARE(renderSpecs(gFactorSpecs), (QStringList{"?:..", "?:.."}));
    }

    void importedFileSavesInCurrentFormat()
    {
        const QString file = path(QStringLiteral("saved.tok"));
        // A Ketta file saves in the current format: the "[Data]" tag and the resources section are
        // gone, text and factors are UTF-8, and the pairs become "; " lines after the marker.
        QVERIFY(writeBytes(file, "[Data]\r\n(\xE9\x62\r\n[Resources]\r\nGroups=2\r\nk=\xE9\x62\r\nk=\xE9\r\nk=xy\r\nk=/\r\n"));
        TokenDoc* doc = openTokens(file, importKetta);
        QVERIFY(doc->writeFile());
        QCOMPARE(fileBytes(file), QByteArray("(\xC3\xA9\x62\r\n; Factor specifications...\r\n"
                                             "; \xC3\xA9\xC3\xA9\x62\r\n; /xy\r\n"));
    }

    // A file whose last specification line holds the marker's text, without
    // a line end, saves back to the very same bytes.
    void markerTextInTheLastSpecificationSavesAsRead()
    {
        const QByteArray bytes("(ab\r\n; Factor specifications...\r\n; aab\r\n"
                               "; bb; Factor specifications...");
        const QString file = path(QStringLiteral("marker.tkn"));
        QVERIFY(writeBytes(file, bytes));
        TokenDoc* doc = openTokens(file);
        // Without a line end the last line is no marker, so the second specification keeps the
        // marker's text, and the save writes it back at the end with no CR LF.
        QCOMPARE(renderSpecs(gFactorSpecs), (QStringList{"a:ab", "b:b; Factor specifications..."}));
        QVERIFY(doc->writeFile());
        QCOMPARE(fileBytes(file), bytes);
    }

    // Before the last line no form of the file reads back: the save is refused.
    void markerTextInAnEarlierSpecificationIsRefused()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        const QString file = path(QStringLiteral("refused.tkn"));
        // The file holds "old" beforehand, so the check after the refused save shows the file was
        // left untouched.
        QVERIFY(writeBytes(file, "old"));
        newDocument(tokn, QString());
        auto* doc = static_cast<TokenDoc*>(gDoc[tokn]);
        doc->setText(QStringLiteral("(ab\n"));
        doc->setFileName(file);
        // Group 2 is not the last, so its line would end with the marker's text followed by CR LF,
        // which a read takes as the marker.
        gFactorSpecs = parseSpecs({"a:ab", "b:b; Factor specifications...", "c:cd"});
        sp.answerButton(QStringLiteral("OK"));
        // writeFile returns false, shows a critical prompt naming group #2 by its 1-based number
        // and leaves the document modified.
        QVERIFY(!doc->writeFile());
        QCOMPARE(sp.last().caption, QStringLiteral("Save failed"));
        QCOMPARE(sp.last().icon, Prompts::Critical);
        QCOMPARE(sp.last().text,
                 QStringLiteral("The factor specification of group #2 ends with \"; Factor "
                                "specifications...\", which would be read back as the start of the "
                                "specifications. Change it in the factor specification dialog and "
                                "save again."));
        QCOMPARE(fileBytes(file), QByteArray("old"));
        QVERIFY(doc->isModified());
    }

    void failedOpenKeepsSpecifications()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        gFactorSpecs = parseSpecs({"a:ab", "b:bc", "c:cd", "d:de", "e:ef"});
        sp.answerButton(QStringLiteral("OK"));
        // The directory does not exist, so the open fails. A document is still returned, empty and
        // titled with the file name, and the five preset specifications stay.
        TokenDoc* doc = openTokens(path(QStringLiteral("missing/none.tkn")));

        QCOMPARE(sp.last().caption, QStringLiteral("Open failed"));
        QCOMPARE(sp.last().icon, Prompts::Critical);
        QVERIFY(sp.last().text.startsWith(QStringLiteral("Could not open file for reading: ")));
        QVERIFY(doc->text().isEmpty());
        QCOMPARE(gFactorSpecs.size(), 5);
        QCOMPARE(doc->title(), QStringLiteral("none.tkn"));
    }

    void failedWriteKeepsEverything()
    {
        ScriptedPrompts& sp = scriptedPrompts();
        newDocument(tokn, QString());
        auto* doc = static_cast<TokenDoc*>(gDoc[tokn]);
        doc->setText(QStringLiteral("(ab\n"));
        // Writing into a directory that does not exist fails with the caption "Open failed" too,
        // and the document stays modified.
        doc->setFileName(path(QStringLiteral("missing/out.tkn")));
        sp.answerButton(QStringLiteral("OK"));
        QVERIFY(!doc->writeFile());
        QCOMPARE(sp.last().caption, QStringLiteral("Open failed"));
        QVERIFY(sp.last().text.startsWith(QStringLiteral("Could not open file for writing: ")));
        QVERIFY(doc->isModified());
    }

    void newDocumentKeepsSpecifications_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        // newDocument keeps the current specifications and pads them to at least two groups with
        // "?:..", and the new document starts unmodified.
        QTest::newRow("five kept") << QStringList{"a:ab", "b:bc", "c:cd", "d:de", "e:ef"}
                                   << QStringList{"a:ab", "b:bc", "c:cd", "d:de", "e:ef"};
        QTest::newRow("one padded") << QStringList{"a:ab"} << QStringList{"a:ab", "?:.."};
        QTest::newRow("none padded") << QStringList{} << QStringList{"?:..", "?:.."};
    }
    void newDocumentKeepsSpecifications()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        gFactorSpecs = parseSpecs(before);
        newDocument(tokn, QString());
        QCOMPARE(renderSpecs(gFactorSpecs), after);
        QVERIFY(!gDoc[tokn]->isModified());
    }

    void setNumberOfGroups_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("specs");
        QTest::addColumn<bool>("modified");

        // The prompt offers the current count with the range 2..62. A smaller answer drops the
        // last groups, a larger one appends "?:.." groups, and only a change marks the document
        // modified.
        QTest::newRow("five to three") << 5 << 3 << true << QStringList{"a:ab", "b:bc", "c:cd"} << true;
        QTest::newRow("three to five")
            << 3 << 5 << true << QStringList{"a:ab", "b:bc", "c:cd", "?:..", "?:.."} << true;
        QTest::newRow("same number") << 3 << 3 << true << QStringList{"a:ab", "b:bc", "c:cd"} << false;
        QTest::newRow("cancelled") << 3 << 5 << false << QStringList{"a:ab", "b:bc", "c:cd"} << false;
    }
    void setNumberOfGroups()
    {
        QFETCH(int, from);
        QFETCH(int, answer);
        QFETCH(bool, ok);
        QFETCH(QStringList, specs);
        QFETCH(bool, modified);

        ScriptedPrompts& sp = scriptedPrompts();
        gFactorSpecs = parseSpecs(QStringList{"a:ab", "b:bc", "c:cd", "d:de", "e:ef"}.mid(0, from));
        newDocument(tokn, QString());
        auto* doc = static_cast<TokenDoc*>(gDoc[tokn]);
        // gTokensChecked is set first, so the last check shows that setNumberOfGroups leaves it
        // set in every row.
        gTokensChecked = true;
        // answerInt scripts the reply to the integer prompt, and ok false answers it with Cancel.
        sp.answerInt(answer, ok);
        doc->setNumberOfGroups();

        QCOMPARE(sp.last().kind, QStringLiteral("int"));
        QCOMPARE(sp.last().caption, QStringLiteral("Set number of groups"));
        QCOMPARE(sp.last().text, QStringLiteral("Number of groups"));
        QCOMPARE(sp.last().initial, QStringLiteral("%1 (2..62)").arg(from));
        QCOMPARE(renderSpecs(gFactorSpecs), specs);
        QCOMPARE(doc->isModified(), modified);
        QVERIFY(gTokensChecked);
    }

    void dialogShownBelowTheWindow()
    {
        // A new token document creates the specification dialog, shares it through gSpecifyDlg,
        // shows it and leaves it without a parent; its text window has a cursor position label.
        newDocument(tokn, QString());
        auto* doc = static_cast<TokenDoc*>(gDoc[tokn]);
        QVERIFY(gSpecifyDlg);
        QCOMPARE(gSpecifyDlg, doc->specifyDlg);
        QVERIFY(gSpecifyDlg->isVisible());
        QCOMPARE(gSpecifyDlg->parentWidget(), nullptr);
        QVERIFY(doc->textWin()->mCursorPosLabel);
    }

    void closingTakesTheDialogs()
    {
        newDocument(tokn, QString());
        // A QPointer turns null when its object is deleted, so the checks after closeTokens show
        // both dialogs destroyed, not just the globals cleared; a plain QWidget is set as gFindDlg
        // to see that closing deletes what it holds.
        QPointer<SpecifyDlg> specify = gSpecifyDlg;
        QPointer<QWidget> find = new QWidget;
        gFindDlg = find;
        gTokensChecked = true;

        closeTokens();
        QVERIFY(specify.isNull());
        QVERIFY(find.isNull());
        QVERIFY(!gSpecifyDlg);
        QVERIFY(!gFindDlg);
        QVERIFY(!gTokensChecked);
    }

    void lateDeletionKeepsTheReplacementsDialog()
    {
        // Closing without flushDeletes leaves the old dialog pending deletion while the next
        // document creates its own; the flush must delete only the old one and leave gSpecifyDlg
        // on the replacement.
        newDocument(tokn, QString());
        QPointer<SpecifyDlg> old = gSpecifyDlg;
        gDoc[tokn]->setModified(false);
        closeDocument(tokn);
        newDocument(tokn, QString());
        QPointer<SpecifyDlg> replacement = gSpecifyDlg;
        QVERIFY(replacement != old);

        flushDeletes();
        QVERIFY(old.isNull());
        QVERIFY(!replacement.isNull());
        QCOMPARE(gSpecifyDlg, replacement.data());
    }
};

PELLAMOR_TEST_MAIN(TestTokenDoc)
#include "tst_tokendoc.moc"
