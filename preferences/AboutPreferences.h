#pragma once

#include "platform/websession/WebAuthSession.h"
#include "preferences/PageAlert.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QLabel;
class QPushButton;

namespace velmor {

class AppUpdateService;

class UpdateCheckOnDemand;

// The "About" page: the program's name, version and platform, the state of the update
// check with a check on demand or the download of an offered release, and links to the
// site's privacy, terms and support pages. The check on demand and its "No Updates
// Available" alert live in the process-wide UpdateCheckOnDemand, so they outlive the page.
class AboutPreferences : public QWidget {
    Q_OBJECT
public:
    // noVerdict: "Check for Updates" without saying the program is up to date, before a
    // check of this run found nothing newer or after a check failed.
    enum class UpdatesState { updateAvailable, checking, upToDate, noVerdict };

    AboutPreferences(AppUpdateService& updateService, UpdateCheckOnDemand& updateCheck, const QUrl& siteUrl,
                     websession::BrowserOpener openUrl, QWidget* parent = nullptr);

    // The running version as the page shows it ("1.0.0" without one from the build).
    QString appVersion() const;
    // What the "Platform" row names: the system and its kernel, "Linux 6.1.0-18-amd64".
    static QString platformName();
    // A page of the site: its address followed by the path ("/privacy.html").
    static QUrl pageUrl(const QUrl& siteUrl, const QString& path);

    // The action of "Check for Updates".
    void checkForUpdatesNow();

    UpdatesState updatesState() const;
    QPushButton* checkButton() const { return check_; }
    QLabel* upToDateLabel() const { return upToDateLabel_; }
    QPushButton* downloadButton() const { return download_; }
    QLabel* updateTitle() const { return updateTitle_; }
    QLabel* releaseNotesLabel() const { return notes_; }
    QLabel* checkErrorLabel() const { return error_; }
    QLabel* platformLabel() const { return platform_; }
    QList<QPushButton*> links() const { return links_; }
    PageAlert* updateAlert() const { return alert_; }

private:
    void refresh();
    void refreshAlert();
    void openPage(const QUrl& url) const;

    AppUpdateService& updateService_;
    UpdateCheckOnDemand& updateCheck_;
    websession::BrowserOpener openUrl_;
    QWidget* availableState_;
    QWidget* checkingState_;
    QWidget* upToDateState_;
    QWidget* verdict_;
    QLabel* upToDateLabel_;
    QLabel* updateTitle_;
    QLabel* notes_;
    QPushButton* download_;
    QPushButton* check_;
    QWidget* errorSection_;
    QLabel* error_;
    QLabel* platform_;
    QList<QPushButton*> links_;
    QPointer<PageAlert> alert_;
};

} // namespace velmor
