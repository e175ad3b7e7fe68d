#ifndef CROSSTABDLG_H
#define CROSSTABDLG_H

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The modal choice of the two groups to cross-tabulate (horizontally and
// vertically) and of the output: a picture or a text report.
class CrossTabDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CrossTabDlg(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                         Qt::WindowFlags flags = {});
    ~CrossTabDlg() override;

    using QDialog::exec;
    // Runs the dialog modally. On acceptance group1 and group2 hold the two
    // group numbers; wantPicture is written only when an output button is
    // clicked, so the caller presets it (false: text).
    int exec(int* group1, int* group2, bool* wantPicture);

    // The entry as a group number from 1 to the number of groups in memory,
    // else 0.
    static int groupNumber(const QString& text);
    static void reportBadGroupNumber(const QString& text);

    QLabel* textLabel2;
    QLineEdit* mGroup1Entry;
    QLabel* textLabel1;
    QLineEdit* mGroup2Entry;
    QGroupBox* mOutputGroup;
    QButtonGroup* mOutputButtons;
    QRadioButton* mPictureButton;
    QRadioButton* mTextButton;
    QPushButton* mCancelButton;
    QPushButton* mOKButton;

public slots:
    void validate();
    void setWantPic(int id);

protected slots:
    virtual void languageChange();

private:
    int* mGroup1 = nullptr;
    int* mGroup2 = nullptr;
    bool* mWantPicture = nullptr;
};

#endif
