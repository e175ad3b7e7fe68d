#ifndef OPENREQUESTS_H
#define OPENREQUESTS_H

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;

// Opens a file that another program asked this one to open (a second start
// of the program, the shell) through VelkApp::openDocument: at once, or,
// while an engine command runs, as soon as it has ended, so that the command
// never loses a document it works on.
void requestOpen(const QString& path);

// ---- One running program per user ----
//
// The first program listens on a local socket private to the user; a later
// start with a file hands the file's absolute path to it and ends. The
// exchange on one connection:
//   starter -> program: the path's UTF-8 byte count (4 bytes, big-endian),
//                       then the bytes;
//   program -> starter: one byte, kAccepted or kRefused;
//   starter -> program: after kAccepted, one byte kStarterEnds: the starter
//                       ends now, so the program opens the file. A starter
//                       that gave up waiting closes without it, opens the
//                       file itself, and the program drops the request.
namespace OpenRequest {
const char kAccepted = 'A';
const char kRefused = 'R';
const char kStarterEnds = 'G';
// Longest path handed over, in UTF-8 bytes (Linux paths reach 4096).
const int kMaxPathBytes = 4096;
// How long a starter waits for the running program's answer.
const int kAnswerWaitMs = 3000;
}

// The socket's name: PELLAMOR_SERVER_NAME when set (tests give each run its
// own), otherwise the application name, the user's name and the display.
QString openRequestServerName();

// Hands the path to the program listening under serverName. True when that
// program took it, false when none listens, it refused, it did not answer in
// time, or the path is empty or too long.
bool handOverOpenRequest(const QString& serverName, const QString& absolutePath,
                         int waitMs = OpenRequest::kAnswerWaitMs);

// Takes the paths that later starts hand over and passes each to openFile.
class OpenRequestServer : public QObject
{
    Q_OBJECT

public:
    using OpenFile = std::function<void(const QString& path)>;

    explicit OpenRequestServer(OpenFile openFile = &requestOpen, QObject* parent = nullptr);
    ~OpenRequestServer() override;

    // Listens under the name unless another program already does; a socket
    // that a crashed program left behind is replaced.
    bool listen(const QString& serverName);
    bool isListening() const;

private:
    void acceptConnections();

    QLocalServer* mServer;
    OpenFile mOpenFile;
};

#endif
