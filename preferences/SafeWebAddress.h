#pragma once

#include <QUrl>

namespace velmor {

// Whether the program may hand an address from its configuration or from a downloaded
// document to the browser: https with a host, or plain http only to this machine (the
// local service stack). Anything else (http elsewhere, file:, other schemes) is refused.
bool isSafeWebAddress(const QUrl& url);

} // namespace velmor
