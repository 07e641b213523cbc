#pragma once

#include <QPushButton>

namespace velmor {

// The preferences pages' wide button: its text, after a symbol when one is given, in
// Title 3, the button stretched to the full width it is offered.
class WideButton : public QPushButton {
    Q_OBJECT
public:
    WideButton(const QString& text, const QString& symbol, const QColor& symbolColor, QWidget* parent);
};

} // namespace velmor
