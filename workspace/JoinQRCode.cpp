/*
 * Builds the join link from the site's address and a code, then renders that link as a QR code
 * image.
 */
#include "workspace/JoinQRCode.h"

#include "platform/qr/QRCodeImage.h"

using namespace Qt::StringLiterals;

namespace velmor {

QString joinPageBaseAddress(const QUrl& siteUrl) {
    // Drops path, query, fragment and user info, so only scheme, host and port remain.
    return siteUrl
        .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo |
                  QUrl::StripTrailingSlash)
        .toString();
}

QString joinLink(const QString& joinPageBaseAddress, const QString& code) {
    return joinPageBaseAddress % u"/j/"_s % code;
}

std::optional<QImage> generateJoinQRCode(const QString& joinPageBaseAddress, const QString& code) {
    // The link's UTF-8 bytes are encoded unescaped at level H, and the encoder's empty result
    // passes through as none.
    return qr::makeQRCodeImage(joinLink(joinPageBaseAddress, code).toUtf8(), qr::CorrectionLevel::H,
                               joinQRCodePixelsPerModule);
}

} // namespace velmor
