#pragma once

#include <QString>

namespace velmor::style {

// A tool tip's text as the DJ is to read it: its lines wrapped at a width that reads well (as
// Qt wraps a label's words: at most about 80 average characters), a word longer than that broken
// where the line ends; its own line breaks and spaces kept. A text longer than is read there
// (readableLength) is cut to its start first, ending in "…", so that however long it is, making
// its tool tip takes no longer than a short one's. An outside text (a guest's, a
// playlist's, a file's tags or path) is shown as written: Qt shows a tool tip that looks like
// markup as rich text, so such a text is escaped into a paragraph that keeps its spaces and
// line breaks; any other text is shown as plain text already.
QString plainToolTip(const QString& text);

} // namespace velmor::style
