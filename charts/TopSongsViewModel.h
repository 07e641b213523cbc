#pragma once

#include "charts/LiveChartViewModel.h"

namespace velmor {

// The top-100 chart of the main window: over all events of the service (global, the chart
// the backend keeps) or over the DJ's own events. It starts listening only when its
// screen asks it to.
class TopSongsViewModel final : public LiveChartViewModel {
    Q_OBJECT
public:
    explicit TopSongsViewModel(bool isGlobal, QObject* parent = nullptr);

    bool isGlobal() const { return isGlobal_; }

protected:
    Stream openStream(FirestoreService& service) override;

private:
    const bool isGlobal_;
};

} // namespace velmor
