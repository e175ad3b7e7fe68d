#include "dialogs/preferencesdlg.h"

#include "framework/placement.h"
#include "framework/prompts.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include <optional>

const char* const kFontSizeKey = "FontSize";
const char* const kWrapTextKey = "WrapText";

namespace {

const int kMinFontSize = 6;
const int kMaxFontSize = 24;

// A choice that the store could not keep. Without it, a window opened later
// would go back to the stored values, and where the store's folder cannot be
// made nothing of the choice would be left at all.
std::optional<TextPreferences> gUnstoredChoice;

// The store keeps a boolean as text; only the words it writes, and 1 or 0,
// count as one (the toolkit would take any other text for true).
bool readBool(const QVariant& value, bool fallback)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
        return false;
    return fallback;
}

int readInt(const QVariant& value, int fallback)
{
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    return ok ? number : fallback;
}

// Writes the choice; a store that cannot keep it (a read-only file, a folder
// that cannot be made) leaves it for this run only, and the user is told.
void storeChoice(const TextPreferences& prefs)
{
    QSettings settings;
    settings.setValue(QLatin1String(kFontSizeKey), prefs.fontSize);
    settings.setValue(QLatin1String(kWrapTextKey), prefs.wrapText);
    // Stored before the windows take them.
    settings.sync();
    if (settings.status() == QSettings::NoError) {
        gUnstoredChoice.reset();
        return;
    }
    gUnstoredChoice = prefs;
    informationBox(nullptr, PreferencesDlg::tr("Pellamor"),
                   PreferencesDlg::tr("The preferences apply until Pellamor ends, but they could not "
                                      "be saved for its next start: the settings file \"%1\" "
                                      "cannot be written.")
                       .arg(QDir::toNativeSeparators(settings.fileName())));
}

} // namespace

TextPreferences readTextPreferences()
{
    if (gUnstoredChoice)
        return *gUnstoredChoice;
    const QSettings settings;
    TextPreferences prefs;
    prefs.fontSize = qBound(kMinFontSize,
                            readInt(settings.value(QLatin1String(kFontSizeKey)), prefs.fontSize),
                            kMaxFontSize);
    prefs.wrapText = readBool(settings.value(QLatin1String(kWrapTextKey)), prefs.wrapText);
    return prefs;
}

PreferencesDlg::PreferencesDlg(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("PreferencesDlg"));
    setModal(modal);

    mFontSizeLabel = new QLabel(this);
    mFontSizeLabel->setObjectName(QStringLiteral("mFontSizeLabel"));
    mFontSize = new QSpinBox(this);
    mFontSize->setObjectName(QStringLiteral("mFontSize"));
    mFontSize->setRange(kMinFontSize, kMaxFontSize);
    mFontSize->setValue(12);
    mWrapText = new QCheckBox(this);
    mWrapText->setObjectName(QStringLiteral("mWrapText"));
    mCancelButton = new QPushButton(this);
    mCancelButton->setObjectName(QStringLiteral("mCancelButton"));
    mOKButton = new QPushButton(this);
    mOKButton->setObjectName(QStringLiteral("mOKButton"));
    mOKButton->setDefault(true);

    auto* sizeRow = new QGridLayout;
    sizeRow->setSpacing(6);
    sizeRow->addWidget(mFontSizeLabel, 0, 0);
    sizeRow->addWidget(mFontSize, 0, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch();
    buttons->addWidget(mCancelButton);
    buttons->addWidget(mOKButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setSpacing(6);
    layout->addLayout(sizeRow);
    layout->addWidget(mWrapText);
    layout->addLayout(buttons);

    languageChange();
    // Its contents are narrower than its caption.
    fitCaption(this);
    connect(mOKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(mCancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

PreferencesDlg::~PreferencesDlg() = default;

int PreferencesDlg::exec()
{
    const TextPreferences stored = readTextPreferences();
    mFontSize->setValue(stored.fontSize);
    mWrapText->setChecked(stored.wrapText);

    const int result = prompts()->execDialog(this);
    if (result == QDialog::Accepted)
        storeChoice(chosen());
    return result;
}

TextPreferences PreferencesDlg::chosen() const
{
    TextPreferences prefs;
    prefs.fontSize = mFontSize->value();
    prefs.wrapText = mWrapText->isChecked();
    return prefs;
}

void PreferencesDlg::languageChange()
{
    setWindowTitle(tr("Pellamor Preferences"));
    mFontSizeLabel->setText(tr("Font size:"));
    mWrapText->setText(tr("Wrap text"));
    mCancelButton->setText(tr("Cancel"));
    mOKButton->setText(tr("OK"));
}
