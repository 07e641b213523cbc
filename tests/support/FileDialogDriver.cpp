#include "tests/support/FileDialogDriver.h"

#include <QApplication>
#include <QFileDialog>
#include <QProcess>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace velmor::test {

bool xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start(u"xdotool"_s, arguments);
    // Without a window manager a focus request may go unanswered: never wait for long.
    if (!tool.waitForFinished(5000)) {
        tool.kill();
        tool.waitForFinished();
        return false;
    }
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

namespace {

// The file dialog on screen: the modal one, else (one opened without blocking, over a
// page) any visible top-level one.
QFileDialog* visibleFileDialog() {
    if (auto* modal = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        modal && modal->isVisible())
        return modal;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

void whenFileDialogOpens(std::function<void(QFileDialog&)> typing) {
    auto* poll = new QTimer;
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, [poll, typing] {
        QFileDialog* dialog = visibleFileDialog();
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        // Give the window manager-less display a moment to map the window, then focus it.
        QTimer::singleShot(300, dialog, [dialog, typing] {
            xdotool({u"windowfocus"_s, u"--sync"_s, QString::number(dialog->winId())});
            typing(*dialog);
        });
    });
    poll->start();
}

} // namespace velmor::test
