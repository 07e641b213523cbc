/*
 * Sets up the preferences' wide button: Title 3 text, an optional coloured symbol as its icon, the
 * full width it is offered and a fixed height.
 */
#include "preferences/WideButton.h"

#include "platform/style/SymbolTextButton.h"
#include "platform/style/TextStyle.h"

namespace velmor {

WideButton::WideButton(const QString& text, const QString& symbol, const QColor& symbolColor, QWidget* parent)
    : QPushButton(text, parent) {
    setFont(style::textFont(style::TextStyle::Title3));
    // An empty symbol leaves the button with text alone and the default icon size.
    if (!symbol.isEmpty()) {
        setIcon(style::spacedSymbol(symbol, symbolColor));
        setIconSize(style::spacedSymbolSize());
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Inside a dialog, gaining focus does not make this button the default one that Enter presses.
    setAutoDefault(false);
}

} // namespace velmor
