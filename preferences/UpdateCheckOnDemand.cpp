#include "preferences/UpdateCheckOnDemand.h"

#include "platform/settings/UserDefaults.h"
#include "preferences/AppUpdateService.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

namespace velmor {

UpdateCheckOnDemand::UpdateCheckOnDemand(AppUpdateService& service, settings::UserDefaults& defaults,
                                         QObject* parent)
    : QObject(parent), service_(service), defaults_(defaults) {}

void UpdateCheckOnDemand::checkForUpdatesNow() {
    run();
}

QCoro::Task<void> UpdateCheckOnDemand::run() {
    QPointer<UpdateCheckOnDemand> self(this);
    QPointer<AppUpdateService> service(&service_);
    // A version skipped in the banner is offered again when it is still the newest.
    defaults_.remove(service->skipVersionKey());
    co_await service->checkForUpdates(true);
    // A check that was already running made the forced one return at once: its outcome
    // is the answer, not the state before it.
    while (service && service->isChecking())
        co_await qCoro(service.data(), &AppUpdateService::isCheckingChanged);
    if (!self || !service)
        co_return;
    // Only a check that found nothing newer says so: a failed one shows its error instead.
    if (service->upToDate())
        self->setShowUpdateAlert(true);
}

void UpdateCheckOnDemand::dismissAlert() {
    setShowUpdateAlert(false);
}

void UpdateCheckOnDemand::setShowUpdateAlert(bool show) {
    if (showUpdateAlert_ == show)
        return;
    showUpdateAlert_ = show;
    Q_EMIT showUpdateAlertChanged();
}

} // namespace velmor
