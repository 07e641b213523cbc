#pragma once

#include <QByteArray>
#include <QString>

namespace velmor {

// A path as a line shows it: its UTF-8 parts as text, and each byte that has no UTF-8 form as
// \xHH, so that two names differing in such bytes read apart.
QString visiblePath(const QByteArray& path);

} // namespace velmor
