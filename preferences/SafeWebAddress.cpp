/*
 * Decides which addresses may reach the browser and wraps the desktop browser launcher as an
 * opener.
 */
#include "preferences/SafeWebAddress.h"

#include "platform/log/Log.h"
#include "platform/websession/BrowserLauncher.h"

#include <QHostAddress>

using namespace Qt::StringLiterals;

namespace velmor {

bool isSafeWebAddress(const QUrl& url) {
    // Relative addresses and addresses without a host are refused before any scheme is considered.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https"_s)
        return true;
    if (scheme != u"http"_s)
        return false;
    const QString host = url.host().toLower();
    return host == u"localhost"_s || QHostAddress(host).isLoopback();
}

websession::BrowserOpener desktopBrowser(QObject* context) {
    // The context is captured by pointer; the launcher decides how long the failure callback may
    // run.
    return [context](const QUrl& url) {
        return websession::BrowserLauncher::open(
            url, context, [] { logLine(u"⚠️ The browser did not open the page"_s); });
    };
}

} // namespace velmor
