#pragma once

#include <QString>
#include <QUrl>

namespace velmor {

// An address as diagnostics may show it: scheme, host, port and path. Its query and
// fragment (where sign-in addresses carry state, nonce and tokens) and any user
// information are left out.
QString redactedUrl(const QUrl& url);

// The text with every absolute address in it ("scheme://...") written as redactedUrl
// writes it. For text the program does not word itself: the messages of Qt and of the
// programs it starts.
QString redactedAddresses(const QString& text);

// From now on, Qt's own messages reach their usual destination with their addresses
// redacted. Called once by the program's entry.
void redactQtMessages();

} // namespace velmor
