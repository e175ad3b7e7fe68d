#include "framework/openrequests.h"

#include "framework/busy.h"
#include "framework/velkapp.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>

#include <pwd.h>
#include <unistd.h>

namespace {

// A connection that sends nothing useful is dropped after this long.
const int kIdleConnectionMs = 10000;
// How long listen() waits to learn whether a socket left in place still answers.
const int kProbeMs = 1000;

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

QString userName()
{
    if (const passwd* entry = getpwuid(geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(geteuid());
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
        QTimer::singleShot(kIdleConnectionMs, this, &RequestConnection::finish);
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

// True when a program answers under the name.
bool someoneListens(const QString& serverName)
{
    QLocalSocket probe;
    probe.connectToServer(serverName);
    const bool answered = probe.waitForConnected(kProbeMs);
    probe.abort();
    return answered;
}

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

QString openRequestServerName()
{
    const QString given = qEnvironmentVariable("PELLAMOR_SERVER_NAME");
    if (!given.isEmpty())
        return given;
    QString name = QCoreApplication::applicationName() + QLatin1Char('-') + userName();
    const QString display = displayName();
    if (!display.isEmpty())
        name += QLatin1Char('-') + display;
    return name;
}

bool handOverOpenRequest(const QString& serverName, const QString& absolutePath, int waitMs)
{
    const QByteArray path = absolutePath.toUtf8();
    if (path.isEmpty() || path.size() > OpenRequest::kMaxPathBytes)
        return false;
    const QDeadlineTimer deadline(waitMs);
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(remainingMs(deadline)))
        return false;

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
    const QDeadlineTimer lastWrite(kProbeMs);
    if (!writeAll(&socket, QByteArray(1, OpenRequest::kStarterEnds), lastWrite))
        return false;
    socket.disconnectFromServer();
    return true;
}

OpenRequestServer::OpenRequestServer(OpenFile openFile, QObject* parent)
    : QObject(parent), mServer(new QLocalServer(this)), mOpenFile(std::move(openFile))
{
    // Only the same user may hand files to the program.
    mServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(mServer, &QLocalServer::newConnection, this, &OpenRequestServer::acceptConnections);
}

OpenRequestServer::~OpenRequestServer() = default;

bool OpenRequestServer::listen(const QString& serverName)
{
    // The toolkit puts its socket in place of any file of that name, even one
    // that another program still serves: ask first.
    if (someoneListens(serverName))
        return false;
    if (mServer->listen(serverName))
        return true;
    if (mServer->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    QLocalServer::removeServer(serverName);
    return mServer->listen(serverName);
}

bool OpenRequestServer::isListening() const
{
    return mServer->isListening();
}

void OpenRequestServer::acceptConnections()
{
    while (QLocalSocket* socket = mServer->nextPendingConnection())
        new RequestConnection(socket, mOpenFile, this);
}
