#pragma once

#include <QImage>
#include <QString>
#include <QUrl>
#include <optional>

namespace velmor {

// Each module of the join code's image is this many pixels square.
inline constexpr int joinQRCodePixelsPerModule = 10;

// The join page's base address for the site's address: its scheme and host, no path and no
// trailing slash (the join link appends "/j/<code>").
QString joinPageBaseAddress(const QUrl& siteUrl);

// The address guests open to join an event: the join page's base address (host only,
// no trailing slash), "/j/" and the join code, nothing escaped or added.
QString joinLink(const QString& joinPageBaseAddress, const QString& code);

// The join link as a QR code at the highest error-correction level, holding exactly the
// link's UTF-8 bytes, 10 pixels per module with the quiet zone. None when the encoder
// produces nothing.
std::optional<QImage> generateJoinQRCode(const QString& joinPageBaseAddress, const QString& code);

} // namespace velmor
