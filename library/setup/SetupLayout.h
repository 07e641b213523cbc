#pragma once

class QLabel;
class QPushButton;
class QString;
class QVBoxLayout;
class QWidget;

namespace velmor::setup {

// The setup steps' shared layout: a column centred in its owner, centred labels and the
// large prominent buttons.
QVBoxLayout* centredColumn(QWidget* owner, int spacing);
QLabel* centred(QLabel* label);
QPushButton* largeButton(const QString& text, QWidget* parent);

} // namespace velmor::setup
