#include "framework/ddeservice.h"

#include <QFile>
#include <QMap>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

// Collects what the code under test writes to standard error.
class StderrCapture
{
public:
    // stderr is flushed before the swap so earlier buffered output stays out of the file. dup
    // keeps the real descriptor, and dup2 points descriptor 2 at the temporary file.
    StderrCapture()
    {
        mFile.open();
        std::fflush(stderr);
        mSaved = dup(STDERR_FILENO);
        dup2(mFile.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }

    QByteArray text()
    {
        // Restoring first flushes pending output into the file, which is then read back by name.
        restore();
        QFile read(mFile.fileName());
        read.open(QIODevice::ReadOnly);
        return read.readAll();
    }

private:
    void restore()
    {
        // mSaved is -1 once restored, so text() followed by the destructor restores only once.
        if (mSaved < 0)
            return;
        std::fflush(stderr);
        dup2(mSaved, STDERR_FILENO);
        close(mSaved);
        mSaved = -1;
    }

    QTemporaryFile mFile;
    int mSaved = -1;
};

// The log prints windows in hex, so kServer shows as "100" and kClient as "200".
const Dde::Window kServer = 0x100;
const Dde::Window kOtherServer = 0x101;
const Dde::Window kClient = 0x200;
const Dde::Window kOtherClient = 0x201;

// The system as the service sees it: atoms with use counts, the messages the
// service sent or posted, and command strings in global memory. Every event
// goes into one log, so tests can see what came first.
class FakeDde : public DdePlatform
{
public:
    struct Atom
    {
        QString name;
        int uses = 0;
    };

    // A name matching an existing atom in any letter case raises its use count and returns the
    // same key. A new name starts with one use under the next key, counted up from 0xC000.
    quint16 addAtom(const QString& name) override
    {
        for (auto it = atoms.begin(); it != atoms.end(); ++it) {
            if (it->name.compare(name, Qt::CaseInsensitive) == 0) {
                ++it->uses;
                return it.key();
            }
        }
        atoms.insert(mNextAtom, Atom{name, 1});
        return mNextAtom++;
    }

    void deleteAtom(quint16 atom) override
    {
        // The atom is removed when its count reaches zero; unknown atoms are ignored.
        if (atoms.contains(atom) && --atoms[atom].uses == 0)
            atoms.remove(atom);
    }

    QString atomName(quint16 atom) override { return atoms.value(atom).name; }

    void sendMessage(Dde::Window to, uint message, Dde::Param wParam, Dde::Param lParam) override
    {
        // Both the target window and wParam, the sending window, are written in hex, as in "send
        // ack to 200 from 100".
        log << QStringLiteral("send %1 to %2 from %3").arg(messageName(message)).arg(to, 0, 16).arg(wParam, 0, 16);
        params << lParam;
    }

    void postMessage(Dde::Window to, uint message, Dde::Param wParam, Dde::Param lParam) override
    {
        log << QStringLiteral("post %1 to %2 from %3").arg(messageName(message)).arg(to, 0, 16).arg(wParam, 0, 16);
        params << lParam;
    }

    // The fake packs an execute's lParam as the handle itself, and an
    // acknowledgement's as the status word with the handle above it.
    Dde::Handle unpackExecute(Dde::Param lParam) override { return lParam; }
    Dde::Param reuseForAck(Dde::Param, quint16 status, Dde::Handle command) override
    {
        // The status fills the low 16 bits and the command handle sits above them, which the tests
        // unpack with & 0xFFFF and >> 16.
        return Dde::Param(status) | (command << 16);
    }

    bool readCommand(Dde::Handle command, QString* text) override
    {
        // A handle in unlockable makes the read fail, as if the memory could not be locked.
        if (unlockable.contains(command))
            return false;
        *text = memory.value(command);
        return true;
    }

    Dde::Handle putCommand(const QString& text)
    {
        // Handles are counted up from 0x7000, so each command gets its own.
        memory.insert(mNextHandle, text);
        return mNextHandle++;
    }

    static QString messageName(uint message)
    {
        switch (message) {
        case Dde::Ack: return QStringLiteral("ack");
        case Dde::Terminate: return QStringLiteral("terminate");
        default: return QString::number(message, 16);
        }
    }

    QMap<quint16, Atom> atoms;
    QMap<Dde::Handle, QString> memory;
    QSet<Dde::Handle> unlockable;
    QStringList log;
    QList<Dde::Param> params;

private:
    quint16 mNextAtom = 0xC000;
    Dde::Handle mNextHandle = 0x7000;
};

struct Fixture
{
    FakeDde platform;
    // platform is declared before service, so it exists when the service's constructor adds its
    // two atoms.
    DdeService service{&platform, [this](const QString& f) {
                           platform.log << QStringLiteral("open ") + f;
                       }};

    // What a shell does first: its own atoms for the two names, then the initiate.
    bool initiate(Dde::Window server, Dde::Window client, const QString& app, const QString& topic)
    {
        // The shell's own atoms add one use each. Names that match the service's atoms raise those
        // counts before the service answers.
        const quint16 a = platform.addAtom(app);
        const quint16 t = platform.addAtom(topic);
        return service.handleMessage(server, Dde::Initiate, client, Dde::packAtoms(a, t));
    }

    bool execute(Dde::Window server, Dde::Window client, const QString& command, Dde::Handle* handle = nullptr)
    {
        const Dde::Handle h = platform.putCommand(command);
        if (handle)
            *handle = h;
        return service.handleMessage(server, Dde::Execute, client, h);
    }
};

} // namespace

class TestDdeService : public QObject
{
    Q_OBJECT

private slots:
    void parser_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("ignored");

        // Only the first open(...) is taken. Commands before it print "Ignoring <command>" on
        // stderr in order, while anything after it is not looked at. A command must start with
        // lower-case "open", as "[opener(x)]" shows, and an empty "[]" is dropped silently.
        QTest::newRow("quoted name")
            << "[open(\"D:\\data\\study.tkn\")]" << true << "D:\\data\\study.tkn" << QByteArray();
        QTest::newRow("plain name") << "[open(D:\\data\\study.cnd)]" << true << "D:\\data\\study.cnd" << QByteArray();
        QTest::newRow("no outer brackets") << "open(x.res)" << true << "x.res" << QByteArray();
        QTest::newRow("other command first")
            << "[print(a.tkn)][open(b.cel)]" << true << "b.cel" << QByteArray("Ignoring print(a.tkn)\n");
        QTest::newRow("first open only") << "[open(a.tkn)][open(b.tkn)][print(c)]" << true << "a.tkn" << QByteArray();
        QTest::newRow("case matters") << "[OPEN(a.tkn)]" << false << QString() << QByteArray("Ignoring OPEN(a.tkn)\n");
        QTest::newRow("several ignored, in order")
            << "[new][print(a)]" << false << QString() << QByteArray("Ignoring new\nIgnoring print(a)\n");
        QTest::newRow("empty commands dropped") << "[][open(a.cnd)]" << true << "a.cnd" << QByteArray();
        QTest::newRow("bracket after open") << "[open[x.tkn]]" << true << "x.tkn]" << QByteArray();
        // At most one parenthesis pair and then one quote at each end are stripped, so inner
        // doubled quotes survive.
        QTest::newRow("one pair of each removed") << "[open((\"\"a.tkn\"\"))]" << true << "(\"\"a.tkn\"\")" << QByteArray();
        QTest::newRow("one quote removed each side") << "[open(\"\"a.tkn\"\")]" << true << "\"a.tkn\"" << QByteArray();
        QTest::newRow("a word beginning with open") << "[opener(x)]" << true << "er(x" << QByteArray();
        QTest::newRow("empty argument") << "[open()]" << true << "" << QByteArray();
        QTest::newRow("blank in name") << "[open(\"/home/a b/c.tkn\")]" << true << "/home/a b/c.tkn" << QByteArray();
        // The ignored line is written to stderr as UTF-8.
        QTest::newRow("ignored line in UTF-8")
            << QString::fromUtf8("[print(\xC3\xA9t\xC3\xA9.tkn)]") << false << QString()
            << QByteArray("Ignoring print(\xC3\xA9t\xC3\xA9.tkn)\n");
        QTest::newRow("nothing") << "" << false << QString() << QByteArray();
    }

    void parser()
    {
        QFETCH(QString, command);
        QFETCH(bool, opens);
        QFETCH(QString, file);
        QFETCH(QByteArray, ignored);

        // Capture starts before parsing, and text() ends it before the comparison.
        StderrCapture capture;
        const std::optional<QString> result = parseDdeCommand(command);
        QCOMPARE(capture.text(), ignored);
        QCOMPARE(result.has_value(), opens);
        if (opens)
            QCOMPARE(*result, file);
    }

    void usualConversation()
    {
        Fixture f;
        const quint16 app = f.service.appAtom();
        const quint16 topic = f.service.topicAtom();
        // Both atoms exist as soon as the service is constructed.
        QVERIFY(app && topic);

        // The shell's names in another letter case find the same atoms.
        QVERIFY(f.initiate(kServer, kClient, "ZKV", "System"));
        QCOMPARE(f.platform.log, QStringList{"send ack to 200 from 100"});
        // The acknowledgement's lParam packs the service's own atoms, not the shell's.
        QCOMPARE(f.platform.params.last(), Dde::packAtoms(app, topic));
        // The service's own use, the shell's, and one for the shell to delete.
        QCOMPARE(f.platform.atoms[app].uses, 3);
        QCOMPARE(f.platform.atoms[topic].uses, 3);

        Dde::Handle handle = 0;
        StderrCapture capture;
        QVERIFY(f.execute(kServer, kClient, "[open(\"D:\\data\\study.tkn\")]", &handle));
        QCOMPARE(capture.text(), QByteArray());
        // The acknowledgement goes out before the command runs.
        QCOMPARE(f.platform.log.mid(1),
                 (QStringList{"post ack to 200 from 100", "open D:\\data\\study.tkn"}));
        // kAcknowledged fills the low word and the command handle the word above, as reuseForAck
        // builds it.
        QCOMPARE(f.platform.params.last(), Dde::Param(Dde::kAcknowledged) | (handle << 16));

        QVERIFY(f.service.handleMessage(kServer, Dde::Terminate, kClient, 0));
        QCOMPARE(f.platform.log.last(), "post terminate to 200 from 100");
        // After terminate the service no longer tracks the pair.
        QVERIFY(!f.service.inConversation(kServer, kClient));

        // The conversation is over: the next execute is refused, not run.
        const int before = f.platform.log.size();
        QVERIFY(f.execute(kServer, kClient, "[open(b.tkn)]", &handle));
        QCOMPARE(f.platform.log.mid(before), QStringList{"post ack to 200 from 100"});
        QCOMPARE(f.platform.params.last(), Dde::Param(Dde::kRefused) | (handle << 16));
    }

    void unansweredInitiate_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("topic");
        QTest::newRow("other application") << "excel" << "system";
        QTest::newRow("other topic") << "zkv" << "data";
        QTest::newRow("zero application") << "" << "system";
        QTest::newRow("zero topic") << "zkv" << "";
        QTest::newRow("both zero") << "" << "";
    }

    void unansweredInitiate()
    {
        QFETCH(QString, app);
        QFETCH(QString, topic);
        Fixture f;
        // An empty name stands for atom 0 and is not added to the table.
        const quint16 a = app.isEmpty() ? 0 : f.platform.addAtom(app);
        const quint16 t = topic.isEmpty() ? 0 : f.platform.addAtom(topic);
        const auto atomsBefore = f.platform.atoms.keys();
        QVERIFY(!f.service.handleMessage(kServer, Dde::Initiate, kClient, Dde::packAtoms(a, t)));
        QVERIFY(f.platform.log.isEmpty());
        // A refused initiate adds and deletes no atoms.
        QCOMPARE(f.platform.atoms.keys(), atomsBefore);
        // The application atom has the service's own use, plus one if the shell's name matched it,
        // as in the "zkv" rows.
        QCOMPARE(f.platform.atoms[f.service.appAtom()].uses, 1 + (a == f.service.appAtom()));
        QVERIFY(!f.service.inConversation(kServer, kClient));
    }

    // A conversation binds one server window to one client window.
    void executeOutsideConversation_data()
    {
        QTest::addColumn<Dde::Window>("server");
        QTest::addColumn<Dde::Window>("client");
        QTest::newRow("other client") << kServer << kOtherClient;
        QTest::newRow("other server window") << kOtherServer << kClient;
    }

    void executeOutsideConversation()
    {
        QFETCH(Dde::Window, server);
        QFETCH(Dde::Window, client);
        Fixture f;
        QVERIFY(f.initiate(kServer, kClient, "zkv", "system"));
        f.platform.log.clear();

        Dde::Handle handle = 0;
        StderrCapture capture;
        // The command holds an open but is refused unparsed: stderr stays empty and nothing opens.
        // The ack goes to the message's client from its server window.
        QVERIFY(f.execute(server, client, "[print(x)][open(a.tkn)]", &handle));
        QCOMPARE(capture.text(), QByteArray());
        QCOMPARE(f.platform.log, QStringList{QStringLiteral("post ack to %1 from %2").arg(client, 0, 16).arg(server, 0, 16)});
        QCOMPARE(f.platform.params.last(), Dde::Param(Dde::kRefused) | (handle << 16));
        // Nor is its terminate answered; the real conversation goes on.
        QVERIFY(!f.service.handleMessage(server, Dde::Terminate, client, 0));
        QCOMPARE(f.platform.log.size(), 1);
        QVERIFY(f.service.inConversation(kServer, kClient));
    }

    void commandLength_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("accepted");
        // A command of kCommandBufferUnits − 1 characters is the longest accepted; one more is
        // refused.
        QTest::newRow("fills the buffer") << Dde::kCommandBufferUnits - 1 << true;
        QTest::newRow("one too many") << Dde::kCommandBufferUnits << false;
        QTest::newRow("far too long") << 5000 << false;
    }

    void commandLength()
    {
        QFETCH(int, length);
        QFETCH(bool, accepted);
        Fixture f;
        QVERIFY(f.initiate(kServer, kClient, "zkv", "system"));
        const QString prefix = QStringLiteral("[open(/");
        const QString suffix = QStringLiteral(".tkn)]");
        // The name's length is chosen so the whole command is exactly length characters: 7 for the
        // prefix plus 6 for the suffix.
        const QString name = QString(length - prefix.size() - suffix.size(), QLatin1Char('n'));
        const QString command = prefix + name + suffix;
        QCOMPARE(command.size(), length);

        Dde::Handle handle = 0;
        QVERIFY(f.execute(kServer, kClient, command, &handle));
        QCOMPARE(f.platform.params.last() & 0xFFFF, Dde::Param(accepted ? Dde::kAcknowledged : Dde::kRefused));
        QCOMPARE(f.platform.params.last() >> 16, handle);
        const QString opened = QStringLiteral("open /") + name + QStringLiteral(".tkn");
        // When accepted, the open follows the ack and is the last entry; when refused, the ack is
        // last and nothing opens.
        QCOMPARE(f.platform.log.last(), accepted ? opened : QStringLiteral("post ack to 200 from 100"));
    }

    void unlockableCommand()
    {
        Fixture f;
        QVERIFY(f.initiate(kServer, kClient, "zkv", "system"));
        const Dde::Handle handle = f.platform.putCommand("[open(a.tkn)]");
        // A command that cannot be read is refused with its handle, as an over-long one is.
        f.platform.unlockable.insert(handle);
        QVERIFY(f.service.handleMessage(kServer, Dde::Execute, kClient, handle));
        QCOMPARE(f.platform.log.last(), "post ack to 200 from 100");
        QCOMPARE(f.platform.params.last(), Dde::Param(Dde::kRefused) | (handle << 16));
    }

    void terminatePassesParameterBack()
    {
        Fixture f;
        QVERIFY(f.initiate(kServer, kClient, "zkv", "system"));
        // One client with two server windows makes two separate conversations.
        QVERIFY(f.initiate(kOtherServer, kClient, "zkv", "system"));
        QVERIFY(f.service.handleMessage(kOtherServer, Dde::Terminate, kClient, 0x1234));
        QCOMPARE(f.platform.log.last(), "post terminate to 200 from 101");
        // The terminate's lParam, 0x1234, is passed back unchanged.
        QCOMPARE(f.platform.params.last(), Dde::Param(0x1234));
        // Each window ends its own conversation.
        QVERIFY(f.service.inConversation(kServer, kClient));
        // That window's conversation is already over, so a second terminate from it gets no
        // answer.
        QVERIFY(!f.service.handleMessage(kOtherServer, Dde::Terminate, kClient, 0));
    }

    void otherMessagesLeftToToolkit()
    {
        Fixture f;
        // Ack and other message numbers return false, so the toolkit handles them, and nothing is
        // sent.
        QVERIFY(!f.service.handleMessage(kServer, Dde::Ack, kClient, 0));
        QVERIFY(!f.service.handleMessage(kServer, 0x0010, kClient, 0));
        QVERIFY(f.platform.log.isEmpty());
    }

    void atomsLiveWithService()
    {
        FakeDde platform;
        {
            DdeService service(&platform, [](const QString&) {});
            // The constructor adds exactly two atoms, "zkv" and "system", and the destructor
            // deletes them until their use counts reach zero.
            QCOMPARE(platform.atoms.size(), 2);
            QCOMPARE(platform.atomName(service.appAtom()), "zkv");
            QCOMPARE(platform.atomName(service.topicAtom()), "system");
        }
        QVERIFY(platform.atoms.isEmpty());
    }
};

// The service needs no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestDdeService)
#include "tst_ddeservice.moc"
