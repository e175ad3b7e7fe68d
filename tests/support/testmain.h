#ifndef TESTMAIN_H
#define TESTMAIN_H

#include "app/pmapp.h"
#include "app/startup.h"
#include "scriptedprompts.h"

#include <QTest>

// Builds the real application object (windows register with it), installs
// the scripted prompts and the start values, then runs the test class.
#define PELLAMOR_TEST_MAIN(TestClass) PELLAMOR_TEST_MAIN_WITH_ROLES(TestClass, [] { return -1; })

// The same for a test whose executable also serves as a helper process of
// its own tests: roles() returns the exit status of such a run, or -1 for a
// test run.
#define PELLAMOR_TEST_MAIN_WITH_ROLES(TestClass, roles)                      \
    int main(int argc, char** argv)                                          \
    {                                                                        \
        if (const int role_ = (roles)(); role_ >= 0)                         \
            return role_;                                                    \
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty()      \
                                       ? QByteArray("offscreen")             \
                                       : qgetenv("QT_QPA_PLATFORM"));        \
        PMApp app(argc, argv);                                               \
        setApplicationIdentity();                                            \
        setPrompts(&scriptedPrompts());                                      \
        InitProgramState();                                                  \
        TestClass tc;                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                           \
        const int result = QTest::qExec(&tc, argc, argv);                    \
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); \
        setPrompts(nullptr);                                                 \
        return result;                                                       \
    }

#endif
