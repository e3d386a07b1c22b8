/*
 * Checks that ShowStartError shows its message in a modal box titled TOVRENIXConfig and blocks
 * until that box is closed. A timer polls for the box while the call waits, records what it shows
 * and accepts it.
 */
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "settings_tool/start_error.h"

class StartErrorTest : public QObject {
    Q_OBJECT

private slots:
    void messageShowsInABoxUntilClosed()
    {
        const QString message = "cannot use the data folder /home/p/.local/share/tovrenix: Not a directory";
        QString shownText, shownTitle;
        bool modal = false;
        // Answers the box from inside its own event loop, or gives up so the test ends.
        QTimer timer;
        int ticks = 0;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shownText = box->text();
                shownTitle = box->windowTitle();
                // Read before accept() hides the box.
                modal = box->isVisible() && box->isModal();
                box->accept();
            } else if (++ticks > 1000) {
                // After 1000 ticks of 10 ms, about ten seconds, every top-level window is closed
                // so the call still returns.
                for (QWidget* widget : QApplication::topLevelWidgets())
                    widget->close();
            }
        });
        timer.start(10);
        ShowStartError(message);
        QCOMPARE(shownText, message);
        QCOMPARE(shownTitle, QString("TOVRENIXConfig"));
        QVERIFY(modal);
    }
};

QTEST_MAIN(StartErrorTest)
#include "start_error_test.moc"
