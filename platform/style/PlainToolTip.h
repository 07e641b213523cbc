#pragma once

#include <QString>

namespace velmor::style {

// The tool tip of an outside text (a guest's, a playlist's, a file's tags or path), shown as
// written: Qt shows a tool tip that looks like markup as rich text, so such a text is escaped
// into a paragraph that keeps its spaces and line breaks and is not wrapped, as a plain tool tip
// is not where it fits the screen. Any other text is shown as plain text already and is
// returned as it is.
QString plainToolTip(const QString& text);

} // namespace velmor::style
