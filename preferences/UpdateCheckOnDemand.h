#pragma once

#include <QObject>
#include <qcoro/qcorotask.h>

namespace velmor {

class AppUpdateService;
namespace settings {
class UserDefaults;
}

// The About page's "Check for Updates", kept once for the process so that it outlives
// the page that started it: every About page shows the "No Updates Available" alert while
// showUpdateAlert holds, and a page that is gone is never written to. Pressed while a
// check already runs, it waits for that check's outcome. Main thread only.
class UpdateCheckOnDemand final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showUpdateAlert READ showUpdateAlert NOTIFY showUpdateAlertChanged)

public:
    UpdateCheckOnDemand(AppUpdateService& service, settings::UserDefaults& defaults,
                        QObject* parent = nullptr);

    bool showUpdateAlert() const { return showUpdateAlert_; }
    // Removes the skipped version, forces a check and, when it found nothing newer, raises
    // the alert. Returns at once; the check goes on by itself.
    void checkForUpdatesNow();
    // The alert's "OK" (or any other dismissal).
    void dismissAlert();

    // The same run, awaitable (tests).
    QCoro::Task<void> run();

Q_SIGNALS:
    void showUpdateAlertChanged();

private:
    void setShowUpdateAlert(bool show);

    AppUpdateService& service_;
    settings::UserDefaults& defaults_;
    bool showUpdateAlert_ = false;
};

} // namespace velmor
