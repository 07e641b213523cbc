#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace velmor::test {

// Scans `image` with the distribution's bar-code reader and returns the raw bytes of
// the one symbol it finds (empty when it finds none). `workDir` holds the image file.
QByteArray decodeWithZbar(const QImage& image, const QString& workDir);

} // namespace velmor::test
