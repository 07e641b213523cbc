#include "workspace/JoinQRCode.h"

#include "platform/qr/QRCodeImage.h"

using namespace Qt::StringLiterals;

namespace velmor {

QString joinLink(const QString& joinPageBaseAddress, const QString& code) {
    return joinPageBaseAddress % u"/j/"_s % code;
}

std::optional<QImage> generateJoinQRCode(const QString& joinPageBaseAddress, const QString& code) {
    return qr::makeQRCodeImage(joinLink(joinPageBaseAddress, code).toUtf8(), qr::CorrectionLevel::H,
                               joinQRCodePixelsPerModule);
}

} // namespace velmor
