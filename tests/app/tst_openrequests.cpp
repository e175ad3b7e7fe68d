#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "framework/busy.h"
#include "framework/openrequests.h"
#include "framework/velkdoc.h"
#include "framework/velkwin.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const int kProgramStartMs = 30000;

QByteArray frame(const QByteArray& path)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(quint32(path.size()), bytes.data());
    return bytes + path;
}

// A socket file that nobody listens on, as a crashed program leaves it.
bool makeStaleSocket(const QString& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof(address.sun_path) - 1);
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return bound && QFileInfo::exists(path);
}

QString docFile(DocKind kind)
{
    return gDoc[kind] ? gDoc[kind]->fileName() : QString();
}

} // namespace

class TestOpenRequests : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mDir;
    int mServerCount = 0;

    QString path(const QString& name) const { return mDir.filePath(name); }

    // Each test listens under a name of its own, inside the test's folder.
    QString newServerName() { return path(QStringLiteral("server%1").arg(++mServerCount)); }

    QString writeConditions(const QString& name, const QString& text = QStringLiteral("(1\n(2)\n"))
    {
        const QString file = path(name);
        writeBytes(file, text.toUtf8());
        return file;
    }

    // The program as a process of its own, listening under serverName.
    bool startProgram(QProcess* process, const QString& serverName, const QStringList& arguments)
    {
        const QString program = qEnvironmentVariable("PELLAMOR_PROGRAM");
        if (program.isEmpty())
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELLAMOR_SERVER_NAME"), serverName);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(mDir.path());
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(program, arguments);
        return process->waitForStarted(kProgramStartMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
    }

    void init()
    {
        closeAllDocuments();
        scriptedPrompts().clear();
    }

    void cleanup()
    {
        QVERIFY(scriptedPrompts().allAnswered());
        closeAllDocuments();
    }

    // A running command may be using the document a request would replace.
    void requestWaitsForRunningCommand()
    {
        const QString first = writeConditions(QStringLiteral("first.cnd"));
        const QString second = writeConditions(QStringLiteral("second.cnd"));
        const QString third = writeConditions(QStringLiteral("third.cnd"));

        requestOpen(first);
        QCOMPARE(docFile(cond), first);

        {
            EngineBusy busy;
            requestOpen(second);
            requestOpen(third);
            QCOMPARE(docFile(cond), first);
        }
        // Not even as the command's mark ends: the command may not be done yet.
        QCOMPARE(docFile(cond), first);
        QTRY_COMPARE(docFile(cond), third);
        QCOMPARE(scriptedPrompts().beeps, 0);
        QVERIFY(gDoc[cond]->window->isVisible());
    }

    void serverAnswers_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("starterEnds");
        QTest::addColumn<bool>("inPieces");
        QTest::addColumn<char>("answer");
        QTest::addColumn<QString>("opened");

        const QByteArray name = QFile::encodeName(path(QStringLiteral("données.cnd")));
        const QByteArray longest = '/' + QByteArray(OpenRequest::kMaxPathBytes - 1, 'n');
        QTest::newRow("taken and opened") << frame(name) << true << false << 'A' << QFile::decodeName(name);
        QTest::newRow("in pieces") << frame(name) << true << true << 'A' << QFile::decodeName(name);
        QTest::newRow("longest path") << frame(longest) << true << false << 'A' << QString::fromLatin1(longest);
        QTest::newRow("starter gave up") << frame(name) << false << false << 'A' << QString();
        QTest::newRow("relative path") << frame("x.cnd") << true << false << 'R' << QString();
        QTest::newRow("empty path") << frame("") << true << false << 'R' << QString();
        QTest::newRow("path too long") << frame(longest + 'n').left(4) << true << false << 'R' << QString();
        QTest::newRow("not UTF-8") << frame("/a\xFF.cnd") << true << false << 'R' << QString();
        QTest::newRow("null in path") << frame(QByteArray("/a\0b.cnd", 8)) << true << false << 'R' << QString();
    }

    void serverAnswers()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, starterEnds);
        QFETCH(bool, inPieces);
        QFETCH(char, answer);
        QFETCH(QString, opened);

        QStringList opens;
        OpenRequestServer server([&opens](const QString& p) { opens << p; });
        const QString name = newServerName();
        QVERIFY(server.listen(name));

        QLocalSocket starter;
        starter.connectToServer(name);
        QVERIFY(starter.waitForConnected(1000));
        if (inPieces) {
            for (char c : request) {
                starter.putChar(c);
                starter.flush();
                QTest::qWait(1);
            }
        } else {
            starter.write(request);
            starter.flush();
        }
        QTRY_VERIFY(starter.bytesAvailable() > 0);
        char got = 0;
        QVERIFY(starter.getChar(&got));
        QCOMPARE(got, answer);
        if (starterEnds) {
            starter.putChar(OpenRequest::kStarterEnds);
            starter.flush();
        }
        starter.disconnectFromServer();

        if (opened.isEmpty()) {
            QTest::qWait(100);
            QVERIFY(opens.isEmpty());
        } else {
            QTRY_COMPARE(opens, QStringList{opened});
        }
    }

    // In each case the starter opens the file itself, and soon.
    void handOverFails()
    {
        const QString file = path(QStringLiteral("a.cnd"));
        QElapsedTimer clock;
        clock.start();

        QVERIFY(!handOverOpenRequest(newServerName(), file, 300));

        const QString stale = newServerName();
        QVERIFY(makeStaleSocket(stale));
        QVERIFY(!handOverOpenRequest(stale, file, 300));
        QVERIFY(clock.elapsed() < 250);

        // A program that takes the connection but does not answer in time
        // (this thread serves no events while the starter waits).
        QLocalServer silent;
        const QString silentName = newServerName();
        QVERIFY(silent.listen(silentName));
        clock.restart();
        QVERIFY(!handOverOpenRequest(silentName, file, 300));
        QVERIFY(clock.elapsed() >= 290);
        QVERIFY(clock.elapsed() < 2000);
        QVERIFY(silent.waitForNewConnection(0));
        delete silent.nextPendingConnection();

        // Nothing to hand over: not even a connection.
        QVERIFY(!handOverOpenRequest(silentName, QString(), 300));
        QVERIFY(!handOverOpenRequest(silentName, '/' + QString(OpenRequest::kMaxPathBytes, QLatin1Char('n')), 300));
        QVERIFY(!silent.waitForNewConnection(0));
    }

    void listenKeepsLiveProgramAndReplacesStaleSocket()
    {
        const QString name = newServerName();
        OpenRequestServer first([](const QString&) {});
        QVERIFY(first.listen(name));
        OpenRequestServer second([](const QString&) {});
        QVERIFY(!second.listen(name));
        QVERIFY(first.isListening());

        const QString stale = newServerName();
        QVERIFY(makeStaleSocket(stale));
        OpenRequestServer third([](const QString&) {});
        QVERIFY(third.listen(stale));
        QVERIFY(!handOverOpenRequest(stale, QStringLiteral("/x.cnd"), 100)); // listens, but serves no events here
    }

    // This test program is the running one; the real program starts second.
    void secondStartHandsFileToRunningProgram()
    {
        const QString file = writeConditions(QStringLiteral("handed.cnd"), QStringLiteral("(1\n(3)\n"));
        const QString name = newServerName();
        OpenRequestServer server;
        QVERIFY(server.listen(name));

        QProcess second;
        // A name relative to the starter's own working directory.
        QVERIFY2(startProgram(&second, name, {QStringLiteral("handed.cnd")}), "PELLAMOR_PROGRAM names no program");
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, kProgramStartMs);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QTRY_COMPARE(docFile(cond), file);
        QCOMPARE(static_cast<TextDoc*>(gDoc[cond])->text(), QStringLiteral("(1\n(3)\n"));
        QVERIFY(gDoc[cond]->window->isVisible());
    }

    // A crashed program's socket does not stop the next start from serving.
    void startAfterCrashServesLaterStarts()
    {
        writeConditions(QStringLiteral("own.cnd"));
        const QString later = writeConditions(QStringLiteral("later.cnd"));
        const QString name = newServerName();
        QVERIFY(makeStaleSocket(name));

        QProcess program;
        QVERIFY2(startProgram(&program, name, {QStringLiteral("own.cnd")}), "PELLAMOR_PROGRAM names no program");
        // Until it listens, the socket refuses at once.
        QTRY_VERIFY_WITH_TIMEOUT(handOverOpenRequest(name, later, 2000) || program.state() == QProcess::NotRunning,
                                 kProgramStartMs);
        QCOMPARE(program.state(), QProcess::Running);
        program.kill();
        program.waitForFinished(5000);
    }
};

PELLAMOR_TEST_MAIN(TestOpenRequests)
#include "tst_openrequests.moc"
