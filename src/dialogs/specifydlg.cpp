#include "dialogs/specifydlg.h"

#include "documents/docwriter.h"
#include "documents/tokendoc.h"
#include "engine/cells.h"
#include "engine/factorspec.h"
#include "engine/specs.h"
#include "framework/busy.h"
#include "framework/prompts.h"
#include "framework/textutil.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QSpinBox>
#include <QValidator>
#include <QVBoxLayout>

#include <limits>

int gSpecGroup = 1;

namespace {

QFont labelFont()
{
    QFont f;
    f.setPointSize(10);
    return f;
}

QFont fieldFont()
{
    QFont f(QStringLiteral("Courier New"), 10);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    return f;
}

// The breaks that would end a specification's line in the file.
bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(QChar::LineSeparator)
           || c == QChar(QChar::ParagraphSeparator);
}

// Keeps the default field to one character: of more, typed or pasted, the
// first whole one that is no line break (a pasted line's own break would
// stay in the field unseen). A character outside the Basic Multilingual
// Plane is two code units: a length limit of one would keep its first half
// alone, and the refusal could not name it.
class OneCharacterValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override
    {
        int first = 0;
        while (first < input.size() && isLineBreak(input.at(first)))
            ++first;
        const int length = first == input.size() ? 0 : surrogatePairAt(input, first) ? 2 : 1;
        if (first > 0 || input.size() > first + length) {
            input = input.mid(first, length);
            pos = qBound(0, pos - first, length);
        }
        return Acceptable;
    }
};

QSpacerItem* spacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// A line break in a field would end the specification's line in the file.
QString withoutLineBreaks(QString text)
{
    text.removeIf(isLineBreak);
    return text;
}

// The default factor as the field shows it: a null factor shows as nothing.
QString defaultText(QChar factor)
{
    return factor.isNull() ? QString() : QString(factor);
}

// Why the typed group holds a character that cannot be a factor, or a null
// string. A file's line may hold the character across the stored default and
// legal factors; the default field then shows its first half alone.
QString nonFactorFailure(const QString& defaultFactor, const QString& legalFactors,
                         const FactorSpec& stored)
{
    const bool storedDefault = defaultFactor == QString(stored.defaultFactor);
    return NonFactorFailure(defaultFactor, legalFactors,
                            storedDefault ? stored.legalFactors : QString());
}

bool isShownGroupValid()
{
    return gSpecGroup >= 1 && gSpecGroup <= gFactorSpecs.size();
}

} // namespace

SpecifyDlg::SpecifyDlg(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("SpecifyDlg"));
    setModal(modal);
    setSizeGripEnabled(true);

    mCheckAllButton = new QPushButton(this);
    mCheckAllButton->setDefault(true);
    mSetNumberButton = new QPushButton(this);
    auto* row1 = new QHBoxLayout;
    row1->setSpacing(6);
    row1->addWidget(mCheckAllButton);
    row1->addWidget(mSetNumberButton);
    row1->addItem(spacer());

    mGroupLabel = new QLabel(this);
    mGroupLabel->setFont(labelFont());
    mCurGroup = new QSpinBox(this);
    mCurGroup->setFont(labelFont());
    mCurGroup->setMinimum(1);
    // Stepping asks a question: only a finished entry may trigger it.
    mCurGroup->setKeyboardTracking(false);
    mNumGroupsLabel = new QLabel(this);
    mNumGroupsLabel->setFont(labelFont());
    mNumGroupsLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row2 = new QHBoxLayout;
    row2->setSpacing(6);
    row2->addWidget(mGroupLabel);
    row2->addWidget(mCurGroup);
    row2->addWidget(mNumGroupsLabel);

    textLabel2 = new QLabel(this);
    textLabel2->setFont(labelFont());
    mLegalValues = new QLineEdit(this);
    mLegalValues->setFont(fieldFont());
    // The toolkit keeps 32767 characters by default and would cut a long list.
    mLegalValues->setMaxLength(std::numeric_limits<int>::max());
    auto* row3 = new QHBoxLayout;
    row3->setSpacing(6);
    row3->addWidget(textLabel2);
    row3->addWidget(mLegalValues);

    textLabel3 = new QLabel(this);
    textLabel3->setFont(labelFont());
    mDefaultValue = new QLineEdit(this);
    mDefaultValue->setFont(fieldFont());
    mDefaultValue->setValidator(new OneCharacterValidator(mDefaultValue));
    mDefaultValue->setMaximumWidth(24);
    auto* row4 = new QHBoxLayout;
    row4->setSpacing(6);
    row4->addWidget(textLabel3);
    row4->addWidget(mDefaultValue);
    row4->addItem(spacer());

    mModifyGroupButton = new QPushButton(this);
    auto* row5 = new QHBoxLayout;
    row5->setSpacing(6);
    row5->addItem(spacer());
    row5->addWidget(mModifyGroupButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setSpacing(6);
    layout->addLayout(row1);
    layout->addLayout(row2);
    layout->addLayout(row3);
    layout->addLayout(row4);
    layout->addLayout(row5);

    languageChange();

    connect(mCheckAllButton, &QPushButton::clicked, this, &SpecifyDlg::doCheckAll);
    connect(mSetNumberButton, &QPushButton::clicked, this, &SpecifyDlg::doSetNumber);
    connect(mModifyGroupButton, &QPushButton::clicked, this, &SpecifyDlg::doModifyGroup);
    connect(mCurGroup, QOverload<int>::of(&QSpinBox::valueChanged), this, &SpecifyDlg::doCurGroup);

    const QList<QPair<QWidget*, const char*>> named = {
        {mCheckAllButton, "mCheckAllButton"}, {mSetNumberButton, "mSetNumberButton"},
        {mGroupLabel, "mGroupLabel"},         {mCurGroup, "mCurGroup"},
        {mNumGroupsLabel, "mNumGroupsLabel"}, {textLabel2, "textLabel2"},
        {mLegalValues, "mLegalValues"},       {textLabel3, "textLabel3"},
        {mDefaultValue, "mDefaultValue"},     {mModifyGroupButton, "mModifyGroupButton"}};
    for (const auto& [widget, name] : named)
        widget->setObjectName(QLatin1String(name));

    mGroupLabel->setBuddy(mCurGroup);
    textLabel2->setBuddy(mLegalValues);
    textLabel3->setBuddy(mDefaultValue);

    init();
    adjustSize();
}

SpecifyDlg::~SpecifyDlg() = default;

void SpecifyDlg::init()
{
    updateGroupCount();
    showGroup(1);
}

void SpecifyDlg::languageChange()
{
    setWindowTitle(tr("Factor Specification"));
    mCheckAllButton->setText(tr("Check All"));
    mSetNumberButton->setText(tr("Set Number of Groups"));
    mGroupLabel->setText(tr("Group #"));
    mNumGroupsLabel->setText(tr("of %1"));
    textLabel2->setText(tr("Legal values:"));
    textLabel3->setText(tr("Default value:"));
    mModifyGroupButton->setText(tr("Modify Group"));
}

void SpecifyDlg::showGroup(int group)
{
    if (gFactorSpecs.isEmpty())
        return;
    gSpecGroup = qBound(1, group, int(gFactorSpecs.size()));
    {
        const QSignalBlocker blocker(mCurGroup);
        mCurGroup->setValue(gSpecGroup);
    }
    loadGroup(gFactorSpecs.at(gSpecGroup - 1));
}

void SpecifyDlg::updateGroupCount()
{
    const int count = gFactorSpecs.size();
    mNumGroupsLabel->setText(tr(" of %1").arg(count));
    // Lowering the maximum clamps the value; that is no step to another group.
    const QSignalBlocker blocker(mCurGroup);
    mCurGroup->setMaximum(qMax(1, count));
}

void SpecifyDlg::loadGroup(const FactorSpec& spec)
{
    mDefaultValue->setText(defaultText(spec.defaultFactor));
    mLegalValues->setText(spec.legalFactors);
}

void SpecifyDlg::saveGroup()
{
    // The shown group may have gone with a smaller number of groups.
    if (!isShownGroupValid())
        return;
    const FactorSpec stored = gFactorSpecs.at(gSpecGroup - 1);
    // An unchanged group is left alone, also when its default is still unknown
    // or its stored factors hold a line break that an edit would drop.
    if (mLegalValues->text() == stored.legalFactors
        && mDefaultValue->text() == defaultText(stored.defaultFactor))
        return;
    const QString typed = withoutLineBreaks(mDefaultValue->text());
    const QString l = withoutLineBreaks(mLegalValues->text());
    if (l == stored.legalFactors && typed == defaultText(stored.defaultFactor))
        return;
    // The field shows an unknown default as nothing; left empty, it stays
    // unknown, so new legal factors can be saved before a default is chosen.
    const QString d = typed.isEmpty() && stored.defaultFactor.isNull() ? QString(QChar()) : typed;
    const QString nonFactor = nonFactorFailure(d, l, stored);
    if (!nonFactor.isNull()) {
        showMessage(nonFactor);
        loadGroup(stored);
        return;
    }
    if (d.size() != 1) {
        showMessage(tr("The default factor \"%1\" should contain exactly one character.").arg(d));
        loadGroup(stored);
        return;
    }
    const int answer = criticalBox(nullptr, tr("Pellamor"), tr("Save modified group #%1?").arg(gSpecGroup),
                                   {PromptButton::yes(), PromptButton::no()}, 0, 1);
    // The question ran an event loop: the specifications may have changed meanwhile.
    if (!isShownGroupValid())
        return;
    FactorSpec& target = gFactorSpecs[gSpecGroup - 1];
    if (answer != 0) {
        loadGroup(target);
        return;
    }
    gTokensChecked = false;
    target.legalFactors = l;
    target.defaultFactor = d.at(0);
    if (gDoc[tokn])
        gDoc[tokn]->setModified(true);
}

void SpecifyDlg::doCheckAll()
{
    if (refuseWhileBusy())
        return;
    saveGroup();
    EngineBusy busy;
    ValidateFactorSpecs();
}

void SpecifyDlg::doSetNumber()
{
    if (refuseWhileBusy())
        return;
    if (auto* doc = qobject_cast<TokenDoc*>(gDoc[tokn]))
        doc->setNumberOfGroups();
    updateGroupCount();
    showGroup(1);
}

void SpecifyDlg::doCurGroup(int group)
{
    if (refuseWhileBusy()) {
        const QSignalBlocker blocker(mCurGroup);
        mCurGroup->setValue(gSpecGroup);
        return;
    }
    saveGroup();
    showGroup(group);
}

void SpecifyDlg::doModifyGroup()
{
    if (refuseWhileBusy())
        return;
    saveGroup();
}
