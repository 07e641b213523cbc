#pragma once

#include <QObject>

namespace velmor {

// Whether the machine is offline; only the shape exists (no monitor runs). Main thread.
class Connectivity final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOffline READ isOffline NOTIFY isOfflineChanged)
public:
    using QObject::QObject;

    bool isOffline() const { return isOffline_; }

Q_SIGNALS:
    void isOfflineChanged();

private:
    bool isOffline_ = false;
};

} // namespace velmor
