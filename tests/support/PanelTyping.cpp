/*
 * Drives a file dialog from the test. A 50 ms timer scans the top-level widgets until a dialog is
 * visible, waits briefly, focuses it with xdotool and hands it to `typing`.
 */
#include "tests/support/PanelTyping.h"

#include <QApplication>
#include <QFileDialog>
#include <QProcess>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace velmor::test {

bool xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start(u"xdotool"_s, arguments);
    // A tool that runs past 5 s is killed and reaped, and counts as failed.
    if (!tool.waitForFinished(5000)) {
        tool.kill();
        tool.waitForFinished();
        return false;
    }
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

void whenPanelOpens(std::function<void(QFileDialog&)> typing) {
    auto* poll = new QTimer;
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, [poll, typing] {
        QFileDialog* panel = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* candidate = qobject_cast<QFileDialog*>(widget); candidate && candidate->isVisible())
                panel = candidate;
        }
        if (!panel)
            return;
        poll->stop();
        // deleteLater, not delete, because the timer is still inside its own timeout signal.
        poll->deleteLater();
        // Give the window manager-less display a moment to map the panel, then focus it.
        QTimer::singleShot(300, panel, [panel, typing] {
            xdotool({u"windowfocus"_s, u"--sync"_s, QString::number(panel->winId())});
            typing(*panel);
        });
    });
    poll->start();
}

} // namespace velmor::test
