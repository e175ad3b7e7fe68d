// replace-all: times Replace All of the find dialog on one token file.
//
//   replace-all FILE FIND REPLACE
//
// Opens FILE as the token document, as File > Open does, puts the cursor at
// the top and replaces every FIND by REPLACE with plain search and Wrap Around
// on. Prints on stderr the time from the click up to the moment the program
// answers again with its window painted, and the number of replacements.
// Exits with status 1 when the text is not what replacing each occurrence
// gives, 2 on any message or question.

#include "benchsupport.h"

#include "dialogs/finddlg.h"
#include "documents/textdoc.h"
#include "documents/tokendoc.h"
#include "windows/textwin.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>

#include <cstdio>
#include <ctime>

int main(int argc, char** argv)
{
    BenchProgram program(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4 || documentKindForFile(args.at(1)) != tokn || args.at(2).isEmpty()) {
        std::fprintf(stderr, "usage: replace-all FILE.tkn FIND REPLACE\n");
        return 2;
    }
    const QString find = args.at(2);
    const QString replacement = args.at(3);

    program.app.openDocument(args.at(1));
    TextDoc* doc = textDoc(tokn);
    if (!doc)
        NoPrompts::refuse(QStringLiteral("failure to open ") + args.at(1));
    waitUntilAnswering(doc->window);
    doc->setSelection(0, 0, 0, 0);
    doc->textWin()->find();
    auto* dlg = qobject_cast<FindDlg*>(gFindDlg);
    dlg->mColumnarGroup->setChecked(false);
    dlg->mWrapAround->setChecked(true);
    dlg->mFindField->setText(find);
    dlg->mReplaceField->setText(replacement);
    QString expected = doc->text();
    const qsizetype count = expected.count(find);
    expected.replace(find, replacement);

    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpuStart = std::clock();
    dlg->replaceAll();
    waitUntilAnswering(doc->window);
    std::fprintf(stderr, "replace: %.3f s (processor %.3f s), %lld replacements\n",
                 timer.nsecsElapsed() / 1e9, double(std::clock() - cpuStart) / CLOCKS_PER_SEC,
                 static_cast<long long>(count));
    const bool right = doc->text() == expected && program.prompts.beeps == (count == 0 ? 1 : 0);
    if (!right)
        std::fprintf(stderr, "replace-all: wrong result\n");
    std::fflush(stderr);
    std::_Exit(right ? 0 : 1);
}
