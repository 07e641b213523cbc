#pragma once

#include <QString>

class QWidget;

namespace velmor {

// Opens one more window "Event QR Code" showing the join code's QR code, centred on the
// screen and brought to the front. The window deletes itself when closed; nobody keeps it.
QWidget* openQRCodeWindow(const QString& code, const QString& joinPageBaseAddress);

} // namespace velmor
