#ifndef FINDDLG_H
#define FINDDLG_H

#include <QDialog>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTextDocument;
class TextDoc;

// The token document the search dialogs work on, whichever window they were
// opened from; null when there is none, or when its window has been closed
// and only waits for deletion.
TextDoc* searchedTokens();

// The text of that document, or null.
QTextDocument* searchedText();

// True when text occurs in line beginning exactly at column; a column past
// the line's end holds nothing.
bool occursAt(const QString& line, const QString& text, int column, Qt::CaseSensitivity cs);

// Where a search starts in the document: forward from the end of the
// selection, backward from its start, either from the cursor when nothing is
// selected.
void forwardStart(TextDoc* doc, int& line, int& column);
void backwardStart(TextDoc* doc, int& line, int& column);

// The modeless dialog that finds and replaces text in the token document,
// anywhere in a line or only at one column of the token lines.
class FindDlg : public QDialog
{
    Q_OBJECT

public:
    explicit FindDlg(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                     Qt::WindowFlags flags = {});
    ~FindDlg() override;

    // The next match from the forward starting point, wrapping when asked;
    // true with the match's start on success.
    bool findNextMatch(int& line, int& column);

    // One scan of the token document in one direction from (line, column);
    // on success (line, column) is the match's start.
    static bool scanForward(const QString& text, bool caseSensitive, int startColumn, int& line,
                            int& column, bool columnar);
    static bool scanBackward(const QString& text, bool caseSensitive, int startColumn, int& line,
                             int& column, bool columnar);

    QLabel* mFindLabel;
    QLineEdit* mFindField;
    QLabel* textLabel2;
    QLineEdit* mReplaceField;
    QCheckBox* mIgnoreCase;
    QCheckBox* mWrapAround;
    QGroupBox* mColumnarGroup;
    QSpinBox* mStartCol;
    QPushButton* mReplaceAllButton;
    QPushButton* mReplaceButton;
    QPushButton* mReplaceAndFindButton;
    QPushButton* mPreviousButton;
    QPushButton* mNextButton;

public slots:
    void replaceAll();
    void replace();
    void replaceAndFind();
    void previous();
    void next();

protected slots:
    virtual void languageChange();

private:
    bool caseSensitive() const;
    bool columnar() const;
    // True when the document's selection is exactly the find text.
    bool selectionIsFindText(TextDoc* doc) const;
    void selectMatch(TextDoc* doc, int line, int column);
};

#endif
