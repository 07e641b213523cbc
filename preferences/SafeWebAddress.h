#pragma once

#include "platform/websession/WebAuthSession.h"

#include <QUrl>

class QObject;

namespace velmor {

// Whether the program may hand an address from its configuration or from a downloaded
// document to the browser: https with a host, or plain http only to this machine (the
// local service stack). Anything else (http elsewhere, file:, other schemes) is refused.
bool isSafeWebAddress(const QUrl& url);

// The desktop's browser as an opener; a browser that fails to take the address later is
// reported while `context` lives.
websession::BrowserOpener desktopBrowser(QObject* context);

} // namespace velmor
