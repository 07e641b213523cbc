#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

namespace velmor::qr {

// Error-correction levels of the QR code standard, lowest to highest.
enum class CorrectionLevel { L, M, Q, H };

// Width of the light border around the symbol, in modules, that readers need to find it.
inline constexpr int quietZoneModules = 4;

// Encodes `message` byte for byte (8-bit mode, no character-set conversion) as the
// smallest QR code symbol that holds it at `level`, and draws it black on white with
// the quiet zone, each module `pixelsPerModule` pixels square. None when the message
// does not fit in any symbol or the encoder fails.
std::optional<QImage> makeQRCodeImage(const QByteArray& message, CorrectionLevel level,
                                      int pixelsPerModule = 1);

} // namespace velmor::qr
