#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "framework/busy.h"
#include "documents/textdoc.h"
#include "windows/textwin.h"
#include "framework/openrequests.h"
#include "framework/velkapp.h"
#include "framework/velkdoc.h"
#include "framework/velkwin.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <QMessageBox>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

sockaddr_un addressOf(const char* path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof(address.sun_path) - 1);
    return address;
}

// A socket file that nobody listens on, as a crashed program leaves it.
bool makeStaleSocket(const QString& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(QFile::encodeName(path).constData());
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return bound && QFileInfo::exists(path);
}

// A socket listening at path, served by plain system calls; -1 when it fails.
int listeningSocket(const char* path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// ---- Helper processes ----
//
// The test executable doubles as the other processes the tests need: run
// with PELLAMOR_TEST_ROLE set, it plays that role on PELLAMOR_TEST_SOCKET
// with plain system calls and ends.

const char* const kRoleVariable = "PELLAMOR_TEST_ROLE";
const char* const kSocketVariable = "PELLAMOR_TEST_SOCKET";
const char* const kRecordVariable = "PELLAMOR_TEST_RECORD";

long long nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

void record(const char* file, const QByteArray& bytes)
{
    const int fd = open(file, O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (fd >= 0) {
        (void)!write(fd, bytes.constData(), size_t(bytes.size()));
        close(fd);
    }
}

// Listens where the program would and writes down every byte it is sent.
int listenAndRecord(const char* path, const char* file)
{
    const int server = listeningSocket(path);
    if (server < 0)
        return 2;
    chmod(path, 0777);
    record(file, QByteArray());
    for (;;) {
        const int client = accept(server, nullptr, nullptr);
        if (client < 0)
            continue;
        pollfd wait{client, POLLIN, 0};
        char buffer[8192];
        while (poll(&wait, 1, 1000) > 0) {
            const ssize_t n = read(client, buffer, sizeof(buffer));
            if (n <= 0)
                break;
            record(file, QByteArray(buffer, int(n)));
        }
        close(client);
    }
}

// Asks the program to open a file as a start would, and writes down its answer.
int startAndRecord(const char* path, const char* file)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(path);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        record(file, "no connection");
        return 0;
    }
    const QByteArray request = frame("/etc/passwd.cnd") + OpenRequest::kStarterEnds;
    // A program that drops the connection at once must not end this one
    // with SIGPIPE before it has written down what it got.
    (void)!send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    pollfd wait{fd, POLLIN, 0};
    char answer = 0;
    if (poll(&wait, 1, 3000) > 0 && read(fd, &answer, 1) == 1)
        record(file, QByteArray("answer ") + answer);
    else
        record(file, "no answer");
    return 0;
}

// Opens connections as fast as it can, as many as it may, holds them all
// for two seconds and ends.
int flood(const char* path)
{
    const sockaddr_un address = addressOf(path);
    const long long end = nowMs() + 2000;
    while (nowMs() < end) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            usleep(1000);
            continue;
        }
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            close(fd);
            usleep(1000);
        }
    }
    return 0;
}

int actInRole()
{
    const char* role = std::getenv(kRoleVariable);
    if (!role)
        return -1;
    const char* path = std::getenv(kSocketVariable);
    const char* file = std::getenv(kRecordVariable);
    if (!std::strcmp(role, "listen"))
        return listenAndRecord(path, file);
    if (!std::strcmp(role, "start"))
        return startAndRecord(path, file);
    if (!std::strcmp(role, "flood"))
        return flood(path);
    return 3;
}

// Connections to the socket at socketPath that wait to be accepted: the
// system lists each under the listening socket's path, with no inode until
// it is accepted.
int connectionsWaiting(const QString& socketPath)
{
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray unaccepted = " 0 " + QFile::encodeName(socketPath);
    int count = 0;
    for (const QByteArray& line : table.readAll().split('\n'))
        count += line.endsWith(unaccepted);
    return count;
}

// Waits, without serving events, until count connections wait to be
// accepted at socketPath: whatever the machine's load, the program then
// finds them all queued when it next looks.
bool waitUntilQueued(const QString& socketPath, int count)
{
    const QDeadlineTimer deadline(kProgramStartMs);
    while (connectionsWaiting(socketPath) != count) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

int openDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

// What keeps a test from running this program as another user, with the
// shared folder as their meeting place; empty when nothing does.
QString noOtherUser(const QString& sharedFolder)
{
    if (geteuid() != 0)
        return QStringLiteral("running as a user who cannot act as another one; run as root to test this");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty() || !getpwnam("nobody")
        || !getgrnam("nogroup"))
        return QStringLiteral("no setpriv or user nobody to act as another user");
    return nobodyCannotReach({sharedFolder});
}

// A place in a folder of our own inside base, as the program makes it; the
// folder is not made yet.
OpenRequestPlace ownPlaceIn(const QTemporaryDir& base)
{
    OpenRequestPlace place;
    place.folder = base.filePath(QStringLiteral("own"));
    place.folderKind = OpenRequestPlace::OwnFolder;
    place.socketPath = place.folder + QStringLiteral("/pellamor");
    return place;
}

bool makePrivateFolder(const QString& folder)
{
    return QDir().mkdir(folder) && chmod(QFile::encodeName(folder).constData(), 0700) == 0;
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
    bool startProgram(QProcess* process, const QString& serverName, const QStringList& arguments,
                      const QProcessEnvironment& extra = QProcessEnvironment(),
                      QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels)
    {
        const QString program = qEnvironmentVariable("PELLAMOR_PROGRAM");
        if (program.isEmpty())
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (serverName.isEmpty())
            env.remove(QStringLiteral("PELLAMOR_SERVER_NAME"));
        else
            env.insert(QStringLiteral("PELLAMOR_SERVER_NAME"), serverName);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(extra);
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(mDir.path());
        process->setProcessChannelMode(channels);
        process->start(program, arguments);
        return process->waitForStarted(kProgramStartMs);
    }

    // This test executable in one of its helper roles, as the user nobody
    // when asOther.
    bool startRole(QProcess* process, const char* role, const QString& socketPath,
                   const QString& recordFile = QString(), bool asOther = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kRoleVariable), QLatin1String(role));
        env.insert(QLatin1String(kSocketVariable), socketPath);
        env.insert(QLatin1String(kRecordVariable), recordFile);
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        QString program = QCoreApplication::applicationFilePath();
        QStringList arguments;
        if (asOther) {
            arguments = asUserNobody(program);
            program = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        }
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

    // The program busy (a long open, an analysis, a loaded machine) for
    // longer than a connection may take to send its request, around its
    // exchange with a start: a start told "taken" ends, so its file must open
    // here, and once.
    void busyProgramOpensEveryFileTaken_data()
    {
        QTest::addColumn<int>("passes");  // of the event loop before the program is busy
        QTest::addColumn<int>("busyMs");
        QTest::newRow("busy once accepted") << 1 << OpenRequest::kConnectionMs + 100;
        QTest::newRow("busy longer once accepted") << 1 << OpenRequest::kConnectionMs + 700;
        QTest::newRow("busy after a second pass") << 2 << OpenRequest::kConnectionMs + 400;
    }

    void busyProgramOpensEveryFileTaken()
    {
        QFETCH(int, passes);
        QFETCH(int, busyMs);
        QStringList opens;
        OpenRequestServer server([&opens](const QString& p) { opens << p; });
        const QString name = newServerName();
        QVERIFY(server.listen(name));
        const QString file = path(QStringLiteral("busy.cnd"));

        // The start waits long enough for a program that is busy this long.
        std::atomic<int> taken{-1};
        std::thread start([&] { taken = handOverOpenRequest(name, file, busyMs + 3000); });
        const auto join = qScopeGuard([&start] { start.join(); });
        QVERIFY(waitUntilQueued(name, 1));
        for (int i = 0; i < passes; ++i)
            QCoreApplication::processEvents();
        QThread::msleep(busyMs);
        QTRY_VERIFY_WITH_TIMEOUT(taken.load() >= 0, 10000);
        QCOMPARE(taken.load(), 1);
        QTRY_COMPARE(opens, QStringList{file});
        QTest::qWait(200);
        QCOMPARE(opens, QStringList{file});
    }

    // While the program is held (stopped, or busy for seconds), starts that
    // give up waiting for its answer leave their tries queued. Once it goes
    // on, each of those ends as soon as it is read, and takes no place from
    // the live start queued behind them.
    void abandonedTriesLeaveRoomForLiveStart_data()
    {
        QTest::addColumn<int>("abandoned");
        for (int n : {0, OpenRequest::kMaxConnections - 1, OpenRequest::kMaxConnections, 20})
            QTest::addRow("%d abandoned", n) << n;
    }

    void abandonedTriesLeaveRoomForLiveStart()
    {
        QFETCH(int, abandoned);
        QStringList opens;
        OpenRequestServer server([&opens](const QString& p) { opens << p; });
        const QString name = newServerName();
        QVERIFY(server.listen(name));

        // No events are served meanwhile: each start sends its request and
        // gives up before any answer can come.
        for (int i = 0; i < abandoned; ++i)
            QVERIFY(!handOverOpenRequest(name, path(QStringLiteral("abandoned-%1.cnd").arg(i)), 1));
        const QString live = path(QStringLiteral("live.cnd"));
        std::atomic<int> taken{-1};
        std::thread start([&] { taken = handOverOpenRequest(name, live, kProgramStartMs); });
        const auto join = qScopeGuard([&start] { start.join(); });
        QVERIFY(waitUntilQueued(name, abandoned + 1));

        QTRY_VERIFY_WITH_TIMEOUT(taken.load() >= 0, kProgramStartMs);
        QCOMPARE(taken.load(), 1);
        QTRY_COMPARE(opens, QStringList{live});
        QTest::qWait(200);
        QCOMPARE(opens, QStringList{live});
    }

    // In each case the starter opens the file itself, and soon.
    void handOverFails()
    {
        const QString file = path(QStringLiteral("a.cnd"));
        QElapsedTimer clock;
        clock.start();

        // At once, not when a long wait runs out.
        QVERIFY(!handOverOpenRequest(newServerName(), file, kProgramStartMs));
        const QString stale = newServerName();
        QVERIFY(makeStaleSocket(stale));
        QVERIFY(!handOverOpenRequest(stale, file, kProgramStartMs));
        QVERIFY2(clock.elapsed() < kProgramStartMs / 2, qPrintable(QString::number(clock.elapsed())));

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

        // A program that answers "accepted" and then reads nothing more: the
        // starter's last byte cannot go out, so the file was not taken.
        const QString deafName = newServerName();
        const int deaf = listeningSocket(QFile::encodeName(deafName).constData());
        QVERIFY(deaf >= 0);
        std::thread program([deaf] {
            const int client = accept(deaf, nullptr, nullptr);
            char request[256];
            (void)!read(client, request, sizeof(request));
            shutdown(client, SHUT_RD);
            (void)!send(client, &OpenRequest::kAccepted, 1, MSG_NOSIGNAL);
            pollfd gone{client, POLLRDHUP, 0};
            poll(&gone, 1, 3000);
            close(client);
        });
        const bool taken = handOverOpenRequest(deafName, file, 2000);
        program.join();
        close(deaf);
        QVERIFY(!taken);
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

    // ---- Where the program listens ----

    void placeIsPrivate_data()
    {
        QTest::addColumn<QString>("runtime");    // "private", "open", "link", "relative" or "" (not set)
        QTest::addColumn<QString>("ownFolder");  // before the start: "", "private", "open", "link", "other user's"
        QTest::addColumn<QString>("name");       // PELLAMOR_SERVER_NAME
        QTest::addColumn<QString>("expected");   // "runtime/...", "own/...", "as given" or "" (no place)

        QTest::newRow("runtime folder") << "private" << "" << "" << "runtime/pellamor";
        QTest::newRow("runtime folder, name given") << "private" << "" << "mine" << "runtime/mine";
        QTest::newRow("runtime folder others may enter") << "open" << "" << "" << "own/pellamor";
        QTest::newRow("runtime folder is a link") << "link" << "" << "" << "own/pellamor";
        QTest::newRow("runtime folder given relative") << "relative" << "" << "" << "own/pellamor";
        QTest::newRow("no runtime folder") << "" << "" << "" << "own/pellamor";
        QTest::newRow("own folder made earlier") << "" << "private" << "" << "own/pellamor";
        QTest::newRow("own folder open to others") << "" << "open" << "" << "";
        QTest::newRow("own folder is a link") << "" << "link" << "" << "";
        QTest::newRow("own folder of another user") << "" << "other user's" << "" << "";
        QTest::newRow("full path given") << "open" << "open" << "/somewhere/chosen" << "as given";
    }

    void placeIsPrivate()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, ownFolder);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        if (ownFolder == QLatin1String("other user's") && geteuid() != 0)
            QSKIP("only root can make a folder of another user");

        QTemporaryDir base;
        const auto makeFolder = [&base](const QString& folderName, const QString& kind) {
            const QString folder = base.filePath(folderName);
            if (kind == QLatin1String("link")) {
                QDir(base.path()).mkdir(QStringLiteral("target"));
                chmod(QFile::encodeName(base.filePath(QStringLiteral("target"))).constData(), 0700);
                QFile::link(base.filePath(QStringLiteral("target")), folder);
            } else if (!kind.isEmpty()) {
                QDir(base.path()).mkdir(folderName);
                chmod(QFile::encodeName(folder).constData(), kind == QLatin1String("open") ? 0755 : 0700);
                if (kind == QLatin1String("other user's"))
                    (void)!chown(QFile::encodeName(folder).constData(), getpwnam("nobody")->pw_uid, 0);
            }
            return folder;
        };
        const bool relative = runtime == QLatin1String("relative");
        const QString runtimeFolder = makeFolder(QStringLiteral("run"), relative ? QStringLiteral("private") : runtime);
        QVERIFY(QDir(base.path()).mkdir(QStringLiteral("tmp")));
        const QString own = base.filePath(QStringLiteral("tmp/pellamor-%1").arg(geteuid()));
        makeFolder(QStringLiteral("tmp/pellamor-%1").arg(geteuid()), ownFolder);

        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray oldTemp = qgetenv("TMPDIR");
        const QByteArray oldName = qgetenv("PELLAMOR_SERVER_NAME");
        const QString oldWorkingFolder = QDir::currentPath();
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_RUNTIME_DIR", oldRuntime);
            qputenv("TMPDIR", oldTemp);
            qputenv("PELLAMOR_SERVER_NAME", oldName);
            QDir::setCurrent(oldWorkingFolder);
        });
        if (runtime.isEmpty()) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else if (relative) {
            // A private folder, but named relative to the working folder.
            QVERIFY(QDir::setCurrent(base.path()));
            qputenv("XDG_RUNTIME_DIR", "run");
        } else {
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder));
        }
        qputenv("TMPDIR", QFile::encodeName(base.filePath(QStringLiteral("tmp"))));
        qputenv("PELLAMOR_SERVER_NAME", QFile::encodeName(name));

        const OpenRequestPlace place = openRequestPlace();
        QString got = place.socketPath;
        if (got.startsWith(runtimeFolder + QLatin1Char('/')))
            got.replace(0, runtimeFolder.size(), QStringLiteral("runtime"));
        else if (got.startsWith(own + QLatin1Char('/')))
            got.replace(0, own.size(), QStringLiteral("own"));
        else if (!got.isEmpty() && got == name)
            got = QStringLiteral("as given");
        QCOMPARE(got, expected);
        QCOMPARE(place.isUsable(), !expected.isEmpty());
        if (expected.startsWith(QLatin1String("own"))) {
            struct stat info;
            QCOMPARE(lstat(QFile::encodeName(own).constData(), &info), 0);
            QCOMPARE(info.st_mode & 07777, mode_t(0700));
        }
    }

    // A folder spoiled after the start is not used again.
    void placeIsCheckedBeforeEachUse()
    {
        QTemporaryDir base;
        const OpenRequestPlace place = ownPlaceIn(base);
        QVERIFY(makePrivateFolder(place.folder));
        QVERIFY(place.isUsable());

        QVERIFY(chmod(QFile::encodeName(place.folder).constData(), 0755) == 0);
        OpenRequestServer server([](const QString&) {});
        QCOMPARE(startOrHandOver(&server, place, path(QStringLiteral("a.cnd")), 300), StartRole::Alone);
        QVERIFY(!server.isListening());
        QVERIFY(!QFileInfo::exists(place.socketPath));
        QVERIFY(!QFileInfo::exists(place.lockPath()));
    }

    // The program still starts, on its own, and says why.
    void folderNotPrivateRunsAloneAndSaysSo()
    {
        QTemporaryDir base;
        const QString own = base.filePath(QStringLiteral("pellamor-%1").arg(geteuid()));
        QVERIFY(QDir(base.path()).mkdir(QFileInfo(own).fileName()));
        QVERIFY(chmod(QFile::encodeName(own).constData(), 0777) == 0);
        writeConditions(QStringLiteral("alone.cnd"));

        QProcessEnvironment env;
        env.insert(QStringLiteral("TMPDIR"), base.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString());
        QProcess program;
        QVERIFY2(startProgram(&program, QString(), {QStringLiteral("alone.cnd")}, env, QProcess::SeparateChannels),
                 "PELLAMOR_PROGRAM names no program");
        QByteArray errors;
        QTRY_VERIFY_WITH_TIMEOUT((errors += program.readAllStandardError()).contains("only this user can enter"),
                                 kProgramStartMs);
        QTest::qWait(300);
        QCOMPARE(program.state(), QProcess::Running);
        QCOMPARE(QDir(own).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList());
        program.kill();
        program.waitForFinished(5000);
    }

    // A socket address holds a path of 107 bytes at most, at both ends. A
    // start that cannot listen there says so, neither locks nor listens, and
    // a later start with a file opens it at once instead of waiting for a
    // hand-over. Either way the later start's file opens once, and soon.
    void socketPathLengthIsOneLimit_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("fits");
        QTest::newRow("106 bytes") << 106 << true;
        QTest::newRow("107 bytes") << 107 << true;
        QTest::newRow("108 bytes") << 108 << false;
    }

    void socketPathLengthIsOneLimit()
    {
        QFETCH(int, bytes);
        QFETCH(bool, fits);
        // The program's own folder and socket name inside the temporary folder.
        const QString below = QStringLiteral("/pellamor-%1/pellamor").arg(geteuid());
        const QString base = path(QStringLiteral("long-%1-").arg(bytes));
        const int padding = bytes - int(QFile::encodeName(base + below).size());
        QVERIFY(padding > 0);
        const QString temp = base + QString(padding, QLatin1Char('t'));
        QCOMPARE(QFile::encodeName(temp + below).size(), bytes);
        QVERIFY(QDir().mkpath(temp));
        const QString first = writeConditions(QStringLiteral("first-%1.cnd").arg(bytes));
        const QString second = writeConditions(QStringLiteral("second-%1.cnd").arg(bytes));
        QProcessEnvironment env;
        env.insert(QStringLiteral("TMPDIR"), temp);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString());
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("pellamor.open.debug=true"));
        QProcess running;
        QProcess later;
        const auto stop = qScopeGuard([&] {
            for (QProcess* p : {&running, &later}) {
                p->kill();
                p->waitForFinished(5000);
            }
        });
        QByteArray runningSaid;
        QByteArray laterSaid;
        const auto said = [&] {
            runningSaid += running.readAllStandardError();
            if (later.isOpen())
                laterSaid += later.readAllStandardError();
            return runningSaid + laterSaid;
        };
        const QByteArray tooLong = "too long for a socket address";

        QElapsedTimer clock;
        clock.start();
        QVERIFY2(startProgram(&running, QString(), {QFileInfo(first).fileName()}, env, QProcess::SeparateChannels),
                 "PELLAMOR_PROGRAM names no program");
        QTRY_VERIFY_WITH_TIMEOUT(said().contains("opening " + QFile::encodeName(first)), kProgramStartMs);
        // What a start costs on this machine now: a loaded machine slows both.
        const qint64 startMs = clock.elapsed();
        QCOMPARE(runningSaid.count(tooLong), fits ? 0 : 1);
        QCOMPARE(QFileInfo::exists(temp + below), fits);
        if (!fits)
            QVERIFY(!QFileInfo::exists(QFileInfo(temp + below).path()));

        clock.restart();
        QVERIFY(startProgram(&later, QString(), {QFileInfo(second).fileName()}, env, QProcess::SeparateChannels));
        const QByteArray openingSecond = "opening " + QFile::encodeName(second);
        QTRY_VERIFY_WITH_TIMEOUT(said().contains(openingSecond), kProgramStartMs);
        // Waiting for a hand-over that cannot come would add kStartWaitMs.
        QVERIFY2(clock.elapsed() < 2 * startMs + OpenRequest::kStartWaitMs / 2,
                 qPrintable(QStringLiteral("%1 ms, a start %2 ms").arg(clock.elapsed()).arg(startMs)));
        if (fits) {
            QTRY_VERIFY_WITH_TIMEOUT(later.state() == QProcess::NotRunning, kProgramStartMs);
            QCOMPARE(later.exitStatus(), QProcess::NormalExit);
            QCOMPARE(later.exitCode(), 0);
        }
        QTest::qWait(300);
        QCOMPARE(said().count(openingSecond), 1);
        QCOMPARE(runningSaid.count(openingSecond), fits ? 1 : 0);
        QCOMPARE(laterSaid.count(tooLong), fits ? 0 : 1);
        QCOMPARE(running.state(), QProcess::Running);
    }

    // ---- Other users ----

    void anotherUsersListenerGetsNoPath()
    {
        QTemporaryDir shared;
        QVERIFY(chmod(QFile::encodeName(shared.path()).constData(), 0777) == 0);
        const QString why = noOtherUser(shared.path());
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        const QString socketPath = shared.filePath(QStringLiteral("pellamor"));
        const QString recordFile = shared.filePath(QStringLiteral("received"));

        QProcess listener;
        QVERIFY(startRole(&listener, "listen", socketPath, recordFile, true));
        const auto stop = qScopeGuard([&listener] {
            listener.kill();
            listener.waitForFinished(5000);
        });
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(recordFile), kProgramStartMs);

        QVERIFY(!handOverOpenRequest(socketPath, QStringLiteral("/home/me/secret study.cnd"), 1000));
        QTest::qWait(200);
        QCOMPARE(fileBytes(recordFile), QByteArray());
    }

    void anotherUsersStartIsDroppedUnanswered()
    {
        QTemporaryDir shared;
        QVERIFY(chmod(QFile::encodeName(shared.path()).constData(), 0777) == 0);
        const QString why = noOtherUser(shared.path());
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        const QString socketPath = shared.filePath(QStringLiteral("pellamor"));
        const QString recordFile = shared.filePath(QStringLiteral("answer"));

        QStringList opens;
        OpenRequestServer server([&opens](const QString& p) { opens << p; });
        QVERIFY(server.listen(socketPath));
        // As if the place were open to everybody.
        QVERIFY(chmod(QFile::encodeName(socketPath).constData(), 0777) == 0);

        QProcess starter;
        QVERIFY(startRole(&starter, "start", socketPath, recordFile, true));
        QTRY_VERIFY_WITH_TIMEOUT(starter.state() == QProcess::NotRunning, kProgramStartMs);
        QCOMPARE(fileBytes(recordFile), QByteArray("no answer"));
        QTest::qWait(100);
        QCOMPARE(opens, QStringList());
    }

    // ---- Starts at the same moment ----

    void simultaneousStartsEndAsOneProgram()
    {
        const int kStarts = 10;
        const QString name = newServerName();
        QProcessEnvironment env;
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("pellamor.open.debug=true"));
        QStringList files;
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < kStarts; ++i) {
            files << writeConditions(QStringLiteral("same-moment-%1.cnd").arg(i));
            starts.push_back(std::make_unique<QProcess>());
        }
        for (int i = 0; i < kStarts; ++i) {
            QVERIFY2(startProgram(starts[i].get(), name, {QFileInfo(files.at(i)).fileName()}, env,
                                  QProcess::SeparateChannels),
                     "PELLAMOR_PROGRAM names no program");
        }
        const auto stop = qScopeGuard([&starts] {
            for (auto& p : starts) {
                p->kill();
                p->waitForFinished(5000);
            }
        });
        QList<QByteArray> errors(kStarts);
        const auto running = [&] {
            int count = 0;
            for (int i = 0; i < kStarts; ++i) {
                errors[i] += starts[i]->readAllStandardError();
                count += starts[i]->state() != QProcess::NotRunning;
            }
            return count;
        };
        QTRY_COMPARE_WITH_TIMEOUT(running(), 1, 6 * kProgramStartMs);
        int survivor = -1;
        for (int i = 0; i < kStarts; ++i) {
            if (starts[i]->state() != QProcess::NotRunning) {
                survivor = i;
                continue;
            }
            QCOMPARE(starts[i]->exitStatus(), QProcess::NormalExit);
            QCOMPARE(starts[i]->exitCode(), 0);
        }
        // The one program opened every file, each once.
        const QRegularExpression opening(QStringLiteral("opening (.*)$"), QRegularExpression::MultilineOption);
        const auto opened = [&] {
            running();
            QStringList paths;
            for (auto it = opening.globalMatch(QString::fromUtf8(errors[survivor])); it.hasNext();)
                paths << it.next().captured(1);
            paths.sort();
            return paths;
        };
        files.sort();
        QTRY_COMPARE_WITH_TIMEOUT(opened(), files, kProgramStartMs);
    }

    // The place's folder removed while a program serves (a clean-up of the
    // temporary folder): the next program makes it anew and serves there.
    // The first one's end leaves that program's socket and lock alone.
    void successorKeepsPlaceWhenFirstProgramEnds()
    {
        QTemporaryDir base;
        const OpenRequestPlace place = ownPlaceIn(base);
        const auto fileId = [](const QString& file) {
            struct stat info{};
            if (lstat(QFile::encodeName(file).constData(), &info) != 0)
                return qMakePair(quint64(0), quint64(0));
            return qMakePair(quint64(info.st_dev), quint64(info.st_ino));
        };
        QVERIFY(makePrivateFolder(place.folder));
        auto first = std::make_unique<OpenRequestServer>([](const QString&) {});
        QVERIFY(first->listen(place));

        QVERIFY(QDir(place.folder).removeRecursively());
        QVERIFY(makePrivateFolder(place.folder));
        OpenRequestServer second([](const QString&) {});
        QVERIFY(second.listen(place));
        const auto socketId = fileId(place.socketPath);
        const auto lockId = fileId(place.lockPath());
        QVERIFY(socketId.second && lockId.second);

        // The first program's watchdog looks at its place meanwhile.
        QTest::qWait(1500);
        first.reset();
        QCOMPARE(fileId(place.socketPath), socketId);
        QCOMPARE(fileId(place.lockPath()), lockId);
        QVERIFY(second.isListening());
        OpenRequestServer third([](const QString&) {});
        QVERIFY(!third.listen(place));
    }

    // A program started while another served runs on its own; when that one
    // ends, it serves the later starts itself.
    void programRunningAloneTakesOverServing()
    {
        const QString file = writeConditions(QStringLiteral("taken-over.cnd"));
        const QString name = newServerName();
        auto serving = std::make_unique<OpenRequestServer>([](const QString&) {});
        QVERIFY(serving->listen(name));
        QProcessEnvironment env;
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("pellamor.open.debug=true"));
        QProcess alone;
        QVERIFY2(startProgram(&alone, name, {}, env, QProcess::SeparateChannels), "PELLAMOR_PROGRAM names no program");
        const auto stop = qScopeGuard([&alone] {
            alone.kill();
            alone.waitForFinished(5000);
        });
        QByteArray errors;
        const auto said = [&](const QString& text) {
            errors += alone.readAllStandardError();
            return errors.contains(text.toUtf8());
        };
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("another program serves")), kProgramStartMs);

        serving.reset();
        QTRY_VERIFY_WITH_TIMEOUT(handOverOpenRequest(name, file, 1000), kProgramStartMs);
        QTRY_VERIFY_WITH_TIMEOUT(said(QStringLiteral("opening ") + file), kProgramStartMs);
    }

    // ---- The end of the program ----

    // A start made while the quit's save prompt is up is refused and keeps
    // trying: once the program has ended, it serves and opens its file
    // itself; when the quit is cancelled, it hands the file over after all.
    // A file taken before the quit began opens here, and the program goes on.
    void startDuringQuitPrompt_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("takenBefore");
        QTest::addColumn<bool>("programEnds");
        QTest::newRow("Don't Save") << "Don't Save" << false << true;
        QTest::newRow("Cancel Quit") << "Cancel Quit" << false << false;
        QTest::newRow("Don't Save, a file taken before") << "Don't Save" << true << false;
    }

    void startDuringQuitPrompt()
    {
        QFETCH(QString, answer);
        QFETCH(bool, takenBefore);
        QFETCH(bool, programEnds);
        const QString before = path(QStringLiteral("taken-before.res"));
        QVERIFY(writeBytes(before, "report"));
        const QString during = writeConditions(QStringLiteral("during-quit.cnd"));
        OpenRequestPlace place;
        place.socketPath = newServerName();
        auto server = std::make_unique<OpenRequestServer>();
        QVERIFY(server->listen(place));
        newDocumentWithText(sell, QStringLiteral("typed"));

        // The start runs as the program's main does, in a thread of its own.
        std::atomic<int> role{-1};
        std::unique_ptr<QThread> start(QThread::create([&role, place, during] {
            OpenRequestServer own([](const QString&) {});
            role = int(startOrHandOver(&own, place, during));
        }));
        const auto join = qScopeGuard([&] {
            server.reset();
            start->wait();
        });
        bool endedDuringPrompt = true;
        scriptedPrompts().answerButton(answer, [&] {
            start->start();
            // Its tries while the box is up.
            QTest::qWait(500);
            endedDuringPrompt = start->isFinished();
        });
        const int code = runInEventLoop([&] {
            if (takenBefore) {
                OpenRequestHold busy;
                requestOpen(before);
            }
            VelkApp::instance()->queryQuit();
        });
        QVERIFY(!endedDuringPrompt);
        QCOMPARE(code, programEnds ? 0 : kStillRunning);
        if (programEnds)
            server.reset();  // as the ended program's process goes
        QTRY_VERIFY_WITH_TIMEOUT(start->isFinished(), kProgramStartMs);
        QCOMPARE(role.load(), int(programEnds ? StartRole::Serving : StartRole::HandedOver));
        QTRY_COMPARE(docFile(cond), programEnds ? QString() : during);
        QCOMPARE(docFile(rslt), takenBefore ? before : QString());
    }

    // ---- Floods ----

    void floodEndsAndHandOverWorksAgain_data()
    {
        QTest::addColumn<bool>("outOfDescriptors");
        QTest::newRow("descriptors to spare") << false;
        QTest::newRow("out of descriptors") << true;
    }

    void floodEndsAndHandOverWorksAgain()
    {
        QFETCH(bool, outOfDescriptors);
        const QString name = newServerName();
        OpenRequestServer server;
        QVERIFY(server.listen(name));

        QProcess flooder;
        QVERIFY(startRole(&flooder, "flood", name));
        const int before = openDescriptors();
        rlimit limits{};
        getrlimit(RLIMIT_NOFILE, &limits);
        auto restore = qScopeGuard([limits] { setrlimit(RLIMIT_NOFILE, &limits); });
        if (outOfDescriptors) {
            // Accepting fails after a few connections, and the toolkit closes the server.
            rlimit tight = limits;
            tight.rlim_cur = rlim_t(before + 3);
            QVERIFY(setrlimit(RLIMIT_NOFILE, &tight) == 0);
        }
        int most = before;
        QTRY_VERIFY_WITH_TIMEOUT((most = qMax(most, openDescriptors()), flooder.state() == QProcess::NotRunning),
                                 kProgramStartMs);
        if (!outOfDescriptors)
            QVERIFY2(most - before <= OpenRequest::kMaxConnections + 4, qPrintable(QString::number(most - before)));
        restore.dismiss();
        setrlimit(RLIMIT_NOFILE, &limits);

        const QString file = writeConditions(QStringLiteral("after-flood.cnd"));
        QProcess starter;
        QVERIFY2(startProgram(&starter, name, {QStringLiteral("after-flood.cnd")}), "PELLAMOR_PROGRAM names no program");
        QTRY_VERIFY_WITH_TIMEOUT(starter.state() == QProcess::NotRunning, kProgramStartMs);
        QCOMPARE(starter.exitCode(), 0);
        QTRY_COMPARE(docFile(cond), file);
        QVERIFY(server.isListening());
    }

    // ---- Opens inside opens ----

    // A token file handed over while another one's loading warning is up
    // opens after it, and keeps its own factor specifications.
    void requestDuringLoadingWarningWaits()
    {
        const QString first = path(QStringLiteral("A.tkn"));
        const QString second = path(QStringLiteral("B.tkn"));
        QVERIFY(writeBytes(first, "(\xE9" "b\r\n; Factor specifications...\r\n; \xE9\xE9x\r\n; yyz\r\n"));
        const QByteArray secondBytes = "(ab\r\n(ba\r\n; Factor specifications...\r\n; aab\r\n; bab\r\n";
        QVERIFY(writeBytes(second, secondBytes));

        bool openedInside = true;
        scriptedPrompts().answerButton(QStringLiteral("OK"), [&] {
            requestOpen(second);
            QTest::qWait(300);
            openedInside = docFile(tokn) == second;
            for (VelkWin* w : VelkApp::instance()->windows)
                openedInside = openedInside || w->windowTitle().contains(QLatin1String("B.tkn"));
        });
        requestOpen(first);
        QVERIFY(!openedInside);
        QCOMPARE(docFile(tokn), first);
        QTRY_COMPARE(docFile(tokn), second);
        QCOMPARE(scriptedPrompts().messages().size(), 1);

        QVERIFY(textDoc(tokn)->textWin()->save());
        QCOMPARE(fileBytes(second), secondBytes);
    }

    // A box of the toolkit's that did not come through a prompt of ours.
    void requestWaitsForModalWindow()
    {
        const QString file = writeConditions(QStringLiteral("after-box.cnd"));
        QMessageBox box(QMessageBox::Information, QStringLiteral("Pellamor"), QStringLiteral("Wait"));
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        QTRY_VERIFY(QApplication::activeModalWidget() == &box);
        requestOpen(file);
        QTest::qWait(300);
        QCOMPARE(docFile(cond), QString());
        box.hide();
        QTRY_COMPARE(docFile(cond), file);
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

    // A crashed program's socket and lock do not stop the next start from serving.
    void startAfterCrashServesLaterStarts()
    {
        writeConditions(QStringLiteral("own.cnd"));
        const QString later = writeConditions(QStringLiteral("later.cnd"));
        const QString name = newServerName();
        QVERIFY(makeStaleSocket(name));
        // A program that died without a word leaves its lock behind too.
        QProcess crashed;
        QVERIFY2(startProgram(&crashed, name, {}), "PELLAMOR_PROGRAM names no program");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(name + QStringLiteral(".lock")), kProgramStartMs);
        crashed.kill();
        QTRY_VERIFY_WITH_TIMEOUT(crashed.state() == QProcess::NotRunning, kProgramStartMs);
        QVERIFY(QFileInfo::exists(name + QStringLiteral(".lock")));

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

PELLAMOR_TEST_MAIN_WITH_ROLES(TestOpenRequests, actInRole)
#include "tst_openrequests.moc"
