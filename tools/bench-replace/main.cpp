// bench-replace: times Replace All of the find dialog on a large token
// document in a real (offscreen) token window.
//
//   bench-replace [LINES] [EVERY] [LIMIT_SECONDS]
//
// The document holds LINES token lines (default 1000000); every EVERY-th
// (default 10) holds the find text once, so the default makes 100000
// replacements. Prints the time taken; exits with status 1 when the
// replacements are wrong or take longer than LIMIT_SECONDS (default 60).

#include "app/pmapp.h"
#include "app/startup.h"
#include "dialogs/finddlg.h"
#include "documents/textdoc.h"
#include "documents/tokendoc.h"
#include "windows/textwin.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PMApp app(argc, argv);
    setApplicationIdentity();
    InitProgramState();

    const QStringList args = QCoreApplication::arguments();
    const int lines = args.size() > 1 ? args.at(1).toInt() : 1000000;
    const int every = args.size() > 2 ? qMax(1, args.at(2).toInt()) : 10;
    const double limit = args.size() > 3 ? args.at(3).toDouble() : 60.0;

    QString text;
    text.reserve(lines * 8);
    int expected = 0;
    for (int i = 0; i < lines; ++i) {
        if (i % every == 0) {
            text += QLatin1String("(abXcd\n");
            ++expected;
        } else {
            text += QLatin1String("(abccd\n");
        }
    }

    newDocument(tokn, QString());
    TextDoc* doc = textDoc(tokn);
    doc->setText(text);
    doc->textWin()->find();
    auto* dlg = qobject_cast<FindDlg*>(gFindDlg);
    dlg->mColumnarGroup->setChecked(false);
    dlg->mWrapAround->setChecked(true);
    dlg->mFindField->setText(QStringLiteral("X"));
    dlg->mReplaceField->setText(QStringLiteral("YZ"));

    QElapsedTimer timer;
    timer.start();
    dlg->replaceAll();
    const double seconds = timer.nsecsElapsed() / 1e9;

    const QString after = doc->text();
    const bool right = after.count(QLatin1String("YZ")) == expected && !after.contains(QLatin1Char('X'));
    std::printf("%d lines, %d replacements: %.2f s%s\n", lines, expected, seconds,
                right ? "" : " (WRONG RESULT)");
    doc->setModified(false);
    return right && seconds <= limit ? 0 : 1;
}
