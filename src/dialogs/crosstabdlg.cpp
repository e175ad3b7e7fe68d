/*
 * Builds the cross-tabulation dialog, which reads two group numbers and an output choice and
 * writes them through pointers the caller passes to exec. validate turns each entry into a number
 * from 1 to gGroupCount; it either reports the first bad entry and stays open, or writes both
 * numbers and accepts. A click on an output button writes the picture choice at once through
 * setWantPic. The pointers are kept only as members, so they serve the run started by exec.
 */
#include "dialogs/crosstabdlg.h"

#include "documents/docwriter.h"
#include "engine/cells.h"
#include "framework/prompts.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Ids of the two output buttons in mOutputButtons; setWantPic compares the clicked id with
// kPictureId.
const int kPictureId = 0;
const int kTextId = 1;

} // namespace

CrossTabDlg::CrossTabDlg(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("CrossTabDlg"));
    setModal(modal);

    textLabel2 = new QLabel(this);
    textLabel2->setObjectName(QStringLiteral("textLabel2"));
    mGroup1Entry = new QLineEdit(this);
    mGroup1Entry->setObjectName(QStringLiteral("mGroup1Entry"));
    mGroup1Entry->setMaximumWidth(40);
    textLabel1 = new QLabel(this);
    textLabel1->setObjectName(QStringLiteral("textLabel1"));
    // "&" is the text itself, not a mnemonic.
    textLabel1->setTextFormat(Qt::PlainText);
    mGroup2Entry = new QLineEdit(this);
    mGroup2Entry->setObjectName(QStringLiteral("mGroup2Entry"));
    mGroup2Entry->setMaximumWidth(40);

    mOutputGroup = new QGroupBox(this);
    mOutputGroup->setObjectName(QStringLiteral("mOutputGroup"));
    mPictureButton = new QRadioButton(mOutputGroup);
    mPictureButton->setObjectName(QStringLiteral("mPictureButton"));
    mTextButton = new QRadioButton(mOutputGroup);
    mTextButton->setObjectName(QStringLiteral("mTextButton"));
    // Text starts checked, matching the false a caller presets in wantPicture, since nothing is
    // written until a button is clicked.
    mTextButton->setChecked(true);
    mOutputButtons = new QButtonGroup(this);
    mOutputButtons->addButton(mPictureButton, kPictureId);
    mOutputButtons->addButton(mTextButton, kTextId);
    auto* outputRow = new QHBoxLayout(mOutputGroup);
    outputRow->setContentsMargins(11, 11, 11, 11);
    outputRow->setSpacing(6);
    outputRow->addWidget(mPictureButton);
    outputRow->addWidget(mTextButton);

    mCancelButton = new QPushButton(this);
    mCancelButton->setObjectName(QStringLiteral("mCancelButton"));
    // Cancel is kept from becoming the default, so Return triggers OK and validation.
    mCancelButton->setAutoDefault(false);
    mOKButton = new QPushButton(this);
    mOKButton->setObjectName(QStringLiteral("mOKButton"));
    mOKButton->setDefault(true);
    mOKButton->setAutoDefault(true);

    auto* groupsRow = new QHBoxLayout;
    groupsRow->setSpacing(6);
    groupsRow->addWidget(textLabel2);
    groupsRow->addWidget(mGroup1Entry);
    groupsRow->addWidget(textLabel1);
    groupsRow->addWidget(mGroup2Entry);
    // The row reads "Group numbers: 1 & 2", however wide the dialog is.
    groupsRow->addStretch();

    auto* buttonsRow = new QHBoxLayout;
    buttonsRow->setSpacing(6);
    buttonsRow->addWidget(mOutputGroup);
    buttonsRow->addWidget(mCancelButton);
    buttonsRow->addWidget(mOKButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setSpacing(6);
    // The layout fixes the dialog at its contents' size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(groupsRow);
    layout->addLayout(buttonsRow);

    languageChange();
    connect(mOKButton, &QPushButton::clicked, this, &CrossTabDlg::validate);
    connect(mCancelButton, &QPushButton::clicked, this, &CrossTabDlg::reject);
    connect(mOutputButtons, &QButtonGroup::idClicked, this, &CrossTabDlg::setWantPic);
}

CrossTabDlg::~CrossTabDlg() = default;

int CrossTabDlg::exec(int* group1, int* group2, bool* wantPicture)
{
    mGroup1 = group1;
    mGroup2 = group2;
    mWantPicture = wantPicture;
    return prompts()->execDialog(this);
}

int CrossTabDlg::groupNumber(const QString& text)
{
    bool ok = false;
    // Base 10 only; with gGroupCount 4, "3" gives 3 while "5", "0", "" or "x" give 0, which no
    // valid group can be.
    const int number = text.toInt(&ok, 10);
    return ok && number >= 1 && number <= gGroupCount ? number : 0;
}

void CrossTabDlg::reportBadGroupNumber(const QString& text)
{
    showMessage(tr("\"%1\" is not a valid number in the range 1...%2")
                    .arg(text, QString::number(gGroupCount)));
}

void CrossTabDlg::validate()
{
    // The first entry is checked first; while it is bad the second is neither checked nor
    // reported.
    const int first = groupNumber(mGroup1Entry->text());
    if (first == 0) {
        reportBadGroupNumber(mGroup1Entry->text());
        return;
    }
    const int second = groupNumber(mGroup2Entry->text());
    if (second == 0) {
        reportBadGroupNumber(mGroup2Entry->text());
        return;
    }
    // Null pointers are skipped, so a caller may ask for either number alone.
    if (mGroup1)
        *mGroup1 = first;
    if (mGroup2)
        *mGroup2 = second;
    accept();
}

void CrossTabDlg::setWantPic(int id)
{
    // Any id other than kPictureId, that is the text button, stores false.
    if (mWantPicture)
        *mWantPicture = id == kPictureId;
}

void CrossTabDlg::languageChange()
{
    setWindowTitle(tr("Cross-tabulation"));
    textLabel2->setText(tr("Group numbers:"));
    // The entries' defaults 1 and 2 are set here, so each language change also resets them.
    mGroup1Entry->setText(tr("1"));
    textLabel1->setText(tr("&"));
    mGroup2Entry->setText(tr("2"));
    mOutputGroup->setTitle(QString());
    mPictureButton->setText(tr("Picture"));
    mTextButton->setText(tr("Text"));
    mCancelButton->setText(tr("Cancel"));
    mOKButton->setText(tr("OK"));
}
