/*
 * Starts xdg-open for one address and keeps the launcher alive until that process ends. open
 * creates a launcher with no parent, starts the process and waits only for it to start. When the
 * process finishes, the launcher logs the captured output with addresses redacted, calls onFailure
 * on a failed exit if the context object still exists, and then deletes itself.
 */
#include "platform/websession/BrowserLauncher.h"

#include "platform/log/Log.h"
#include "platform/log/Redaction.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace velmor::websession {

BrowserLauncher::BrowserLauncher(QObject* context, std::function<void()> onFailure)
    : process_(new QProcess(this)), context_(context), onFailure_(std::move(onFailure)) {
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // Nothing is asked of the browser on its standard input.
    process_->setStandardInputFile(QProcess::nullDevice());
    // The file's name exists only once it is open. If it cannot be opened, the output is discarded
    // and relayOutput finds nothing to log.
    if (output_.open())
        process_->setStandardOutputFile(output_.fileName());
    else
        process_->setStandardOutputFile(QProcess::nullDevice());
    connect(process_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        relayOutput();
        // A crash counts as failure, as does any nonzero exit code.
        if (status != QProcess::NormalExit || exitCode != 0) {
            logLine(u"❌ [Browser] No web browser took the address (xdg-open ended with "_s +
                    QString::number(exitCode) + u')');
            // context_ is a QPointer, so it reads null once the context object was destroyed, and
            // the callback is then skipped.
            if (context_ && onFailure_)
                onFailure_();
        }
        deleteLater();
    });
}

bool BrowserLauncher::open(const QUrl& url, QObject* context, std::function<void()> onFailure) {
    const QString xdgOpen = QStandardPaths::findExecutable(u"xdg-open"_s);
    if (xdgOpen.isEmpty()) {
        logLine(u"⚠️ [Browser] xdg-open is not installed; trying the toolkit's own browser lookup"_s);
        // No launcher is made on this path, so onFailure is never called here; only this return
        // value reports the outcome.
        return QDesktopServices::openUrl(url);
    }
    auto* launcher = new BrowserLauncher(context, std::move(onFailure));
    launcher->process_->start(xdgOpen, {QString::fromUtf8(url.toEncoded())});
    if (!launcher->process_->waitForStarted()) {
        logLine(u"❌ [Browser] xdg-open could not be started: "_s + launcher->process_->errorString());
        // A process that never started will not finish, so the launcher is deleted here instead of
        // by the finished handler.
        launcher->deleteLater();
        return false;
    }
    return true;
}

void BrowserLauncher::relayOutput() {
    // The output was written to the file by name, so it is read back from the start.
    if (!output_.isOpen() || !output_.seek(0))
        return;
    // A bounded read: a browser that xdg-open waits for may have written a lot by then.
    const QByteArray text = output_.read(64 * 1024);
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromLocal8Bit(raw).trimmed();
        if (!line.isEmpty())
            logLine(u"🌐 [Browser] "_s + redactedAddresses(line));
    }
}

} // namespace velmor::websession
