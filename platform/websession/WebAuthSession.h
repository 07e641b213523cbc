#pragma once

#include "platform/errors/DomainError.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

namespace velmor::websession {

class InstanceChannel;

// Error domain and codes of the web-authentication session.
inline const QString errorDomain = QStringLiteral("WebAuthenticationSession");
constexpr int canceledLogin = 1;  // the DJ cancelled, or the session timed out
constexpr int browserFailed = 2;  // no browser could be opened
constexpr int alreadyStarted = 3; // start() called twice

// Opens a web address in a browser; false when that failed. An empty opener stands for the
// desktop's browser (BrowserLauncher).
using BrowserOpener = std::function<bool(const QUrl&)>;

// One web sign-in: opens the authorization address in the browser and completes once,
// with the first callback address of the application's scheme whose "state" (query, else
// fragment) is the one sent, or with an error: cancel, time-out (both canceledLogin) or a
// browser that would not open (or, for the desktop's browser, that its launcher reported
// failing later). Callbacks that do not match, or arrive after the session
// completed, are ignored. Nothing of an address's query or fragment is logged.
class WebAuthSession final : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(std::optional<QUrl> callback, std::optional<DomainError> error)>;

    WebAuthSession(QUrl authorizationUrl, QString callbackScheme, QString expectedState,
                   InstanceChannel& channel, Completion completion, QObject* parent = nullptr);
    ~WebAuthSession() override;

    void setBrowserOpener(BrowserOpener opener) { opener_ = std::move(opener); }
    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    // Opens the browser. A session starts once.
    bool start();
    // Completes a waiting session with canceledLogin.
    void cancel();

    bool isWaiting() const { return started_ && !completed_; }

private:
    void receive(const QUrl& url);
    void complete(std::optional<QUrl> callback, std::optional<DomainError> error);

    QUrl authorizationUrl_;
    QString scheme_;
    QString expectedState_;
    QPointer<InstanceChannel> channel_;
    Completion completion_;
    BrowserOpener opener_;
    std::chrono::milliseconds timeout_ = std::chrono::minutes(10);
    QTimer timer_;
    bool started_ = false;
    bool completed_ = false;
};

} // namespace velmor::websession
