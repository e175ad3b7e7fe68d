#ifndef TESTMAIN_H
#define TESTMAIN_H

#include "app/pmapp.h"
#include "app/startup.h"
#include "scriptedprompts.h"

#include <QTest>

// Builds the real application object (windows register with it), installs
// the scripted prompts and the start values, then runs the test class.
#define PELLAMOR_TEST_MAIN(TestClass)                                        \
    int main(int argc, char** argv)                                          \
    {                                                                        \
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
