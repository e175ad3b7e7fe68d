#ifndef OPENREQUESTS_H
#define OPENREQUESTS_H

#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;
class QTimer;
struct stat;

// Each document that a path opens, and how this program serves later starts:
// QT_LOGGING_RULES="pellamor.open.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcOpens)

// Opens a file that another program asked this one to open (a later start
// of the program, the shell) through VelkApp::openDocument, as soon as
// nothing holds it back (see runWhenNotBusy): never inside a running
// command, a modal prompt or the opening of another document.
void requestOpen(const QString& path);

// A file that another program handed over has not been opened yet: the
// program does not end before it has (VelkApp::openRequestsSettled tells
// when the last one has).
bool openRequestsWaiting();

// ---- One running program per user ----
//
// The first program takes a lock beside its socket, listens there and keeps
// both for its whole run; a later start with a file hands the file's
// absolute path to it and ends. A program that is ending refuses, so that
// the start keeps trying and opens the file itself once that one is gone.
// Both live in a folder only the user can enter, and each end checks that
// the other runs as the same user. The exchange on one connection:
//   starter -> program: the path's UTF-8 byte count (4 bytes, big-endian),
//                       then the bytes;
//   program -> starter: one byte, kAccepted or kRefused;
//   starter -> program: after kAccepted, one byte kStarterEnds: the starter
//                       ends now, so the program opens the file. A starter
//                       that gave up waiting closes without it, opens the
//                       file itself, and the program drops the request.
// The starter ends only once its last byte has reached the program's side
// of the connection. A program that drops an answered request stops taking
// bytes first and reads what had come: a last byte either arrived, and the
// file opens, or could not be sent, and the starter opens the file itself.
namespace OpenRequest {
const char kAccepted = 'A';
const char kRefused = 'R';
const char kStarterEnds = 'G';
// Longest path handed over, in UTF-8 bytes (Linux paths reach 4096).
const int kMaxPathBytes = 4096;
// How long a starter waits for the running program's answer.
const int kAnswerWaitMs = 3000;
// How long a start that finds another program starting or running keeps
// trying to hand its file over before it opens the file itself.
const int kStartWaitMs = 10000;
// Connections served at once; more are closed at once.
const int kMaxConnections = 8;
// A connection that has not sent its whole request by then is dropped; a
// starter that was accepted waits as long to send its last byte.
const int kConnectionMs = 2000;
// Counted from the answer "accepted": a starter that has sent nothing more
// by then hangs, and its request is dropped, so that it holds no place and
// does not keep the program from ending. Well beyond kConnectionMs, for a
// starter on a loaded machine.
const int kStarterEndMs = 10000;
}

// Where this user's program listens on this display.
struct OpenRequestPlace
{
    enum FolderKind { ChosenPath, RuntimeFolder, OwnFolder };

    // Empty when no private folder could be had, or when the path would not
    // fit a socket address.
    QString socketPath;
    // The folder checked again before each use; empty for a chosen path.
    QString folder;
    FolderKind folderKind = ChosenPath;

    QString lockPath() const { return socketPath + QLatin1String(".lock"); }
    // The place exists and its folder is still private to the user.
    bool isUsable() const;
};

// The place: PELLAMOR_SERVER_NAME when it is a full path (tests choose their
// own); otherwise that name, or one made of the application's name and the
// display, inside the user's runtime folder (XDG_RUNTIME_DIR, an absolute
// path) when that is a folder of the user's that nobody else can enter, or
// else inside a folder of our own with mode 0700 under the temporary folder.
// When that folder is not private, or the path is too long for a socket
// address, the place is empty and standard error says why.
OpenRequestPlace openRequestPlace();

// A folder of the user's, not a link, that nobody else may enter.
bool isPrivateRuntimeFolder(const QString& path);
// A folder of the user's, not a link, with mode 0700 exactly.
bool isPrivateOwnFolder(const QString& path);

// Hands the path to the program listening at socketPath, connecting with the
// same socket address that program listens at. True when that program,
// running as the same user, took it and got the starter's last byte, so
// that the file opens there; false when none listens, it runs as another
// user, it refused, it did not answer in time, the last byte could not be
// sent, or the path is empty or too long.
bool handOverOpenRequest(const QString& socketPath, const QString& absolutePath,
                         int waitMs = OpenRequest::kAnswerWaitMs);

// Takes the paths that later starts hand over and passes each to openFile.
// The socket and the lock are files of ours, made and removed here: after
// the place's folder was removed and made anew by another program, their
// names are that program's, and nothing of it is removed.
class OpenRequestServer : public QObject
{
    Q_OBJECT

public:
    using OpenFile = std::function<void(const QString& path)>;

    explicit OpenRequestServer(OpenFile openFile = &requestOpen, QObject* parent = nullptr);
    ~OpenRequestServer() override;

    // Takes the lock beside the socket and listens at socketPath, replacing
    // whatever a program that ended left there. False when another program
    // holds the lock (it serves the place, and this one takes the place over
    // once that one has ended), or when listening failed; once the lock is
    // taken, listening is tried again until it succeeds, and again whenever
    // the socket is gone. The place's folder is checked before each try.
    bool listen(const OpenRequestPlace& place);
    bool listen(const QString& socketPath);
    bool isListening() const;
    // This program holds the place's lock: no other of the user's serves it.
    bool ownsPlace() const;
    // The lock could not be taken for a reason other than another program
    // holding it (a folder the user may not write, for example).
    bool lockFailed() const { return mLockFailed; }

private:
    // A file as the system knows it, whatever its name is now.
    struct FileId
    {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileId& other) const { return device == other.device && inode == other.inode; }
    };
    enum LockResult { Taken, HeldByOther, CannotLock };

    static FileId fileId(const struct stat& info);
    // The path names that file (not following a link).
    static bool pathNames(const QString& path, const FileId& id);

    LockResult takeLock();
    bool holdsLock() const;
    void releaseLock();
    bool listenInPlace();
    void stopListening();
    void acceptConnections();
    void keepServing();

    OpenFile mOpenFile;
    OpenRequestPlace mPlace;
    int mLockFd = -1;
    FileId mLockFile;
    int mListenFd = -1;
    FileId mSocketFile;
    QSocketNotifier* mNotifier = nullptr;
    QTimer* mWatch;
    // Connections accepted that have not ended yet.
    int mConnections = 0;
    bool mLockFailed = false;
};

// What a start did about the program that may already run.
enum class StartRole {
    Serving,     // no other program runs: this one takes the files of later starts
    HandedOver,  // the running program took the file: this start ends
    Alone        // this start runs on its own and serves nobody
};

// Hands fileToOpen (an absolute path; empty for a start without a file) to
// the program that serves the place, or makes this program serve it. A start
// that finds another program starting, running or ending tries for waitMs
// before it gives up and runs alone; without a file it runs alone at once.
// A start that runs alone because another program serves takes the place
// over (through server) once that program has ended.
StartRole startOrHandOver(OpenRequestServer* server, const OpenRequestPlace& place,
                          const QString& fileToOpen, int waitMs = OpenRequest::kStartWaitMs);

#endif
