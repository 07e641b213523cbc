#pragma once

#include <QString>

class QFontMetrics;

namespace velmor::style {

// How a file's or folder's path is shown: always left to right, folder by folder in its real
// order, each folder or file name that holds right-to-left letters isolated in its own
// direction (and a file's extension after its name), so that no right-to-left name turns the
// path around. The whole path in this form, for a label or a tool tip on its own or inside a
// sentence.
QString pathText(const QString& path);

// The path in that form shortened in its middle with "…" to the width, its start and its end
// kept, cut between glyphs: the whole form when it fits, "…" alone or nothing when not even
// that does.
QString elidedPathText(const QString& path, const QFontMetrics& metrics, int width);

} // namespace velmor::style
