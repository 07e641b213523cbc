#pragma once

#include "library/SongMatch.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <optional>

// The text of a match-cache file, written piece by piece: the file's own members, then one
// match at a time, then the closing. Pretty-printed JSON, one member per line and four
// blanks a level (the salvaging reader of a damaged file relies on one member a line), the
// members of an object in a fixed order. An event's file runs to tens of megabytes, nearly
// all of it artwork, which is copied in as it lies (ArtworkData) rather than built into a
// document first.
namespace velmor::matchcachetext {

// "libraryChanged" is written only when true and "skippedByDJ" only when it names a request,
// so files without them read as before.
void appendOpening(QByteArray& out, const QString& eventId, const QSet<QString>& requestIds,
                   std::optional<bool> cleanOnly, bool libraryChanged, const QSet<QString>& skippedByDJ,
                   const QDateTime& cachedAt);
// `first`: the first match of the file (the others follow a comma).
void appendMatch(QByteArray& out, const SongMatch& match, bool first);
void appendClosing(QByteArray& out, bool anyMatch);

} // namespace velmor::matchcachetext
