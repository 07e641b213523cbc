#pragma once

#include <QString>

namespace velmor::style {

// A text as a label draws it: an emoji presentation selector (U+FE0F) right before a
// zero-width joiner left out. No colour emoji font maps that selector, so Qt takes it from a
// plain font and splits the sequence there (a rainbow flag drawn as a white flag beside a
// rainbow); without it the colour font draws the sequence whole, in colour as the selector asks.
QString drawnEmoji(const QString& text);

} // namespace velmor::style
