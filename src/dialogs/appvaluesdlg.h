#ifndef APPVALUESDLG_H
#define APPVALUESDLG_H

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The modal choice of the application values among the possible values of
// the dependent variable. Accepting a valid entry stores it in gAppValues and
// gAppValueCount.
class AppValuesDlg : public QDialog
{
    Q_OBJECT

public:
    explicit AppValuesDlg(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                          Qt::WindowFlags flags = {});
    ~AppValuesDlg() override;

    using QDialog::exec;
    // Prefills the entry with legalFactors and runs the dialog modally.
    int exec(int maxValues, const QString& legalFactors);

    QLabel* mInstructionsLabel;
    QLabel* mFactorsLabel;
    QLineEdit* mFactorsEntry;
    QPushButton* mOKButton;

public slots:
    void validate();

protected slots:
    virtual void languageChange();

private:
    QString mLegalFactors;
};

#endif
