#pragma once

#include <QObject>
#include <QPointer>
#include <QTemporaryFile>
#include <QUrl>
#include <functional>

class QProcess;

namespace velmor::websession {

// Opens one address in the desktop's web browser through xdg-open, which picks the browser
// the desktop has set ($BROWSER where no desktop runs). Its messages name the address they
// failed on, so they are logged with the address redacted, never passed through as they
// are. Owns itself: it lives until xdg-open has ended, also after whoever started it is
// gone, so a browser it started is never taken down with it.
class BrowserLauncher final : public QObject {
    Q_OBJECT
public:
    // Starts xdg-open with the address; false when it cannot be started. onFailure runs
    // later, while context lives, when xdg-open ends without a browser having taken the
    // address. Without xdg-open on the machine the toolkit's own opener is tried instead.
    static bool open(const QUrl& url, QObject* context, std::function<void()> onFailure);

private:
    BrowserLauncher(QObject* context, std::function<void()> onFailure);
    void relayOutput();

    // Its output goes to a file, not a pipe: a browser xdg-open starts keeps that output,
    // and writing into a pipe nobody reads once the program has ended would end it.
    QTemporaryFile output_;
    QProcess* process_;
    QPointer<QObject> context_;
    std::function<void()> onFailure_;
};

} // namespace velmor::websession
