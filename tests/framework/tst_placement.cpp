#include "testmain.h"

#include "documents/progress.h"
#include "documents/textdoc.h"
#include "framework/placement.h"

#include <QApplication>
#include <QInputDialog>
#include <QProgressDialog>
#include <QTimer>

namespace {

const QRect kArea(0, 0, 1600, 1000);

} // namespace

class TestPlacement : public QObject
{
    Q_OBJECT

private slots:
    // A window manager's frame: border and title bar, as on a desktop with
    // frames, and none at all.
    void framesInsideTheArea_data()
    {
        QTest::addColumn<QMargins>("margins");
        QTest::newRow("title bar and border") << QMargins(1, 20, 1, 5);
        QTest::newRow("thick frame") << QMargins(4, 30, 4, 4);
        QTest::newRow("no frame") << QMargins();
    }
    void framesInsideTheArea()
    {
        QFETCH(QMargins, margins);
        for (DocKind kind : {tokn, cond, sell, rslt, pict}) {
            const QRect frame = defaultGeometryIn(kind, kArea);
            const QRect content = contentForFrame(frame, margins);
            // The frame the window manager adds around the content is the
            // kind's rectangle: the title bar at its top, nothing past the area.
            QCOMPARE(content.marginsAdded(margins), frame);
            QVERIFY2(kArea.contains(frame), qPrintable(QString::number(kind)));
            QVERIFY(content.top() >= kArea.top() + margins.top());
        }
    }

    void dialogBelowTheTokenWindow_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("dialog");
        QTest::addColumn<QPoint>("expected");
        // The token window's frame is the area's top-left quarter; the
        // dialog's top-left corner lies on its left and bottom coordinates.
        QTest::newRow("desktop") << kArea << QSize(290, 166) << QPoint(0, 499);
        QTest::newRow("area with a panel on top") << QRect(0, 30, 1600, 970) << QSize(290, 166)
                                                  << QPoint(0, 514);
        // A dialog taller than the room below stays on the screen: it moves
        // up over the token window rather than hide its bottom.
        QTest::newRow("low screen") << QRect(0, 0, 640, 400) << QSize(290, 300) << QPoint(0, 100);
        // Never so far up that its title bar leaves the screen.
        QTest::newRow("dialog taller than the screen") << QRect(0, 0, 640, 200) << QSize(290, 300)
                                                       << QPoint(0, 0);
    }
    void dialogBelowTheTokenWindow()
    {
        QFETCH(QRect, area);
        QFETCH(QSize, dialog);
        QFETCH(QPoint, expected);
        const QRect token = defaultGeometryIn(tokn, area);
        const QPoint at = placeBelow(token, dialog, area);
        QCOMPARE(at, expected);
        if (area.height() / 2 >= dialog.height()) {
            QVERIFY(at.y() >= token.bottom());
            QVERIFY(area.contains(QRect(at, dialog)));
        }
    }

    void tiledFramesStayInside()
    {
        // The picture's frame is its content (292 by 430) with the margins;
        // the results window's frame is its inset rectangle.
        const QMargins margins(1, 20, 1, 5);
        const QRect picture = QRect(30, 70, 292, 430).marginsAdded(margins);
        const TiledFrames t = tiledFrames(kArea, picture, defaultGeometryIn(rslt, kArea));
        QCOMPARE(t.picture, QRect(0, 0, 294, 455));
        QCOMPARE(t.results, QRect(QPoint(293, 70), QPoint(1599, 919)));
        QVERIFY(kArea.contains(t.picture) && kArea.contains(t.results));
    }

    // The caption shows whole: the dialog is at least as wide as the caption
    // needs, and never narrower than it would be anyway.
    void progressDialogFitsItsCaption()
    {
        const QString caption = QStringLiteral("Binomial Sembrik");
        QProgressDialog plain(QString(), QStringLiteral("Cancel"), 0, 0);
        const int ownWidth = plain.sizeHint().width();
        Progress scope(caption, true, 0);
        gProgressDialog->show();
        const int need = captionWidth(caption, gProgressDialog->font());
        QVERIFY2(gProgressDialog->width() >= need, qPrintable(QString::number(gProgressDialog->width())));
        QVERIFY(gProgressDialog->width() >= ownWidth);
        QVERIFY(need > ownWidth / 2);
    }

    void inputFitsItsCaption()
    {
        // The toolkit's own prompts, answered by closing the dialog they show.
        setPrompts(nullptr);
        int width = 0;
        int need = 0;
        QString title;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            title = dialog->windowTitle();
            width = dialog->width();
            need = captionWidth(title, dialog->font());
            dialog->done(QDialog::Accepted);
        });
        bool ok = false;
        const int count = prompts()->getInt(nullptr, QStringLiteral("Set number of groups"),
                                            QStringLiteral("Number of groups"), 5, 2, 62, 1, &ok);
        setPrompts(&scriptedPrompts());
        QCOMPARE(title, QStringLiteral("Set number of groups"));
        QVERIFY(ok);
        QCOMPARE(count, 5);
        QVERIFY2(width >= need, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(need)));
    }
};

PELLAMOR_TEST_MAIN(TestPlacement)
#include "tst_placement.moc"
