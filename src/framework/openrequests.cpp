#include "framework/openrequests.h"

#include "framework/busy.h"
#include "framework/velkapp.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// How often a program that holds the place looks whether it still listens.
const int kWatchMs = 1000;
// Pause between two tries of a start that waits for another program.
const int kRetryMs = 50;

int remainingMs(const QDeadlineTimer& deadline)
{
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

bool writeAll(QLocalSocket* socket, const QByteArray& bytes, const QDeadlineTimer& deadline)
{
    if (socket->write(bytes) != bytes.size())
        return false;
    socket->flush();
    while (socket->bytesToWrite() > 0) {
        if (!socket->waitForBytesWritten(remainingMs(deadline)))
            return false;
    }
    return true;
}

// The other end of a connected local socket runs as this program's user.
bool peerIsSameUser(const QLocalSocket* socket)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    return getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
           && size == sizeof(credentials) && credentials.uid == geteuid();
}

bool statNoFollow(const QString& path, struct stat* info)
{
    return !path.isEmpty() && lstat(QFile::encodeName(path).constData(), info) == 0;
}

// The socket address of a path; false when the path does not fit.
bool socketAddress(const QString& path, sockaddr_un* address)
{
    const QByteArray bytes = QFile::encodeName(path);
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    if (bytes.isEmpty() || bytes.size() >= qsizetype(sizeof(address->sun_path)))
        return false;
    std::memcpy(address->sun_path, bytes.constData(), size_t(bytes.size()));
    return true;
}

bool fitsSocketAddress(const QString& path)
{
    sockaddr_un address;
    return socketAddress(path, &address);
}

// The display the program shows its windows on: a program on another
// display (another X server, a remote session) is out of the user's sight.
QString displayName()
{
    const QString platform = QGuiApplication::platformName();
    QString display;
    if (platform == QLatin1String("xcb"))
        display = qEnvironmentVariable("DISPLAY").remove(QRegularExpression(QStringLiteral("\\.\\d+$")));
    else if (platform == QLatin1String("wayland"))
        display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    return display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
}

QString socketName()
{
    QString name = qEnvironmentVariable("PELLAMOR_SERVER_NAME");
    if (name.isEmpty()) {
        name = QCoreApplication::applicationName().toLower();
        const QString display = displayName();
        if (!display.isEmpty())
            name += QLatin1Char('-') + display;
    }
    // A name, never a way out of the folder.
    return name.replace(QLatin1Char('/'), QLatin1Char('_'));
}

// Says on standard error why this program neither hands files over nor takes them.
void sayNoHandOver(const QString& path, const char* problem)
{
    std::fprintf(stderr, "%s: %s %s; files are not handed to a running program, and this one takes none.\n",
                 qUtf8Printable(QCoreApplication::applicationName()),
                 qUtf8Printable(QDir::toNativeSeparators(path)), problem);
}

// One starter's request, from its first byte to the end of its connection.
class RequestConnection : public QObject
{
public:
    RequestConnection(QLocalSocket* socket, OpenRequestServer::OpenFile openFile, QObject* parent)
        : QObject(parent), mSocket(socket), mOpenFile(std::move(openFile))
    {
        mSocket->setParent(this);
        connect(mSocket, &QLocalSocket::readyRead, this, &RequestConnection::readAvailable);
        connect(mSocket, &QLocalSocket::disconnected, this, &RequestConnection::finish);
        // A starter sends its request at once: one that does not only takes
        // a place that others need.
        QTimer::singleShot(OpenRequest::kConnectionMs, this, &RequestConnection::finish);
        readAvailable();
    }

private:
    enum State { WaitingForPath, WaitingForStarterEnd, Done };

    void readAvailable()
    {
        mBuffer += mSocket->readAll();
        if (mState == WaitingForPath)
            readPath();
        if (mState == WaitingForStarterEnd && !mBuffer.isEmpty())
            readStarterEnd();
    }

    void readPath()
    {
        if (mBuffer.size() < 4)
            return;
        const quint32 length = qFromBigEndian<quint32>(mBuffer.constData());
        if (length == 0 || length > quint32(OpenRequest::kMaxPathBytes)) {
            refuse();
            return;
        }
        if (mBuffer.size() < qsizetype(4 + length))
            return;
        QStringDecoder decode(QStringDecoder::Utf8);
        mPath = decode(mBuffer.mid(4, length));
        mBuffer.remove(0, 4 + length);
        if (decode.hasError() || mPath.contains(QChar(0)) || !QDir::isAbsolutePath(mPath)) {
            refuse();
            return;
        }
        mSocket->putChar(OpenRequest::kAccepted);
        mSocket->flush();
        mState = WaitingForStarterEnd;
    }

    void readStarterEnd()
    {
        const bool starterEnds = mBuffer.at(0) == OpenRequest::kStarterEnds;
        mState = Done;
        mSocket->disconnectFromServer();
        if (starterEnds) {
            // Opening may show a message box and its event loop: run it from
            // the main loop, not from inside this socket's signal.
            QTimer::singleShot(0, parent(), [open = mOpenFile, path = mPath] { open(path); });
        }
        deleteLater();
    }

    void refuse()
    {
        mState = Done;
        mSocket->putChar(OpenRequest::kRefused);
        mSocket->flush();
        mSocket->disconnectFromServer();
        deleteLater();
    }

    void finish()
    {
        // The starter's last byte may come together with its close.
        if (mState != Done && mSocket->bytesAvailable() > 0)
            readAvailable();
        if (mState != Done) {
            mState = Done;
            mSocket->abort();
            deleteLater();
        }
    }

    QLocalSocket* mSocket;
    OpenRequestServer::OpenFile mOpenFile;
    QByteArray mBuffer;
    QString mPath;
    State mState = WaitingForPath;
};

} // namespace

void requestOpen(const QString& path)
{
    runWhenNotBusy([path] {
        if (VelkApp* app = VelkApp::instance()) {
            QuitConnectionSuspender suspend;
            app->openDocument(path);
        }
    });
}

bool isPrivateRuntimeFolder(const QString& path)
{
    struct stat info;
    return statNoFollow(path, &info) && S_ISDIR(info.st_mode) && info.st_uid == geteuid()
           && (info.st_mode & (S_IXGRP | S_IXOTH)) == 0;
}

bool isPrivateOwnFolder(const QString& path)
{
    struct stat info;
    return statNoFollow(path, &info) && S_ISDIR(info.st_mode) && info.st_uid == geteuid()
           && (info.st_mode & 07777) == 0700;
}

bool OpenRequestPlace::isUsable() const
{
    switch (folderKind) {
    case ChosenPath: return !socketPath.isEmpty();
    case RuntimeFolder: return isPrivateRuntimeFolder(folder);
    case OwnFolder: return isPrivateOwnFolder(folder);
    }
    return false;
}

OpenRequestPlace openRequestPlace()
{
    OpenRequestPlace place;
    QString socketPath = qEnvironmentVariable("PELLAMOR_SERVER_NAME");
    if (!QDir::isAbsolutePath(socketPath)) {
        // A relative runtime folder is no runtime folder (the base-directory
        // rule): it would name another folder in every working folder.
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (QDir::isAbsolutePath(runtime) && isPrivateRuntimeFolder(runtime)) {
            place.folder = runtime;
            place.folderKind = OpenRequestPlace::RuntimeFolder;
        } else {
            place.folder = QDir::tempPath() + QStringLiteral("/pellamor-%1").arg(geteuid());
            place.folderKind = OpenRequestPlace::OwnFolder;
        }
        socketPath = place.folder + QLatin1Char('/') + socketName();
    }
    if (!fitsSocketAddress(socketPath)) {
        sayNoHandOver(socketPath, "is too long for a socket address");
        return OpenRequestPlace();
    }
    // An existing folder is taken only as it passes the check below.
    if (place.folderKind == OpenRequestPlace::OwnFolder)
        mkdir(QFile::encodeName(place.folder).constData(), 0700);
    place.socketPath = socketPath;
    if (!place.isUsable()) {
        sayNoHandOver(place.folder, "is not a folder of this user that only this user can enter (or it is a link)");
        return OpenRequestPlace();
    }
    return place;
}

bool handOverOpenRequest(const QString& socketPath, const QString& absolutePath, int waitMs)
{
    const QByteArray path = absolutePath.toUtf8();
    if (path.isEmpty() || path.size() > OpenRequest::kMaxPathBytes)
        return false;
    const QDeadlineTimer deadline(waitMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(remainingMs(deadline)))
        return false;
    // Whoever listens there gets the path only when it is the user's own program.
    if (!peerIsSameUser(&socket)) {
        socket.abort();
        return false;
    }

    QByteArray request(4, '\0');
    qToBigEndian<quint32>(quint32(path.size()), request.data());
    request += path;
    if (!writeAll(&socket, request, deadline))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(remainingMs(deadline)))
            return false;
    }
    char answer = 0;
    if (!socket.getChar(&answer) || answer != OpenRequest::kAccepted)
        return false;
    // The program opens the file only on this byte, so a starter that got
    // here must end without opening it.
    if (!writeAll(&socket, QByteArray(1, OpenRequest::kStarterEnds), QDeadlineTimer(OpenRequest::kConnectionMs)))
        return false;
    socket.disconnectFromServer();
    return true;
}

OpenRequestServer::OpenRequestServer(OpenFile openFile, QObject* parent)
    : QObject(parent), mServer(new QLocalServer(this)), mOpenFile(std::move(openFile)),
      mWatch(new QTimer(this))
{
    connect(mServer, &QLocalServer::newConnection, this, &OpenRequestServer::acceptConnections);
    mWatch->setInterval(kWatchMs);
    connect(mWatch, &QTimer::timeout, this, &OpenRequestServer::keepListening);
}

OpenRequestServer::~OpenRequestServer()
{
    // The socket goes before the lock: a start that takes the lock next
    // finds no socket of ours in its place.
    mServer->close();
    delete mLock;
}

bool OpenRequestServer::listen(const QString& socketPath)
{
    OpenRequestPlace place;
    place.socketPath = socketPath;
    return listen(place);
}

bool OpenRequestServer::listen(const OpenRequestPlace& place)
{
    if (mLock)
        return isListening();
    mLockFailed = false;
    if (!place.isUsable())
        return false;
    auto* lock = new QLockFile(place.lockPath());
    // Only a lock whose program has ended is stale, however old it is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        mLockFailed = lock->error() != QLockFile::LockFailedError;
        delete lock;
        return false;
    }
    mLock = lock;
    mPlace = place;
    mWatch->start();
    return listenInPlace();
}

bool OpenRequestServer::listenInPlace()
{
    if (!mPlace.isUsable())
        return false;
    // Under the lock nobody else of the user's serves here: whatever is in
    // the place was left by a program that ended.
    const QByteArray path = QFile::encodeName(mPlace.socketPath);
    struct stat info;
    if (lstat(path.constData(), &info) == 0 && !S_ISDIR(info.st_mode))
        unlink(path.constData());
    if (!mServer->listen(mPlace.socketPath))
        return false;
    // The folder keeps others out; a chosen path may lie in a shared one.
    chmod(path.constData(), 0600);
    return true;
}

bool OpenRequestServer::isListening() const
{
    return mServer->isListening();
}

bool OpenRequestServer::ownsPlace() const
{
    return mLock != nullptr;
}

void OpenRequestServer::keepListening()
{
    // The toolkit closes the server, and removes its socket, when accepting
    // fails (out of file descriptors, say).
    if (!mServer->isListening())
        listenInPlace();
}

void OpenRequestServer::acceptConnections()
{
    while (QLocalSocket* socket = mServer->nextPendingConnection()) {
        // Another user's program gets no answer at all; a flood of
        // connections is closed beyond a few, so that the server never runs
        // out of descriptors and later starts still get through.
        if (mConnections >= OpenRequest::kMaxConnections || !peerIsSameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++mConnections;
        auto* connection = new RequestConnection(socket, mOpenFile, this);
        connect(connection, &QObject::destroyed, this, [this] { --mConnections; });
    }
}

StartRole startOrHandOver(OpenRequestServer* server, const OpenRequestPlace& place,
                          const QString& fileToOpen, int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (!place.isUsable())
            return StartRole::Alone;
        if (server->listen(place))
            return StartRole::Serving;
        // A lock of ours that could not listen yet still serves the place later.
        if (server->ownsPlace() || server->lockFailed() || fileToOpen.isEmpty())
            return StartRole::Alone;
        // Another program holds the place: it listens, or is about to.
        const int answerMs = qMin(remainingMs(deadline), OpenRequest::kAnswerWaitMs);
        if (handOverOpenRequest(place.socketPath, fileToOpen, answerMs))
            return StartRole::HandedOver;
        if (deadline.hasExpired())
            return StartRole::Alone;
        QThread::msleep(kRetryMs);
    }
}
