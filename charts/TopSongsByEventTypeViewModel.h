#pragma once

#include "charts/LiveChartViewModel.h"

#include <QString>

namespace velmor {

// The top 100 of one event type: over all events of the service of that type (global) or
// over the DJ's own events of that type. eventType is the type's display text, as events
// store it.
class TopSongsByEventTypeViewModel final : public LiveChartViewModel {
    Q_OBJECT
public:
    TopSongsByEventTypeViewModel(QString eventType, bool isGlobal, QObject* parent = nullptr);

    const QString& eventType() const { return eventType_; }
    bool isGlobal() const { return isGlobal_; }

protected:
    Stream openStream(FirestoreService& service) override;

private:
    const QString eventType_;
    const bool isGlobal_;
};

} // namespace velmor
