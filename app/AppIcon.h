#pragma once

#include <QPixmap>

namespace velmor {

// The application icon image "AppIcon" of the resources, rounded to `cornerRadius` at
// `size` pixels; null when the resources have no such image.
QPixmap appIconImage(int size, qreal cornerRadius, qreal devicePixelRatio = 1.0);

} // namespace velmor
