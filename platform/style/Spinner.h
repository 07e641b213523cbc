#pragma once

#include <QTimer>
#include <QWidget>

namespace velmor::style {

// The indeterminate progress indicator: a turning arc, `size` pixels square.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int size_;
    int angle_ = 0;
    QTimer timer_;
};

// The small indicator (0.7 of the regular size) in the subdued text colour.
Spinner* smallSpinner(QWidget* parent);

} // namespace velmor::style
