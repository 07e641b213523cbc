#pragma once

#include <QPushButton>
#include <QTimer>

namespace velmor::style {

// A push button that can show a small turning spinner in front of its text while its
// action runs ("Importing 2/5..."), or the spinner alone (a "Load" button while loading).
// It keeps at least its idle width, so the row around it does not jump.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    explicit BusyButton(const QString& label, QWidget* parent = nullptr);

    // The text while idle.
    void setLabel(const QString& label);
    const QString& label() const { return label_; }
    // While busy: the spinner, then the busy text (none: the spinner alone).
    void setBusy(bool busy, const QString& busyText = {});
    bool isBusy() const { return busy_; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

private:
    void drawSpinner();

    QString label_;
    bool busy_ = false;
    QSize idleSize_; // measured when it turned busy
    int angle_ = 0;
    QTimer turn_;
};

} // namespace velmor::style
