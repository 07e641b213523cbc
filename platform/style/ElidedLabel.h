#pragma once

#include <QLabel>

namespace velmor::style {

// A one-line label that shortens its text at the end ("…") instead of growing its row.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmor::style
