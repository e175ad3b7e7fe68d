#ifndef DDESERVICE_H
#define DDESERVICE_H

#include <QPair>
#include <QSet>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

// The shell's DDE open requests on Windows. The protocol logic lives here,
// written against DdePlatform, the few system calls it needs, so that it can
// run (and be tested) without Windows. Only the Windows build would give it a
// real platform and feed it the native messages of the application's windows.

namespace Dde {
using Window = quintptr;   // a native window handle
using Handle = quintptr;   // a global memory handle
using Param = quintptr;    // a message parameter

enum Message : uint {
    Initiate = 0x03E0,
    Terminate = 0x03E1,
    Ack = 0x03E4,
    Execute = 0x03E8,
};

// The status word of an acknowledgement.
const quint16 kAcknowledged = 0x8000;
const quint16 kRefused = 0x0000;

// Commands are read into a buffer of this many UTF-16 units, the terminating
// null included.
const int kCommandBufferUnits = 520;

const char* const kApplicationName = "zkv";
const char* const kTopicName = "system";

inline Param packAtoms(quint16 low, quint16 high)
{
    return Param(low) | (Param(high) << 16);
}
}

// What the service needs from the system.
class DdePlatform
{
public:
    virtual ~DdePlatform() = default;

    // Global atoms: adding a name that exists raises its use count and gives
    // the same atom; names compare without regard to case. 0 on failure.
    virtual quint16 addAtom(const QString& name) = 0;
    virtual void deleteAtom(quint16 atom) = 0;
    // The atom's name, at most 259 characters; empty for an unknown atom.
    virtual QString atomName(quint16 atom) = 0;

    virtual void sendMessage(Dde::Window to, uint message, Dde::Param wParam, Dde::Param lParam) = 0;
    virtual void postMessage(Dde::Window to, uint message, Dde::Param wParam, Dde::Param lParam) = 0;

    // The command handle packed into an execute request's lParam.
    virtual Dde::Handle unpackExecute(Dde::Param lParam) = 0;
    // The execute request's lParam reused for its acknowledgement.
    virtual Dde::Param reuseForAck(Dde::Param executeParam, quint16 status, Dde::Handle command) = 0;

    // Locks the command's memory, reads the whole null-terminated string and
    // unlocks it again. False when the memory cannot be locked.
    virtual bool readCommand(Dde::Handle command, QString* text) = 0;
};

// The parsed execute string: the argument of its first "open" command, if any.
// Every command before it that is not an open command is reported on standard
// error as "Ignoring <command>".
std::optional<QString> parseDdeCommand(const QString& command);

// Serves the shell's open requests for the application "zkv" and the topic
// "system": a conversation starts with an acknowledged initiate and lasts
// until the client's terminate; its execute requests open files.
class DdeService
{
public:
    using OpenFile = std::function<void(const QString& fileName)>;

    // The program passes requestOpen, so that files open as those handed
    // over by later starts do: never inside a command, a modal prompt or
    // another document's opening.
    DdeService(DdePlatform* platform, OpenFile openFile);
    ~DdeService();
    DdeService(const DdeService&) = delete;
    DdeService& operator=(const DdeService&) = delete;

    // A native message that reached the window receiver. True when the
    // service handled it, false when the toolkit is to handle it.
    bool handleMessage(Dde::Window receiver, uint message, Dde::Param wParam, Dde::Param lParam);

    quint16 appAtom() const { return mAppAtom; }
    quint16 topicAtom() const { return mTopicAtom; }
    bool inConversation(Dde::Window server, Dde::Window client) const;

private:
    bool initiate(Dde::Window receiver, Dde::Window client, Dde::Param lParam);
    bool terminate(Dde::Window receiver, Dde::Window partner, Dde::Param lParam);
    bool execute(Dde::Window receiver, Dde::Window client, Dde::Param lParam);

    DdePlatform* mPlatform;
    OpenFile mOpenFile;
    quint16 mAppAtom = 0;
    quint16 mTopicAtom = 0;
    // (server window, client window) of each conversation.
    QSet<QPair<Dde::Window, Dde::Window>> mConversations;
};

#endif
