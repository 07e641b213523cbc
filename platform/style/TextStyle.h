#pragma once

#include <QFont>
#include <optional>

namespace velmor::style {

// The platform's text styles; sizes are the desktop sizes in device-independent pixels.
enum class TextStyle {
    LargeTitle,
    Title,
    Title2,
    Title3,
    Headline,
    Body,
    Callout,
    Subheadline,
    Footnote,
    Caption,
    Caption2
};

// The font of a text style; `weight` overrides the style's own weight when given.
QFont textFont(TextStyle style, std::optional<QFont::Weight> weight = std::nullopt);

// The system font at an explicit size.
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// A monospaced variant of a font (same size and weight).
QFont monospaced(QFont font);

} // namespace velmor::style
