#pragma once

#include <QWidget>

class QAbstractButton;

namespace velmor {

namespace style {
class SymbolLabel;
}

// The clean-only setting of a sheet that creates an event: the shield (blue while on),
// "Clean Versions Only" and a switch in one row, the hint on what it does below.
class CleanOnlyField : public QWidget {
    Q_OBJECT

public:
    explicit CleanOnlyField(QWidget* parent = nullptr);

    QAbstractButton* toggle() const { return switch_; }
    style::SymbolLabel* shield() const { return shield_; }
    bool isChecked() const;
    void setChecked(bool on);

private:
    void refresh();

    QAbstractButton* switch_;
    style::SymbolLabel* shield_;
};

} // namespace velmor
