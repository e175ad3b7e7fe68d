#ifndef CROSSREFFINDDLG_H
#define CROSSREFFINDDLG_H

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The modeless dialog that finds the token lines holding two texts at two
// columns at once, such as one factor in one group and another in a second.
class CrossRefFindDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CrossRefFindDlg(QWidget* parent = nullptr, const char* name = nullptr,
                             bool modal = false, Qt::WindowFlags flags = {});
    ~CrossRefFindDlg() override;

    // One scan of the token document in one direction from (line, column);
    // on success line is the matching line and column is column1.
    static bool scanForward(const QString& text1, int column1, const QString& text2, int column2,
                            bool caseSensitive, int& line, int& column);
    static bool scanBackward(const QString& text1, int column1, const QString& text2, int column2,
                             bool caseSensitive, int& line, int& column);

    QLabel* mFindLabel1;
    QLineEdit* mFindField1;
    QSpinBox* mStartCol1;
    QLabel* mFindLabel2;
    QLineEdit* mFindField2;
    QSpinBox* mStartCol2;
    QCheckBox* mIgnoreCase;
    QCheckBox* mWrapAround;
    QPushButton* mPreviousButton;
    QPushButton* mNextButton;

public slots:
    void previous();
    void next();

protected slots:
    virtual void languageChange();

private:
    void search(bool forward);
};

#endif
