#include "framework/openrequests.h"

#include "framework/busy.h"
#include "framework/velkapp.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

Q_LOGGING_CATEGORY(lcOpens, "pellamor.open", QtInfoMsg)

namespace {

// How often a program looks whether it still serves its place, or whether
// it may take the place over from a program that has ended.
const int kWatchMs = 1000;
// Pause between two tries of a start that waits for another program.
const int kRetryMs = 50;
// Connections waiting to be accepted.
const int kBacklog = 50;

// Files handed over that have not been opened yet.
int gWaitingRequests = 0;

// One file handed over, counted from the moment the program takes it until
// it has been opened or dropped: the program does not end in between.
class WaitingRequest
{
public:
    WaitingRequest() { ++gWaitingRequests; }
    ~WaitingRequest()
    {
        // Looked at from the event loop, once the open that ends here is over.
        if (--gWaitingRequests == 0 && QCoreApplication::instance()) {
            QTimer::singleShot(0, QCoreApplication::instance(), [] {
                if (VelkApp* app = VelkApp::instance(); app && gWaitingRequests == 0)
                    app->openRequestsSettled();
            });
        }
    }
    WaitingRequest(const WaitingRequest&) = delete;
    WaitingRequest& operator=(const WaitingRequest&) = delete;
};

// A program that is quitting or ending takes no more files.
bool programTakesRequests()
{
    VelkApp* app = VelkApp::instance();
    return !app || app->takesOpenRequests();
}

int remainingMs(const QDeadlineTimer& deadline)
{
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

// The other end of a connected local socket runs as this program's user.
bool peerIsSameUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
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

// Waits until the socket is ready for the events; false when the deadline
// passed first.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd ready{fd, events, 0};
        const int n = poll(&ready, 1, remainingMs(deadline));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// A socket connected to the program listening at path, with the address
// that program listens at; -1 when none listens there in time.
int connectTo(const QString& path, const QDeadlineTimer& deadline)
{
    sockaddr_un address;
    if (!socketAddress(path, &address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    while (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // Its queue of connections waiting to be accepted is full.
        if (errno != EAGAIN || deadline.hasExpired()) {
            ::close(fd);
            return -1;
        }
        QThread::msleep(quint64(qMin(10, remainingMs(deadline))));
    }
    return fd;
}

// True once every byte is in the other end's queue (a local socket hands
// them over as it sends); false when that end has gone or stopped reading,
// or the deadline passed.
bool sendAll(int fd, const QByteArray& bytes, const QDeadlineTimer& deadline)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// One byte from the other end; false when it closed or the deadline passed.
bool receiveByte(int fd, char* byte, const QDeadlineTimer& deadline)
{
    for (;;) {
        const ssize_t n = ::recv(fd, byte, 1, 0);
        if (n == 1)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || !waitFor(fd, POLLIN, deadline))
            return false;
    }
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
    // ended is called once, as the connection ends: from then on it holds no
    // place among the connections served, although the object goes later.
    RequestConnection(int fd, OpenRequestServer::OpenFile openFile, std::function<void()> ended, QObject* parent)
        : QObject(parent), mFd(fd), mOpenFile(std::move(openFile)), mEnded(std::move(ended)),
          mNotifier(new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this)), mLimit(new QTimer(this))
    {
        connect(mNotifier, &QSocketNotifier::activated, this, &RequestConnection::readAvailable);
        // A starter sends its request at once: one that does not only takes
        // a place that others need.
        mLimit->setSingleShot(true);
        connect(mLimit, &QTimer::timeout, this, &RequestConnection::limitReached);
        mLimit->start(OpenRequest::kConnectionMs);
        readAvailable();
    }

    ~RequestConnection() override { closeConnection(); }

private:
    enum State { WaitingForPath, WaitingForStarterEnd, Done };

    // Takes what the socket holds, never more than one request; false once
    // the starter has closed its end or the connection failed.
    bool receive()
    {
        const qsizetype most = 4 + OpenRequest::kMaxPathBytes + 1;
        char chunk[4096];
        while (mBuffer.size() < most) {
            const size_t wanted = size_t(qMin<qsizetype>(qsizetype(sizeof(chunk)), most - mBuffer.size()));
            const ssize_t n = ::recv(mFd, chunk, wanted, MSG_DONTWAIT);
            if (n > 0)
                mBuffer.append(chunk, n);
            else if (n == 0)
                return false;
            else if (errno != EINTR)
                return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        return true;
    }

    void readAvailable()
    {
        if (mState == Done)
            return;
        const bool open = receive();
        if (mState == WaitingForPath)
            readPath();
        if (mState == WaitingForStarterEnd && !mBuffer.isEmpty())
            readStarterEnd();
        // The starter went before its exchange was over (it gave up waiting).
        if (mState != Done && !open)
            drop();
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
        // Accepted means opened here: a program that is ending would drop it.
        if (!programTakesRequests()) {
            qCDebug(lcOpens, "refused %s: the program is ending", qUtf8Printable(mPath));
            refuse();
            return;
        }
        mWaiting = std::make_shared<WaitingRequest>();
        if (!answer(OpenRequest::kAccepted)) {
            drop();
            return;
        }
        mState = WaitingForStarterEnd;
        mLimit->start(OpenRequest::kStarterEndMs);
    }

    void readStarterEnd()
    {
        if (mBuffer.at(0) != OpenRequest::kStarterEnds) {
            drop();
            return;
        }
        // Opening may show a message box and its event loop: run it from the
        // main loop, not from inside this socket's notification.
        QTimer::singleShot(0, parent(), [open = mOpenFile, path = mPath, waiting = mWaiting] { open(path); });
        end();
    }

    // The limit may be reached late, when the program was busy meanwhile:
    // the starter may have sent everything by then.
    void limitReached()
    {
        const State before = mState;
        // A last byte sent from now on fails at the starter, which then
        // opens the file itself; one sent before is read below.
        if (before == WaitingForStarterEnd)
            ::shutdown(mFd, SHUT_RD);
        readAvailable();
        // A request completed by that read has been refused, or answered
        // and given the time a starter takes to end.
        if (mState == before)
            drop();
    }

    bool answer(char byte)
    {
        return ::send(mFd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1;
    }

    void refuse()
    {
        answer(OpenRequest::kRefused);
        end();
    }

    // The request is given up, and the file does not open here.
    void drop()
    {
        if (mState == WaitingForStarterEnd)
            qCDebug(lcOpens, "dropped %s: the starter did not end", qUtf8Printable(mPath));
        end();
    }

    void end()
    {
        mState = Done;
        mWaiting.reset();
        closeConnection();
        if (mEnded)
            std::exchange(mEnded, nullptr)();
        deleteLater();
    }

    void closeConnection()
    {
        if (mFd < 0)
            return;
        mNotifier->setEnabled(false);
        mLimit->stop();
        ::close(mFd);
        mFd = -1;
    }

    int mFd;
    OpenRequestServer::OpenFile mOpenFile;
    std::function<void()> mEnded;
    QSocketNotifier* mNotifier;
    QTimer* mLimit;
    QByteArray mBuffer;
    QString mPath;
    State mState = WaitingForPath;
    // From kAccepted until the starter ended (or gave up).
    std::shared_ptr<WaitingRequest> mWaiting;
};

} // namespace

void requestOpen(const QString& path)
{
    runWhenNotBusy([path, waiting = std::make_shared<WaitingRequest>()] {
        if (VelkApp* app = VelkApp::instance()) {
            QuitConnectionSuspender suspend;
            app->openDocument(path);
        }
    });
}

bool openRequestsWaiting()
{
    return gWaitingRequests > 0;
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
    const int fd = connectTo(socketPath, deadline);
    if (fd < 0)
        return false;
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    // Whoever listens there gets the path only when it is the user's own program.
    if (!peerIsSameUser(fd))
        return false;

    QByteArray request(4, '\0');
    qToBigEndian<quint32>(quint32(path.size()), request.data());
    request += path;
    char answer = 0;
    if (!sendAll(fd, request, deadline) || !receiveByte(fd, &answer, deadline) || answer != OpenRequest::kAccepted)
        return false;
    // The program opens the file only on this byte, so a starter whose byte
    // went out must end without opening it, and one whose byte did not must
    // open it.
    return sendAll(fd, QByteArray(1, OpenRequest::kStarterEnds), QDeadlineTimer(OpenRequest::kConnectionMs));
}

OpenRequestServer::FileId OpenRequestServer::fileId(const struct stat& info)
{
    return FileId{quint64(info.st_dev), quint64(info.st_ino)};
}

bool OpenRequestServer::pathNames(const QString& path, const FileId& id)
{
    struct stat info;
    return statNoFollow(path, &info) && fileId(info) == id;
}

OpenRequestServer::OpenRequestServer(OpenFile openFile, QObject* parent)
    : QObject(parent), mOpenFile(std::move(openFile)), mWatch(new QTimer(this))
{
    mWatch->setInterval(kWatchMs);
    connect(mWatch, &QTimer::timeout, this, &OpenRequestServer::keepServing);
}

OpenRequestServer::~OpenRequestServer()
{
    // The socket goes before the lock: a start that takes the lock next
    // finds no socket of ours in its place.
    stopListening();
    releaseLock();
}

bool OpenRequestServer::listen(const QString& socketPath)
{
    OpenRequestPlace place;
    place.socketPath = socketPath;
    return listen(place);
}

bool OpenRequestServer::listen(const OpenRequestPlace& place)
{
    if (ownsPlace())
        return isListening();
    mLockFailed = false;
    if (!place.isUsable())
        return false;
    mPlace = place;
    const LockResult lock = takeLock();
    mLockFailed = lock == CannotLock;
    if (mLockFailed)
        return false;
    // Also while another program holds the lock: this one takes over once
    // that one has ended.
    mWatch->start();
    return lock == Taken && listenInPlace();
}

OpenRequestServer::LockResult OpenRequestServer::takeLock()
{
    // The system lock goes with the program, however it ends: a lock whose
    // program has ended is free again without anybody removing the file.
    const QByteArray path = QFile::encodeName(mPlace.lockPath());
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return CannotLock;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const LockResult result = errno == EWOULDBLOCK ? HeldByOther : CannotLock;
        ::close(fd);
        return result;
    }
    struct stat info;
    fstat(fd, &info);
    mLockFd = fd;
    mLockFile = fileId(info);
    // The program that held it may have removed the file between the open
    // and the lock; a file under that name now is somebody else's.
    if (!holdsLock()) {
        ::close(mLockFd);
        mLockFd = -1;
        return HeldByOther;
    }
    return Taken;
}

bool OpenRequestServer::holdsLock() const
{
    return mLockFd >= 0 && pathNames(mPlace.lockPath(), mLockFile);
}

void OpenRequestServer::releaseLock()
{
    if (mLockFd < 0)
        return;
    // Only our own file goes. A start that opened it just before finds, once
    // it has the lock, that the name no longer holds it, and tries again.
    if (holdsLock())
        unlink(QFile::encodeName(mPlace.lockPath()).constData());
    ::close(mLockFd);
    mLockFd = -1;
}

bool OpenRequestServer::listenInPlace()
{
    sockaddr_un address;
    if (!mPlace.isUsable() || !holdsLock() || !socketAddress(mPlace.socketPath, &address))
        return false;
    // Under the lock nobody else of the user's serves here: whatever is in
    // the place was left by a program that ended.
    struct stat info;
    if (lstat(address.sun_path, &info) == 0 && !S_ISDIR(info.st_mode))
        unlink(address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return false;
    }
    if (lstat(address.sun_path, &info) != 0 || ::listen(fd, kBacklog) != 0) {
        unlink(address.sun_path);
        ::close(fd);
        return false;
    }
    // The folder keeps others out; a chosen path may lie in a shared one.
    chmod(address.sun_path, 0600);
    mListenFd = fd;
    mSocketFile = fileId(info);
    mNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &OpenRequestServer::acceptConnections);
    qCDebug(lcOpens, "listening at %s", address.sun_path);
    return true;
}

void OpenRequestServer::stopListening()
{
    delete mNotifier;
    mNotifier = nullptr;
    if (mListenFd < 0)
        return;
    if (holdsLock() && pathNames(mPlace.socketPath, mSocketFile))
        unlink(QFile::encodeName(mPlace.socketPath).constData());
    ::close(mListenFd);
    mListenFd = -1;
}

bool OpenRequestServer::isListening() const
{
    return mListenFd >= 0;
}

bool OpenRequestServer::ownsPlace() const
{
    return mLockFd >= 0;
}

void OpenRequestServer::keepServing()
{
    if (ownsPlace() && !holdsLock()) {
        // The folder was removed (a clean-up of the temporary folder, say)
        // and may have been made anew by another program: the names are no
        // longer ours, and nobody reaches this program under them.
        qCDebug(lcOpens, "lost the place %s", qUtf8Printable(mPlace.socketPath));
        stopListening();
        releaseLock();
    }
    if (!ownsPlace()) {
        // Another program serves, or did: this one serves once it has ended.
        if (!mPlace.isUsable() || takeLock() != Taken)
            return;
    }
    if (!isListening() || !pathNames(mPlace.socketPath, mSocketFile)) {
        stopListening();
        listenInPlace();
    } else if (!mNotifier->isEnabled()) {
        mNotifier->setEnabled(true);
    }
}

void OpenRequestServer::acceptConnections()
{
    for (;;) {
        const int fd = accept4(mListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Out of descriptors, say: the waiting connection would wake the
            // notifier again at once. The watchdog turns it on again.
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                mNotifier->setEnabled(false);
            return;
        }
        // Another user's program gets no answer at all; a flood of
        // connections is closed beyond a few, so that the server never runs
        // out of descriptors and later starts still get through. Only open
        // connections count: after a stall the queue holds many tries whose
        // starters gave up, and each of those ends as soon as it is read.
        if (mConnections >= OpenRequest::kMaxConnections || !peerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        ++mConnections;
        new RequestConnection(fd, mOpenFile, [this] { --mConnections; }, this);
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
        if (server->ownsPlace() || server->lockFailed())
            return StartRole::Alone;
        // Another program holds the place: it listens, is about to, or ends.
        if (!fileToOpen.isEmpty()) {
            const int answerMs = qMin(remainingMs(deadline), OpenRequest::kAnswerWaitMs);
            if (handOverOpenRequest(place.socketPath, fileToOpen, answerMs))
                return StartRole::HandedOver;
        }
        if (fileToOpen.isEmpty() || deadline.hasExpired()) {
            qCDebug(lcOpens, "another program serves %s", qUtf8Printable(place.socketPath));
            return StartRole::Alone;
        }
        QThread::msleep(kRetryMs);
    }
}
