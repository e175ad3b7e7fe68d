/*
 * Tests the throttled progress reporting of `Progress` against an injected millisecond clock that
 * moves only when a test calls `after`. A `Progress` object opens or reuses the shared
 * `gProgressDialog` for its lifetime, and the static calls (`step`, `updateLabel`, `setLabel`,
 * `setFraction`, `wasCancelled`) act on that open scope. Step counts land in `gProgressCount` at
 * once, but the dialog is only refreshed once 200 ms have passed since its last refresh;
 * `setFraction` and `setLabel` bypass that wait. `init` installs the fake clock before each test,
 * and `cleanup` removes it and checks that no dialog outlives its scope.
 */
#include "testmain.h"

#include "documents/progress.h"
#include "framework/clock.h"

#include <QApplication>
#include <QDialog>
#include <QProgressDialog>
#include <QPushButton>

class TestProgress : public QObject
{
    Q_OBJECT

private:
    // Fake monotonic time in milliseconds; it never moves on its own, so each throttle decision in
    // a test depends only on the `after` calls before it.
    qint64 mNow = 0;

    // Advances the injected clock.
    void after(qint64 ms) { mNow += ms; }

private slots:
    void init()
    {
        // Every test starts from the same clock value, so the gaps traced below are exact.
        mNow = 100000;
        setMonotonicSource([this] { return mNow; });
    }

    void cleanup()
    {
        // Passes an empty source, undoing what `init` installed, so the next test starts from its
        // own clock.
        setMonotonicSource({});
        // Each `Progress` scope of the test has ended by now, so the shared dialog must have been
        // deleted and the global cleared.
        QCOMPARE(gProgressDialog, nullptr);
    }

    void stepsShownAtMostEvery200ms()
    {
        // 1000 steps, 1 ms apart: the display may change only when 200 ms have passed since the
        // last change, at steps 200, 400, 600, 800 and 1000.
        Progress p(QStringLiteral("Scanning"), true, 100000);
        QCOMPARE(gProgressDialog->value(), 0);
        qint64 lastChange = mNow;
        int shown = 0;
        int changes = 0;
        for (int i = 1; i <= 1000; ++i) {
            after(1);
            Progress::step();
            // The count itself follows every step without delay; only the dialog value is
            // throttled.
            QCOMPARE(gProgressCount, i);
            if (gProgressDialog->value() != shown) {
                shown = gProgressDialog->value();
                ++changes;
                // The message prints the actual gap when it is shorter than the 200 ms allowed.
                QVERIFY2(mNow - lastChange >= 200, qPrintable(QString::number(mNow - lastChange)));
                // What is shown is the exact count at that moment.
                QCOMPARE(shown, i);
                lastChange = mNow;
            }
        }
        // Five changes, one per 200 ms, as traced at the scope's start; the last shows the full
        // 1000.
        QCOMPARE(changes, 5);
        QCOMPARE(shown, 1000);
    }

    void labelSharesTheStepTimer()
    {
        Progress p(QStringLiteral("Checking"), false, 100);
        // At 200 ms the first step is shown and the throttle restarts from here.
        after(200);
        Progress::step();
        QCOMPARE(gProgressDialog->value(), 1);
        after(50);
        // Only 50 ms after that step, so this label change is dropped.
        Progress::updateLabel(QStringLiteral("skipped"));
        QCOMPARE(gProgressDialog->labelText(), QString());
        // `setLabel` shows at once and, as the next check proves, does not restart the throttle.
        Progress::setLabel(QStringLiteral("at once"));
        QCOMPARE(gProgressDialog->labelText(), QStringLiteral("at once"));
        after(150);
        // 200 ms after the last step was shown (50 + 150), so this label is shown and the throttle
        // restarts.
        Progress::updateLabel(QStringLiteral("shown"));
        QCOMPARE(gProgressDialog->labelText(), QStringLiteral("shown"));
        // The label just restarted the timer: the next step waits its turn.
        after(10);
        Progress::step();
        QCOMPARE(gProgressDialog->value(), 1);
        QCOMPARE(gProgressCount, 2);
        after(190);
        Progress::step();
        // 200 ms after the label (10 + 190); the count has reached 3 and all of it is shown.
        QCOMPARE(gProgressDialog->value(), 3);
    }

    void nextOperationStartsAtZero()
    {
        {
            Progress first(QStringLiteral("First"), false, 1000);
            for (int i = 0; i < 500; ++i) {
                after(1);
                Progress::step();
            }
            // The first scope ends at count 500; the second must not inherit that count or its
            // timing.
            QCOMPARE(gProgressCount, 500);
        }
        Progress second(QStringLiteral("Second"), false, 1000);
        QCOMPARE(gProgressCount, 0);
        QCOMPARE(gProgressDialog->value(), 0);
        QCOMPARE(gProgressDialog->windowTitle(), QStringLiteral("Second"));
        // The timer starts with the scope, not with the last operation's update.
        after(199);
        Progress::step();
        // 199 ms after the second scope began: still held back, although the first scope's last
        // update was longer ago.
        QCOMPARE(gProgressDialog->value(), 0);
        after(1);
        Progress::step();
        // At 200 ms two steps have been counted, and both are shown.
        QCOMPARE(gProgressDialog->value(), 2);
    }

    void nestedScopeRelabelsAndRestarts()
    {
        Progress outer(QStringLiteral("Analysis"), true, 100);
        QProgressDialog* dialog = gProgressDialog;
        QVERIFY(dialog);
        // The outer scope asked for a cancel button and its dialog is modal.
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Analysis"));
        QCOMPARE(dialog->labelText(), QString());
        Progress::setFraction(0.5);
        // Half of 100.
        QCOMPARE(dialog->value(), 50);
        {
            // A nested scope reuses the same dialog: its title becomes the label, and the maximum
            // and count start afresh.
            Progress inner(QStringLiteral("Run 2"), false, 7);
            QCOMPARE(gProgressDialog, dialog);
            QCOMPARE(dialog->labelText(), QStringLiteral("Run 2"));
            QCOMPARE(dialog->maximum(), 7);
            QCOMPARE(dialog->value(), 0);
            QCOMPARE(gProgressCount, 0);
            after(200);
            Progress::step();
            QCOMPARE(dialog->value(), 1);
        }
        // The outer scope goes on with what the inner one left.
        QCOMPARE(gProgressDialog, dialog);
        QCOMPARE(dialog->labelText(), QStringLiteral("Run 2"));
        QCOMPARE(dialog->maximum(), 7);
        // Nothing is restored on leaving: label, maximum and count stay as the inner scope left
        // them.
        QCOMPARE(gProgressCount, 1);
        QVERIFY(!Progress::wasCancelled());
    }

    void setFraction_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("shown");
        // 0.5 × 7 = 3.5 rounds up to 4, yet 2.5 and 4.5 round down to 2 and 4: halves go to the
        // even neighbour, as `roundToNearest` below does.
        QTest::newRow("half of 7") << 7 << 0.5 << 4;
        QTest::newRow("half of 5") << 5 << 0.5 << 2;
        QTest::newRow("half of 9") << 9 << 0.5 << 4;
        // A zero total shows zero at any fraction.
        QTest::newRow("half of 0") << 0 << 0.5 << 0;
        QTest::newRow("all of 10") << 10 << 1.0 << 10;
        QTest::newRow("none of 10") << 10 << 0.0 << 0;
        QTest::newRow("a third of 10") << 10 << 1.0 / 3 << 3;
    }

    void setFraction()
    {
        QFETCH(int, total);
        QFETCH(double, fraction);
        QFETCH(int, shown);
        Progress p(QStringLiteral("Fitting"), false, total);
        // Shown at once, whatever the throttle.
        Progress::setFraction(fraction);
        // `setFraction` sets the count itself, not only the displayed value.
        QCOMPARE(gProgressCount, shown);
        QCOMPARE(gProgressDialog->value(), shown);
    }

    void cancelButton_data()
    {
        QTest::addColumn<bool>("cancellable");
        QTest::newRow("cancellable") << true;
        QTest::newRow("not cancellable") << false;
    }

    void cancelButton()
    {
        QFETCH(bool, cancellable);
        Progress p(QStringLiteral("Recoding"), cancellable, 10);
        QPushButton* button = gProgressDialog->findChild<QPushButton*>();
        // A push button exists in the dialog only when the scope is cancellable.
        QCOMPARE(button != nullptr, cancellable);
        QVERIFY(!Progress::wasCancelled());
        if (button) {
            QCOMPARE(button->text(), QStringLiteral("Cancel"));
            // Clicking the button is what `wasCancelled` reports afterwards.
            button->click();
            QVERIFY(Progress::wasCancelled());
        }
    }

    void noScopeDoesNothing()
    {
        // Clears any count left by earlier tests, so the check below proves none of these calls
        // changes it without a scope.
        gProgressCount = 0;
        Progress::step();
        Progress::updateLabel(QStringLiteral("x"));
        Progress::setLabel(QStringLiteral("x"));
        Progress::setFraction(0.5);
        QVERIFY(!Progress::wasCancelled());
        QCOMPARE(gProgressDialog, nullptr);
        QCOMPARE(gProgressCount, 0);
    }

    void pendingEventsRunInsideSteps()
    {
        Progress p(QStringLiteral("Busy"), true, 1000);
        bool ran = false;
        // A queued call runs only when the event loop processes events, so `ran` turns true only
        // if some step does that.
        QMetaObject::invokeMethod(qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
        // Many steps within the same moment cost no event pass each ...
        for (int i = 0; i < 100 && !ran; ++i) {
            after(1);
            Progress::step();
        }
        // ... but a loop that keeps going gives the events their turn soon.
        QVERIFY(ran);
    }

    void waitsWhileTheOperationShowsABox()
    {
        Progress p(QStringLiteral("Checking"), true, 10);
        // Stands in for a message box that the operation has opened.
        QDialog box;
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        // Waits until the other box is the active modal widget before the progress dialog is
        // allowed to show itself.
        QTRY_COMPARE(QApplication::activeModalWidget(), &box);
        // The moment the toolkit shows a slow operation's dialog by itself.
        gProgressDialog->setMinimumDuration(0);
        // 100 ms with events processed, in which the dialog would normally appear at once.
        QTest::qWait(100);
        QVERIFY(!gProgressDialog->isVisible());
        box.close();
        // Once the box is gone the held-back dialog is shown; `QTRY_VERIFY` keeps polling until it
        // appears.
        QTRY_VERIFY(gProgressDialog->isVisible());
    }

    void roundToNearest_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("rounded");
        // Exact halves go to the even neighbour on both signs (2.5 → 2, 3.5 → 4, 0.5 → 0); other
        // values go to the nearer integer.
        QTest::newRow("2.5") << 2.5 << 2.0;
        QTest::newRow("3.5") << 3.5 << 4.0;
        QTest::newRow("-2.5") << -2.5 << -2.0;
        QTest::newRow("-3.5") << -3.5 << -4.0;
        QTest::newRow("0.5") << 0.5 << 0.0;
        QTest::newRow("2.4") << 2.4 << 2.0;
        QTest::newRow("2.6") << 2.6 << 3.0;
        QTest::newRow("-2.6") << -2.6 << -3.0;
    }

    void roundToNearest()
    {
        QFETCH(double, x);
        QFETCH(double, rounded);
        QCOMPARE(::roundToNearest(x), rounded);
    }
};

PELLAMOR_TEST_MAIN(TestProgress)
#include "tst_progress.moc"
