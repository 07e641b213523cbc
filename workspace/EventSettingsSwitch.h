#pragma once

#include <QAbstractButton>

namespace velmor {

// A switch-style toggle: a rounded track with a knob, blue while on.
class EventSettingsSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit EventSettingsSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {32, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmor
