#ifndef SPECIFYDLG_H
#define SPECIFYDLG_H

#include <QDialog>

struct FactorSpec;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The group (counted from 1) that the factor specification dialog shows.
extern int gSpecGroup;

// The modeless dialog in which the factor specifications are viewed and
// edited one group at a time.
class SpecifyDlg : public QDialog
{
    Q_OBJECT

public:
    explicit SpecifyDlg(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                        Qt::WindowFlags flags = {});
    ~SpecifyDlg() override;

    void showGroup(int group);
    void updateGroupCount();
    void loadGroup(const FactorSpec& spec);
    void saveGroup();

    QPushButton* mCheckAllButton;
    QPushButton* mSetNumberButton;
    QLabel* mGroupLabel;
    QSpinBox* mCurGroup;
    QLabel* mNumGroupsLabel;
    QLabel* textLabel2;
    QLineEdit* mLegalValues;
    QLabel* textLabel3;
    QLineEdit* mDefaultValue;
    QPushButton* mModifyGroupButton;

public slots:
    void doCheckAll();
    void doSetNumber();
    void doCurGroup(int group);
    void doModifyGroup();

protected slots:
    virtual void languageChange();

private:
    void init();
};

#endif
