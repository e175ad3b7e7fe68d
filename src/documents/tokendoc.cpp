#include "documents/tokendoc.h"

#include "dialogs/specifydlg.h"
#include "documents/docwriter.h"
#include "engine/cells.h"
#include "engine/factorspec.h"
#include "framework/placement.h"
#include "framework/prompts.h"
#include "framework/textutil.h"
#include "windows/textwin.h"

#include <QStringList>

SpecifyDlg* gSpecifyDlg = nullptr;
QWidget* gFindDlg = nullptr;

const QString gFactorSpecMarker = QStringLiteral("; Factor specifications...\n");
const QString gDataTag = QStringLiteral("[Data]\n");
const QString gResourcesTag = QStringLiteral("[Resources]\n");

namespace {

const int kMinGroups = 2;
const int kMaxGroups = 62;

// A Ketta resource line "key=value": the value, or a null string when the
// line has no "=" after a key.
QString kettaValue(const QString& line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return QString();
    return line.mid(eq + 1);
}

} // namespace

TokenDoc::TokenDoc(const QString& fileName)
    : TextDoc(fileName)
{
    loadFileText();
    textWin()->applyPreferences();
    setModified(false);
    while (gFactorSpecs.size() < kMinGroups)
        gFactorSpecs.append(placeholderSpec());
    textWin()->addCursorPosLabel();
    placeFrame(textWin(), defaultGeometry(tokn));

    specifyDlg = new SpecifyDlg;
    gSpecifyDlg = specifyDlg;
    placeFrameAt(specifyDlg, placeBelow(frameRect(textWin()), frameRect(specifyDlg).size(), availableArea()));
    specifyDlg->show();
}

TokenDoc::~TokenDoc()
{
    if (specifyDlg) {
        specifyDlg->close();
        if (gSpecifyDlg == specifyDlg)
            gSpecifyDlg = nullptr;
        delete specifyDlg;
        specifyDlg = nullptr;
    }
    if (gFindDlg) {
        QWidget* dlg = gFindDlg;
        gFindDlg = nullptr;
        dlg->close();
        delete dlg;
    }
    gTokensChecked = false;
}

QString TokenDoc::readFile()
{
    QString text;
    if (fileName().isEmpty() || !readRawText(&text))
        return QString();

    gFactorSpecs.clear();
    switch (gImportMode) {
    case importOmbrel:
        showMessage(tr("Warning:  Factor specifications for Pellamor/Ombrel files can only be read on a Mac."));
        return text;
    case importKetta:
        return readKettaFormat(text);
    default:
        return readCurrentFormat(text);
    }
}

QString TokenDoc::readCurrentFormat(const QString& text)
{
    const int i = text.lastIndexOf(gFactorSpecMarker);
    if (i < 0)
        return text;
    const QStringList lines = nonEmptyLines(text.mid(i + gFactorSpecMarker.size()));
    gFactorSpecs.reserve(lines.size());
    for (const QString& line : lines) {
        // The line is "; " followed by the default factor and the legal
        // factors. The first two characters are passed over whole: taken as
        // two code units, a character outside the Basic Multilingual Plane in
        // second place would leave its second half as the default, and the
        // file could no longer be written as read.
        int start = 0;
        for (int n = 0; n < 2 && start < line.size(); ++n)
            start += surrogatePairAt(line, start) ? 2 : 1;
        gFactorSpecs.append(FactorSpec(charAt(line, start), line.mid(start + 1)));
    }
    return text.left(i);
}

QString TokenDoc::readKettaFormat(const QString& source)
{
    QString text = source;
    if (text.startsWith(gDataTag))
        text.remove(0, gDataTag.size());
    const int i = text.lastIndexOf(gResourcesTag);
    if (i < 0)
        return text;

    const QStringList resources = nonEmptyLines(text.mid(i + gResourcesTag.size()));
    const QString groupsKey = QStringLiteral("Groups=");
    if (resources.isEmpty() || !resources.first().startsWith(groupsKey))
        return text.left(i);

    // A damaged count must not blow up the vector: it is bounded by what the
    // file can describe, its pairs of resource lines, but never below the
    // number of groups a token file may have, so that a short file still gives
    // its empty specifications.
    const int pairs = (resources.size() - 1) / 2;
    const int n = qBound(0, resources.first().mid(groupsKey.size()).toInt(), qMax(kMaxGroups, pairs));
    gFactorSpecs.fill(FactorSpec(), n);
    for (int g = 0; g < n; ++g) {
        const int legalLine = 1 + 2 * g;
        if (legalLine >= resources.size())
            break;
        const QString legal = kettaValue(resources.at(legalLine));
        if (!legal.isNull())
            gFactorSpecs[g].legalFactors = legal;
        if (legalLine + 1 >= resources.size())
            break;
        const QString def = kettaValue(resources.at(legalLine + 1));
        if (!def.isNull())
            gFactorSpecs[g].defaultFactor = charAt(def, 0);
    }
    return text.left(i);
}

bool TokenDoc::fileContent(const QString& tokens, QString* content, int* badGroup)
{
    // The reader takes the last marker that ends a line. A specification line
    // that ends in the marker's text therefore can only be the last line, and
    // then only without its line end.
    const QString markerText = gFactorSpecMarker.chopped(1);
    *content = tokens + gFactorSpecMarker;
    for (int g = 0; g < gFactorSpecs.size(); ++g) {
        const FactorSpec& spec = gFactorSpecs.at(g);
        QString line = QLatin1String("; ") + spec.defaultFactor + spec.legalFactors;
        const bool last = g == gFactorSpecs.size() - 1;
        if (!line.endsWith(markerText))
            line += QLatin1Char('\n');
        else if (!last) {
            *badGroup = g + 1;
            return false;
        }
        *content += line;
    }
    return true;
}

bool TokenDoc::writeFile()
{
    QString content;
    int badGroup = 0;
    if (!fileContent(text(), &content, &badGroup)) {
        criticalBox(window, tr("Save failed"),
                    tr("The factor specification of group #%1 ends with \"%2\", which would be read "
                       "back as the start of the specifications. Change it in the factor "
                       "specification dialog and save again.")
                        .arg(QString::number(badGroup), gFactorSpecMarker.chopped(1)));
        return false;
    }
    return writeRawText(content);
}

void TokenDoc::showSpecGroup(int group)
{
    if (gSpecifyDlg)
        gSpecifyDlg->showGroup(group);
}

void TokenDoc::setNumberOfGroups()
{
    bool ok = false;
    const int count = prompts()->getInt(window, tr("Set number of groups"), tr("Number of groups"),
                                        gFactorSpecs.size(), kMinGroups, kMaxGroups, 1, &ok);
    if (!ok || count == gFactorSpecs.size())
        return;
    if (count < gFactorSpecs.size())
        gFactorSpecs.resize(count);
    while (gFactorSpecs.size() < count)
        gFactorSpecs.append(placeholderSpec());
    // The trailer of the file changes with the count: it must not be lost unasked.
    setModified(true);
}
