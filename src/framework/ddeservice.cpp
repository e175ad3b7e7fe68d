/*
 * Turns the shell's DDE messages into file opens, using only the DdePlatform calls. handleMessage
 * routes each message to initiate, terminate or execute, or leaves it to the toolkit. initiate
 * accepts only this service's own application and topic atoms and records the (server, client)
 * pair; terminate forgets that pair; execute runs commands only for a recorded pair.
 * parseDdeCommand picks the file name out of the command text. The atoms the constructor adds are
 * deleted by the destructor when they are nonzero.
 */
#include "framework/ddeservice.h"

#include <QStringList>
#include <cstdio>

namespace {

const QString kOpen = QStringLiteral("open");

// Strips at most one leading first and one trailing last, each on its own: "(a" gives "a".
QString withoutEnclosing(QString text, QChar first, QChar last)
{
    if (text.startsWith(first))
        text.remove(0, 1);
    if (text.endsWith(last))
        text.chop(1);
    return text;
}

void reportIgnored(const QString& command)
{
    std::fprintf(stderr, "Ignoring %s\n", command.toUtf8().constData());
}

} // namespace

// Example: "[open(\"a.txt\")][x]" loses its outer brackets and splits into "open(\"a.txt\")" and
// "x"; the first yields "a.txt" and is returned before "x" is looked at.
std::optional<QString> parseDdeCommand(const QString& command)
{
    const QString s = withoutEnclosing(command, QLatin1Char('['), QLatin1Char(']'));
    const QStringList commands = s.split(QStringLiteral("]["), Qt::SkipEmptyParts);
    for (const QString& c : commands) {
        // The match is case-sensitive, so "Open(...)" is reported and skipped.
        if (!c.startsWith(kOpen, Qt::CaseSensitive)) {
            reportIgnored(c);
            continue;
        }
        QString argument = c.mid(kOpen.size());
        if (argument.startsWith(QLatin1Char('[')))
            argument.remove(0, 1);
        argument = withoutEnclosing(argument, QLatin1Char('('), QLatin1Char(')'));
        argument = withoutEnclosing(argument, QLatin1Char('"'), QLatin1Char('"'));
        return argument;
    }
    return std::nullopt;
}

DdeService::DdeService(DdePlatform* platform, OpenFile openFile)
    : mPlatform(platform), mOpenFile(std::move(openFile))
{
    mAppAtom = mPlatform->addAtom(QLatin1String(Dde::kApplicationName));
    mTopicAtom = mPlatform->addAtom(QLatin1String(Dde::kTopicName));
}

DdeService::~DdeService()
{
    if (mAppAtom)
        mPlatform->deleteAtom(mAppAtom);
    if (mTopicAtom)
        mPlatform->deleteAtom(mTopicAtom);
}

bool DdeService::inConversation(Dde::Window server, Dde::Window client) const
{
    return mConversations.contains(qMakePair(server, client));
}

bool DdeService::handleMessage(Dde::Window receiver, uint message, Dde::Param wParam, Dde::Param lParam)
{
    switch (message) {
    case Dde::Initiate:
        return initiate(receiver, wParam, lParam);
    case Dde::Terminate:
        return terminate(receiver, wParam, lParam);
    case Dde::Execute:
        return execute(receiver, wParam, lParam);
    default:
        return false;
    }
}

bool DdeService::initiate(Dde::Window receiver, Dde::Window client, Dde::Param lParam)
{
    // lParam packs the application atom in its low 16 bits and the topic atom in the next 16, the
    // layout packAtoms builds.
    const quint16 app = quint16(lParam & 0xFFFF);
    const quint16 topic = quint16((lParam >> 16) & 0xFFFF);
    // A zero atom is a wildcard; this service answers only its own names.
    if (app == 0 || topic == 0 || app != mAppAtom || topic != mTopicAtom)
        return false;
    // The client deletes the atoms it receives: add each once more for it.
    const quint16 ackApp = mPlatform->addAtom(mPlatform->atomName(app));
    const quint16 ackTopic = mPlatform->addAtom(mPlatform->atomName(topic));
    mConversations.insert(qMakePair(receiver, client));
    mPlatform->sendMessage(client, Dde::Ack, receiver, Dde::packAtoms(ackApp, ackTopic));
    return true;
}

bool DdeService::terminate(Dde::Window receiver, Dde::Window partner, Dde::Param lParam)
{
    // An unknown pair is left to the toolkit; a known one is removed, and the terminate is echoed
    // back to the partner with the same lParam.
    if (!mConversations.remove(qMakePair(receiver, partner)))
        return false;
    mPlatform->postMessage(partner, Dde::Terminate, receiver, lParam);
    return true;
}

bool DdeService::execute(Dde::Window receiver, Dde::Window client, Dde::Param lParam)
{
    // Every answer below reuses the request's lParam, carrying either kRefused or kAcknowledged.
    const Dde::Handle command = mPlatform->unpackExecute(lParam);
    const auto acknowledge = [&](quint16 status) {
        mPlatform->postMessage(client, Dde::Ack, receiver, mPlatform->reuseForAck(lParam, status, command));
    };
    // Outside a conversation nobody expects this window to run anything.
    if (!inConversation(receiver, client)) {
        acknowledge(Dde::kRefused);
        return true;
    }
    QString text;
    // A command cut to the buffer could name another file: refuse it whole.
    if (!mPlatform->readCommand(command, &text) || text.size() >= Dde::kCommandBufferUnits) {
        acknowledge(Dde::kRefused);
        return true;
    }
    // The client may go on as soon as the command is taken, before it runs.
    acknowledge(Dde::kAcknowledged);
    // A command with no open command is still acknowledged but opens nothing.
    if (const std::optional<QString> fileName = parseDdeCommand(text))
        mOpenFile(*fileName);
    return true;
}
