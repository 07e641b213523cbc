#include "platform/qr/QRCodeImage.h"

#include <algorithm>
#include <memory>
#include <qrencode.h>

namespace velmor::qr {

namespace {

QRecLevel toEncoderLevel(CorrectionLevel level) {
    switch (level) {
    case CorrectionLevel::L:
        return QR_ECLEVEL_L;
    case CorrectionLevel::M:
        return QR_ECLEVEL_M;
    case CorrectionLevel::Q:
        return QR_ECLEVEL_Q;
    case CorrectionLevel::H:
        break;
    }
    return QR_ECLEVEL_H;
}

struct SymbolDeleter {
    void operator()(QRcode* symbol) const { QRcode_free(symbol); }
};

} // namespace

std::optional<QImage> makeQRCodeImage(const QByteArray& message, CorrectionLevel level, int pixelsPerModule) {
    if (pixelsPerModule < 1 || message.isEmpty()) {
        return std::nullopt;
    }
    // Data mode keeps the bytes exactly as given, NUL bytes included; version 0 lets the
    // encoder pick the smallest symbol for the message and level.
    std::unique_ptr<QRcode, SymbolDeleter> symbol(QRcode_encodeData(
        static_cast<int>(message.size()), reinterpret_cast<const unsigned char*>(message.constData()), 0,
        toEncoderLevel(level)));
    if (!symbol) {
        return std::nullopt;
    }

    const int modules = symbol->width;
    const int side = (modules + 2 * quietZoneModules) * pixelsPerModule;
    QImage image(side, side, QImage::Format_Grayscale8);
    if (image.isNull()) {
        return std::nullopt;
    }
    image.fill(255);
    for (int row = 0; row < modules; ++row) {
        for (int column = 0; column < modules; ++column) {
            // The encoder marks a dark module in the lowest bit of its byte.
            if ((symbol->data[row * modules + column] & 1) == 0) {
                continue;
            }
            const int top = (row + quietZoneModules) * pixelsPerModule;
            const int left = (column + quietZoneModules) * pixelsPerModule;
            for (int y = top; y < top + pixelsPerModule; ++y) {
                uchar* line = image.scanLine(y);
                std::fill(line + left, line + left + pixelsPerModule, uchar{0});
            }
        }
    }
    return image;
}

} // namespace velmor::qr
