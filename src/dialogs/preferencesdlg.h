#ifndef PREFERENCESDLG_H
#define PREFERENCESDLG_H

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The two preferences of the text windows, kept at the top level of the
// user settings store.
extern const char* const kFontSizeKey;
extern const char* const kWrapTextKey;

struct TextPreferences
{
    int fontSize = 12;
    bool wrapText = true;
};

// Reads both preferences from the user settings store. A value that is no
// number or no boolean gives its default; the size is held to 6..24, the
// sizes the dialog offers. The dialog and every text window read through
// here, so they never disagree about a stored value. After a choice that the
// store could not keep, that choice until the program ends (or the store
// keeps a later one).
TextPreferences readTextPreferences();

// The modal dialog that sets the font size and wrapping of the text windows.
class PreferencesDlg : public QDialog
{
    Q_OBJECT

public:
    explicit PreferencesDlg(QWidget* parent = nullptr, const char* name = nullptr,
                            bool modal = false, Qt::WindowFlags flags = {});
    ~PreferencesDlg() override;

    // Shows the preferences in force, runs the dialog and, when it is
    // accepted, writes both of them back before returning the result. When
    // the store cannot keep them it says so; they hold for this run.
    int exec() override;
    // The preferences as the dialog shows them.
    TextPreferences chosen() const;

    QLabel* mFontSizeLabel;
    QSpinBox* mFontSize;
    QCheckBox* mWrapText;
    QPushButton* mCancelButton;
    QPushButton* mOKButton;

protected slots:
    virtual void languageChange();
};

#endif
