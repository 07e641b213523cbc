#include "tests/support/FileDialogDriver.h"

#include <QApplication>
#include <QFileDialog>
#include <QProcess>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace velmor::test {

bool xdotool(const QStringList& arguments) {
    return QProcess::execute(u"xdotool"_s, arguments) == 0;
}

void whenFileDialogOpens(std::function<void(QFileDialog&)> typing) {
    auto* poll = new QTimer;
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, [poll, typing] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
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
