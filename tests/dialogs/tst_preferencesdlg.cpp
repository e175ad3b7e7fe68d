/*
 * Tests the preferences dialog's widgets and layout, and how stored font size and wrap values are
 * shown, written on OK and left alone on Cancel. answerPreferences queues a callback that
 * scriptedPrompts runs when PMApp::instance()->preferences() shows the dialog; it notes in a Shown
 * what the dialog displayed, may change the values, and clicks OK or Cancel. stored and store read
 * and write the keys through a default QSettings, and init and cleanup clear the store so each
 * test starts empty. settingsIn moves the native user-scope settings path for one test and its
 * returned guard moves it back, which lets the failure tests point the store at a folder that
 * cannot be made or a file that cannot be written.
 */
#include "cleanup.h"
#include "fixtures.h"
#include "testmain.h"

#include "dialogs/preferencesdlg.h"
#include "documents/pictdoc.h"
#include "windows/pictwin.h"
#include "windows/textwin.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// Stands for an absent key: stored returns it for a missing key, and store removes the key when
// given it.
const QString kNone = QStringLiteral("<none>");

// What the store holds under a key, as text; kNone when the key is absent.
QString stored(const char* key)
{
    const QSettings settings;
    return settings.contains(QLatin1String(key)) ? settings.value(QLatin1String(key)).toString()
                                                 : kNone;
}

void store(const char* key, const QString& value)
{
    QSettings settings;
    if (value == kNone)
        settings.remove(QLatin1String(key));
    else
        settings.setValue(QLatin1String(key), value);
}

// What the dialog showed when it opened.
struct Shown
{
    int fontSize = 0;
    bool wrapText = false;
};

// Queues the dialog's answer: note what it shows, optionally set the size
// (0: leave it) and the wrapping (-1: leave it), then press OK or Cancel.
void answerPreferences(Shown* shown, int size, int wrap, bool ok)
{
    // The callback is kept and run later, while preferences() shows the dialog, so shown must
    // still exist at that point; its return value is the dialog's result after the click.
    scriptedPrompts().answerDialog([=](QDialog* d) {
        auto* dialog = static_cast<PreferencesDlg*>(d);
        shown->fontSize = dialog->mFontSize->value();
        shown->wrapText = dialog->mWrapText->isChecked();
        if (size)
            dialog->mFontSize->setValue(size);
        if (wrap >= 0)
            dialog->mWrapText->setChecked(wrap == 1);
        (ok ? dialog->mOKButton : dialog->mCancelButton)->click();
        return dialog->result();
    });
}

int pointSize(TextWin* w)
{
    return w->mTextArea->font().pointSize();
}

bool wraps(TextWin* w)
{
    // Only wrapping at the widget width counts; every other mode reads as no wrapping.
    return w->mTextArea->lineWrapMode() == QPlainTextEdit::WidgetWidth;
}

// The folder that holds the store's own folder, which the test run sets.
QString settingsBase()
{
    // The parent of the settings file's folder, e.g. base/org/app.conf gives base, which is the
    // folder setPath takes.
    return QFileInfo(QFileInfo(QSettings().fileName()).path()).path();
}

// Keeps the store in folder until the guard ends; then back where it was.
auto settingsIn(const QString& folder)
{
    // The old base is read before setPath changes it; the caller must keep the returned guard
    // alive for the redirect to last.
    const QString before = settingsBase();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    return qScopeGuard([before] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, before);
    });
}

// OK with 17 points and no wrapping, where the store cannot keep them: one
// notice, and the choice holds for this run, in the open windows, in new
// ones and in the dialog. A store that works again keeps it without a word.
void chooseWhereTheStoreFails(TextWin* open, int sizeBefore)
{
    QCOMPARE(pointSize(open), sizeBefore);
    ScriptedPrompts& sp = scriptedPrompts();
    Shown shown;
    answerPreferences(&shown, 17, 0, true);
    // Answers the information notice that saving failed.
    sp.answerButton(QStringLiteral("OK"));
    PMApp::instance()->preferences();
    // The notice names the file with the platform's separators.
    const QString file = QDir::toNativeSeparators(QSettings().fileName());
    QCOMPARE(sp.messages(),
             QStringList{QStringLiteral("The preferences apply until Pellamor ends, but they could not "
                                        "be saved for its next start: the settings file \"%1\" "
                                        "cannot be written.")
                             .arg(file)});
    QCOMPARE(sp.last().icon, Prompts::Information);
    QCOMPARE(sp.last().caption, QStringLiteral("Pellamor"));
    QCOMPARE(pointSize(open), 17);
    QVERIFY(!wraps(open));

    TextWin* later = newDocumentWithText(cond)->textWin();
    QCOMPARE(pointSize(later), 17);
    QVERIFY(!wraps(later));
    answerPreferences(&shown, 0, -1, false);
    PMApp::instance()->preferences();
    QCOMPARE(shown.fontSize, 17);
    QVERIFY(!shown.wrapText);

    // With a writable store, OK without changes writes the 17 and false kept for this run and
    // shows no notice.
    QTemporaryDir writable;
    auto restore = settingsIn(writable.path());
    sp.clear();
    answerPreferences(&shown, 0, -1, true);
    PMApp::instance()->preferences();
    QCOMPARE(sp.messages(), QStringList());
    QCOMPARE(stored(kFontSizeKey), QStringLiteral("17"));
    QCOMPARE(stored(kWrapTextKey), QStringLiteral("false"));
    // Once the store is empty again, a new window falls back to 12.
    QSettings().clear();
    TextWin* afterwards = newDocumentWithText(tokn)->textWin();
    QCOMPARE(pointSize(afterwards), 12);
}

} // namespace

class TestPreferencesDlg : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        closeAllDocuments();
        scriptedPrompts().clear();
        QSettings().clear();
    }

    void cleanup()
    {
        QVERIFY(scriptedPrompts().allAnswered());
        closeAllDocuments();
        QSettings().clear();
    }

    void widgets()
    {
        PreferencesDlg dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("PreferencesDlg"));
        // The second constructor argument becomes the object name.
        QCOMPARE(PreferencesDlg(nullptr, "named").objectName(), QStringLiteral("named"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Pellamor Preferences"));
        QVERIFY(!dialog.isModal());
        QCOMPARE(dialog.mFontSizeLabel->objectName(), QStringLiteral("mFontSizeLabel"));
        QCOMPARE(dialog.mFontSizeLabel->text(), QStringLiteral("Font size:"));
        QCOMPARE(dialog.mFontSize->objectName(), QStringLiteral("mFontSize"));
        QCOMPARE(dialog.mFontSize->minimum(), 6);
        QCOMPARE(dialog.mFontSize->maximum(), 24);
        QCOMPARE(dialog.mFontSize->value(), 12);
        QCOMPARE(dialog.mWrapText->objectName(), QStringLiteral("mWrapText"));
        QCOMPARE(dialog.mWrapText->text(), QStringLiteral("Wrap text"));
        QVERIFY(!dialog.mWrapText->isChecked());
        QCOMPARE(dialog.mCancelButton->objectName(), QStringLiteral("mCancelButton"));
        QCOMPARE(dialog.mCancelButton->text(), QStringLiteral("Cancel"));
        QCOMPARE(dialog.mOKButton->objectName(), QStringLiteral("mOKButton"));
        QCOMPARE(dialog.mOKButton->text(), QStringLiteral("OK"));
        QVERIFY(dialog.mOKButton->isDefault());
        QVERIFY(!dialog.mCancelButton->isDefault());

        // Size row, check box, button row with the buttons at the right.
        auto* layout = qobject_cast<QVBoxLayout*>(dialog.layout());
        QVERIFY(layout);
        QCOMPARE(layout->contentsMargins(), QMargins(11, 11, 11, 11));
        QCOMPARE(layout->spacing(), 6);
        QCOMPARE(layout->count(), 3);
        auto* grid = qobject_cast<QGridLayout*>(layout->itemAt(0)->layout());
        QVERIFY(grid);
        QCOMPARE(grid->itemAtPosition(0, 0)->widget(), dialog.mFontSizeLabel);
        QCOMPARE(grid->itemAtPosition(0, 1)->widget(), dialog.mFontSize);
        QCOMPARE(layout->itemAt(1)->widget(), dialog.mWrapText);
        QLayout* buttons = layout->itemAt(2)->layout();
        QVERIFY(buttons && buttons->itemAt(0)->spacerItem());
        QCOMPARE(buttons->itemAt(1)->widget(), dialog.mCancelButton);
        QCOMPARE(buttons->itemAt(2)->widget(), dialog.mOKButton);
    }

    // What is stored before, what the dialog and a text window make of it,
    // what the user does, and what is stored and shown afterwards.
    void preferences_data()
    {
        QTest::addColumn<QString>("sizeBefore");
        QTest::addColumn<QString>("wrapBefore");
        QTest::addColumn<int>("shownSize");   // in the dialog and in a new text window
        QTest::addColumn<bool>("shownWrap");
        QTest::addColumn<int>("typedSize");   // 0: untouched
        QTest::addColumn<int>("typedWrap");   // -1: untouched
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("sizeAfter");
        QTest::addColumn<QString>("wrapAfter");

        // With nothing stored the dialog shows 12 with wrapping on, and OK writes both keys.
        QTest::newRow("nothing stored, OK writes both keys")
            << kNone << kNone << 12 << true << 0 << -1 << true << "12" << "true";
        QTest::newRow("nothing stored, Cancel writes nothing")
            << kNone << kNone << 12 << true << 0 << -1 << false << kNone << kNone;
        // 30 is shown as the spin box maximum, 24; Cancel leaves 30 in the store, while OK stores
        // 24.
        QTest::newRow("too large shows the bound, Cancel keeps it")
            << "30" << "false" << 24 << false << 0 << -1 << false << "30" << "false";
        QTest::newRow("too large shows the bound, OK stores it")
            << "30" << "false" << 24 << false << 0 << -1 << true << "24" << "false";
        QTest::newRow("too small shows the bound")
            << "2" << "true" << 6 << true << 0 << -1 << true << "6" << "true";
        // Values that cannot be read as a number or a boolean fall back to 12 and wrapping.
        QTest::newRow("no number, no boolean")
            << "abc" << "maybe" << 12 << true << 0 << -1 << true << "12" << "true";
        // "0" is read as false.
        QTest::newRow("booleans as numbers")
            << "9" << "0" << 9 << false << 0 << -1 << true << "9" << "false";
        QTest::newRow("changes accepted")
            << "10" << "true" << 10 << true << 18 << 0 << true << "18" << "false";
        QTest::newRow("changes cancelled")
            << "10" << "false" << 10 << false << 18 << 1 << false << "10" << "false";
    }

    void preferences()
    {
        QFETCH(QString, sizeBefore);
        QFETCH(QString, wrapBefore);
        QFETCH(int, shownSize);
        QFETCH(bool, shownWrap);
        QFETCH(int, typedSize);
        QFETCH(int, typedWrap);
        QFETCH(bool, ok);
        QFETCH(QString, sizeAfter);
        QFETCH(QString, wrapAfter);

        store(kFontSizeKey, sizeBefore);
        store(kWrapTextKey, wrapBefore);
        TextWin* w = newDocumentWithText(rslt)->textWin();
        QCOMPARE(pointSize(w), shownSize);
        QCOMPARE(wraps(w), shownWrap);
        // A window that changed since shows whether Cancel left it alone.
        QFont odd = w->mTextArea->font();
        odd.setPointSize(7);
        w->mTextArea->setFont(odd);
        // Wrapping is set to the opposite of what was shown.
        w->mTextArea->setLineWrapMode(shownWrap ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);

        Shown shown;
        answerPreferences(&shown, typedSize, typedWrap, ok);
        PMApp::instance()->preferences();
        // The last prompt was the dialog itself, known by its caption.
        QCOMPARE(scriptedPrompts().last().caption, QStringLiteral("Pellamor Preferences"));
        QCOMPARE(shown.fontSize, shownSize);
        QCOMPARE(shown.wrapText, shownWrap);
        QCOMPARE(stored(kFontSizeKey), sizeAfter);
        QCOMPARE(stored(kWrapTextKey), wrapAfter);
        if (ok) {
            QCOMPARE(pointSize(w), sizeAfter.toInt());
            QCOMPARE(wraps(w), wrapAfter == QLatin1String("true"));
            // On disk before the dialog returned, so the next run finds them.
            const QByteArray file = fileBytes(QSettings().fileName());
            QVERIFY2(file.contains("FontSize=" + sizeAfter.toLatin1()), file.constData());
            QVERIFY2(file.contains("WrapText=" + wrapAfter.toLatin1()), file.constData());
        } else {
            // Cancel leaves the changed window at 7 points and the opposite wrapping.
            QCOMPARE(pointSize(w), 7);
            QCOMPARE(wraps(w), !shownWrap);
        }
    }

    // The store's folder cannot be made (a file stands where its parent
    // folder would be): nothing can be written.
    void settingsFolderCannotBeMade()
    {
        QTemporaryDir dir;
        // A plain file stands where the store's parent folder would have to be made.
        const QString blocker = dir.filePath(QStringLiteral("config"));
        QVERIFY(writeBytes(blocker, "a file, no folder"));
        auto restore = settingsIn(blocker + QStringLiteral("/below"));
        chooseWhereTheStoreFails(newDocumentWithText(rslt)->textWin(), 12);
        // The blocking file is left as it was.
        QVERIFY(QFileInfo(blocker).isFile());
        QCOMPARE(fileBytes(blocker), QByteArray("a file, no folder"));
    }

    // The settings file is read-only: it keeps what it held.
    void settingsFileIsReadOnly()
    {
        RUN_UNPRIVILEGED();
        QTemporaryDir dir;
        auto restore = settingsIn(dir.path());
        const QString file = QSettings().fileName();
        const QByteArray before = "[General]\nFontSize=10\nWrapText=true\n";
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QVERIFY(writeBytes(file, before));
        // Read permission only, so the file cannot be written; the window shows the 10 points it
        // holds.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        chooseWhereTheStoreFails(newDocumentWithText(rslt)->textWin(), 10);
        QCOMPARE(fileBytes(file), before);
    }

    void everyWindowTakesTheNewSettingsAtOnce()
    {
        TextWin* tokens = newDocumentWithText(tokn)->textWin();
        TextWin* conditions = newDocumentWithText(cond)->textWin();
        TextWin* results = newDocumentWithText(rslt)->textWin();
        // A picture window with a white pixmap, whose font the preferences must not change.
        PictDoc::newPicture(QStringLiteral("Cross Tabulation"), 40, 20, false);
        QPixmap pixmap(40, 20);
        pixmap.fill(Qt::white);
        pictDoc()->setPixmap(pixmap);
        const QFont pictureFont = pictDoc()->pictWin()->font();

        Shown shown;
        answerPreferences(&shown, 17, 0, true);
        // From the picture window's own action, which the preferences reach too.
        pictDoc()->pictWin()->mPreferencesAction->trigger();
        for (TextWin* w : {tokens, conditions, results}) {
            QCOMPARE(pointSize(w), 17);
            QVERIFY(!wraps(w));
            // The text windows keep a fixed-pitch font at the new size.
            QVERIFY(w->mTextArea->font().fixedPitch());
        }
        QCOMPARE(pictDoc()->pictWin()->font(), pictureFont);

        // And back, from a text window's Edit menu.
        answerPreferences(&shown, 11, 1, true);
        conditions->mPreferencesAction->trigger();
        // The dialog opens with the values chosen before, 17 points and no wrapping.
        QCOMPARE(shown.fontSize, 17);
        QVERIFY(!shown.wrapText);
        for (TextWin* w : {tokens, conditions, results}) {
            QCOMPARE(pointSize(w), 11);
            QVERIFY(wraps(w));
        }
    }
};

PELLAMOR_TEST_MAIN(TestPreferencesDlg)
#include "tst_preferencesdlg.moc"
