#pragma once

#include <QAbstractButton>

namespace velmor::style {

// A switch-style toggle: a rounded track with a knob, blue while on (a check box all but
// vanishes on the dark sheets).
class Switch : public QAbstractButton {
    Q_OBJECT

public:
    explicit Switch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {32, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmor::style
