/*
 * Builds the dialog that asks for the application values, checks the typed entry and, on success,
 * stores it in the globals gAppValues and gAppValueCount. exec fills in the label's count and
 * prefills the entry with the legal factors before showing the dialog. The OK button runs
 * validate, which either warns and keeps the dialog open or accepts it. languageChange supplies
 * every visible text, so it runs in the constructor before anything reads those labels.
 */
#include "dialogs/appvaluesdlg.h"

#include "engine/cells.h"
#include "engine/factorspec.h"
#include "framework/prompts.h"
#include "framework/textutil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AppValuesDlg::AppValuesDlg(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("AppValuesDlg"));
    setModal(modal);

    mInstructionsLabel = new QLabel(this);
    mInstructionsLabel->setTextFormat(Qt::RichText);
    mInstructionsLabel->setWordWrap(true);
    mFactorsLabel = new QLabel(this);
    mFactorsEntry = new QLineEdit(this);
    mOKButton = new QPushButton(this);
    mOKButton->setDefault(true);
    mOKButton->setAutoDefault(true);
    mFactorsLabel->setBuddy(mFactorsEntry);
    mInstructionsLabel->setObjectName(QStringLiteral("mInstructionsLabel"));
    mFactorsLabel->setObjectName(QStringLiteral("mFactorsLabel"));
    mFactorsEntry->setObjectName(QStringLiteral("mFactorsEntry"));
    mOKButton->setObjectName(QStringLiteral("mOKButton"));

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addStretch();
    row->addWidget(mFactorsLabel);
    row->addWidget(mFactorsEntry);
    row->addWidget(mOKButton);
    row->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setSpacing(6);
    // A fixed size constraint lets the layout set the dialog's size from its contents, so the
    // wrapped instructions decide its height.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(mInstructionsLabel);
    layout->addLayout(row);

    languageChange();
    connect(mOKButton, &QPushButton::clicked, this, &AppValuesDlg::validate);
}

AppValuesDlg::~AppValuesDlg() = default;

int AppValuesDlg::exec(int maxValues, const QString& legalFactors)
{
    mLegalFactors = legalFactors;
    // Replaces the %1 that languageChange put into the label; with maxValues 5 the label reads
    // "Enter 1..5 factors here:".
    mFactorsLabel->setText(mFactorsLabel->text().replace(QLatin1String("%1"),
                                                         QString::number(maxValues)));
    mFactorsEntry->setText(legalFactors);
    return prompts()->execDialog(this);
}

void AppValuesDlg::validate()
{
    QString entry = mFactorsEntry->text();
    // Spaces are stripped and the stripped text is written back, so the user sees exactly the
    // entry that the checks below judged.
    entry.remove(QLatin1Char(' '));
    mFactorsEntry->setText(entry);

    QString problem;
    // Counted in code units, such a character would pass for two values.
    const qsizetype nonFactor = firstSurrogate(entry);
    // The checks run in order and only the first failing one is reported: empty, a surrogate, a
    // repeated character, too many values, then a character outside the legal factors.
    if (entry.isEmpty()) {
        problem = tr("You must specify at least one non-blank character.");
    } else if (nonFactor >= 0) {
        problem = tr("\"%1\" holds %2.").arg(entry, nonFactorCharacter(entry, nonFactor));
    } else if (HasRepeatedChar(entry)) {
        problem = tr("There are repeated factors in \"%1\".").arg(entry);
    } else if (entry.size() > kMaxAppValues) {
        problem = tr("\"%1\" is too long.  You must specify at most %2 values.")
                      .arg(entry, QString::number(kMaxAppValues));
    } else {
        for (QChar c : entry) {
            if (!mLegalFactors.contains(c)) {
                problem = tr("Illegal character \"%1\" in string.").arg(c);
                break;
            }
        }
    }
    // Returning without accept leaves the dialog open and the globals untouched, so the user can
    // correct the entry.
    if (!problem.isEmpty()) {
        warningBox(this, tr("Pellamor"), problem);
        return;
    }

    // A single value is stored with a space after it and a count of 2: "a" becomes "a " with count
    // 2, the binomial case in the instructions where every other factor is a non-application.
    if (entry.size() == 1) {
        gAppValues = entry + QLatin1Char(' ');
        gAppValueCount = 2;
    } else {
        gAppValues = entry;
        gAppValueCount = entry.size();
    }
    accept();
}

void AppValuesDlg::languageChange()
{
    setWindowTitle(tr("Choose application value(s)"));
    mInstructionsLabel->setText(tr(
        "The application values are the values of the dependent variable (i.e. the first group "
        "in the condition file) to be used for creating cells.<br><br>\n"
        "\t\t\t\tIf you specify only one value, then this will be the application value, and all "
        "other factors in the group will be counted as non-applications.<br><br>\n"
        "\t\t\t\tExample:  Suppose the dependent variable has factors \"abcd\" (after recoding). "
        "Consider the following choices of application value(s):<br>\n"
        "\t\t\t\t&bull; \"a\":  binomial case;  a = application;  b, c & d = non-application.<br>\n"
        "\t\t\t\t&bull; \"ab\":  binomial;  a = application;  b = non-app;  c & d omitted.<br>\n"
        "\t\t\t\t&bull; \"abc\":  trinomial case;  d omitted."));
    mFactorsLabel->setText(tr("Enter 1..%1 factors here:"));
    mOKButton->setText(tr("OK"));
}
