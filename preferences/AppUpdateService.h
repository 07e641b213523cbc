#pragma once

#include "platform/websession/WebAuthSession.h"
#include "preferences/AppVersion.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor {

namespace http {
class HttpClient;
}
namespace settings {
class UserDefaults;
}

// Finds out whether a newer release exists: fetches the version document, compares its
// release with the running version and publishes the outcome. Keeps two user-defaults
// entries: the instant of the last successful check ("LastUpdateCheckDate", so the launch
// checks at most once a calendar day in the user's time zone) and a version the DJ chose
// to skip ("SkippedVersion"). Every assignment to a published property announces itself,
// also when the value stays the same. Main thread only; checkForUpdates never throws.
class AppUpdateService final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateAvailableChanged)
    Q_PROPERTY(std::optional<QString> latestVersion READ latestVersion NOTIFY latestVersionChanged)
    Q_PROPERTY(std::optional<QString> downloadURL READ downloadURL NOTIFY downloadURLChanged)
    Q_PROPERTY(std::optional<QString> releaseNotes READ releaseNotes NOTIFY releaseNotesChanged)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY isCheckingChanged)
    Q_PROPERTY(std::optional<QString> checkError READ checkError NOTIFY checkErrorChanged)
    Q_PROPERTY(bool upToDate READ upToDate NOTIFY upToDateChanged)

public:
    struct Settings {
        QString versionURL;                        // the version document's address
        std::optional<QString> shortVersionString; // the running program's version, from the build
    };
    struct Services {
        settings::UserDefaults& defaults;
        http::HttpClient& http;            // the URL-loading client (its time-out: 60 s without data)
        std::function<QDateTime()> clock;  // empty: the system clock
        websession::BrowserOpener openUrl; // empty: the system browser
    };

    AppUpdateService(Settings settings, Services services, QObject* parent = nullptr);
    ~AppUpdateService() override;

    // The process's service: the one the composition root built and registered.
    static AppUpdateService& shared();

    const QString& versionURL() const { return settings_.versionURL; }
    const QString& lastCheckKey() const;
    const QString& skipVersionKey() const;

    bool updateAvailable() const { return updateAvailable_; }
    const std::optional<QString>& latestVersion() const { return latestVersion_; }
    const std::optional<QString>& downloadURL() const { return downloadURL_; }
    const std::optional<QString>& releaseNotes() const { return releaseNotes_; }
    bool isChecking() const { return isChecking_; }
    const std::optional<QString>& checkError() const { return checkError_; }
    // The last check of this run found nothing newer. False before any check (the launch
    // check may have been skipped for the day), while one runs, and after one that failed
    // or found a newer version: only then may the DJ be told the program is up to date.
    bool upToDate() const { return upToDate_; }

    // Returns at once while a check runs, and (unless forced) when a check already
    // succeeded today; otherwise fetches and publishes the outcome.
    QCoro::Task<void> checkForUpdates(bool force);
    void skipVersion(const QString& version);
    // Opens the offered download page in the browser: only a secure web address.
    void openDownloadPage();
    // Throws the transport's DomainError, bad address (-1000), bad server response (-1011)
    // for any status but 200, or the document's decoding error.
    QCoro::Task<AppVersion> fetchLatestVersion();
    bool checkedToday() const;
    QString currentVersion() const;

    // Whether the first dotted version is strictly higher than the second: pieces compared
    // as signed 64-bit numbers from the left, shorter lists padded with zeros, pieces that
    // are not a number dropped.
    static bool isNewerVersion(const QString& first, const QString& second);

Q_SIGNALS:
    void updateAvailableChanged();
    void latestVersionChanged();
    void downloadURLChanged();
    void releaseNotesChanged();
    void isCheckingChanged();
    void checkErrorChanged();
    void upToDateChanged();

private:
    void setUpdateAvailable(bool value);
    void setLatestVersion(std::optional<QString> value);
    void setDownloadURL(std::optional<QString> value);
    void setReleaseNotes(std::optional<QString> value);
    void setIsChecking(bool value);
    void setCheckError(std::optional<QString> value);
    void setUpToDate(bool value);
    QDateTime now() const;

    Settings settings_;
    settings::UserDefaults& defaults_;
    http::HttpClient& http_;
    std::function<QDateTime()> clock_;
    websession::BrowserOpener openUrl_;

    bool updateAvailable_ = false;
    std::optional<QString> latestVersion_;
    std::optional<QString> downloadURL_;
    std::optional<QString> releaseNotes_;
    bool isChecking_ = false;
    std::optional<QString> checkError_;
    bool upToDate_ = false;
};

} // namespace velmor
