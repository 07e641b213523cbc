#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace velmor {

// A text as pasted, parsed as a URL (RFC 3986, Qt's tolerant parser); nothing when it
// does not parse. A text with blanks or line breaks at its start does not parse.
std::optional<QUrl> parsedLink(const QString& text);

// The URL's path segments in order, each percent-decoded ("%2F" stays inside its
// segment), empty ones left out; query and fragment are not part of them.
QStringList pathSegments(const QUrl& url);

// The path segments of a pasted link, trimmed of blanks and line breaks first, whose
// host contains one of the domains as plain text; nothing for any other text.
std::optional<QStringList> linkSegmentsOnDomains(const QString& text, const QStringList& domains);

} // namespace velmor
