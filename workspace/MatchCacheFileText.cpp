/*
 * Writes a match-cache file's JSON by appending straight into one QByteArray. Members opens an
 * object when it is constructed and remembers whether a member has been written, so each key gets
 * the right comma, newline and indent, and close can put the brace on its own line. Callers go
 * appendOpening, then appendMatch for each match with first set only on the first, then
 * appendClosing with whether any match was written. appendOpening leaves the matches array open
 * for the calls that follow.
 */
#include "workspace/MatchCacheFileText.h"

#include "platform/json/JsonText.h"
#include "platform/json/StrictJson.h"

#include <QStringList>
#include <cmath>

namespace velmor::matchcachetext {

namespace {

using jsontext::appendInteger;
using jsontext::appendNumber;
using jsontext::appendString;

// Four blanks a level, so level 2 is eight blanks.
void indent(QByteArray& out, int level) {
    out.append(level * 4, ' ');
}

// The members of one object, each on a line of its own.
class Members {
public:
    // The brace goes on the current line; the caller has already written any indent before it.
    Members(QByteArray& out, int level) : out_(out), level_(level) { out_.append('{'); }

    // Starts a member: its line, its key; the value follows.
    QByteArray& key(const char* name) {
        // The first member follows the brace on a new line, and each later one follows a comma.
        out_.append(first_ ? "\n" : ",\n");
        first_ = false;
        indent(out_, level_ + 1);
        out_.append('"');
        out_.append(name);
        out_.append("\": ");
        // Returns the whole output so the caller writes the value right after the key, including a
        // nested object or array.
        return out_;
    }
    void text(const char* name, QStringView value) { appendString(key(name), value); }
    void integer(const char* name, qint64 value) { appendInteger(key(name), value); }
    void boolean(const char* name, bool value) { key(name).append(value ? "true" : "false"); }
    void date(const char* name, const QDateTime& value) { text(name, strictjson::internetDateText(value)); }
    int innerLevel() const { return level_ + 1; }

    // An object with no members closes as {} on one line.
    void close() {
        if (!first_) {
            out_.append('\n');
            indent(out_, level_);
        }
        out_.append('}');
    }

private:
    QByteArray& out_;
    int level_;
    bool first_ = true;
};

void appendFile(QByteArray& out, const MusicLibraryFile& file, int level) {
    Members members(out, level);
    members.text("id", file.id);
    members.text("filePath", file.filePath);
    members.text("fileName", file.fileName);
    members.text("title", file.title);
    members.text("artist", file.artist);
    members.integer("fileSize", file.fileSize);
    members.date("lastModified", file.lastModified);
    if (file.album)
        members.text("album", *file.album);
    // A length JSON cannot hold is left out rather than lose the whole entry.
    if (file.duration && std::isfinite(*file.duration))
        appendNumber(members.key("duration"), *file.duration);
    if (file.bpm)
        members.integer("bpm", *file.bpm);
    if (file.artworkData) {
        // Records the size before the member, so a cover that fails can be cut back to the end of
        // the previous member. Earlier members have already cleared first_, so close still lays
        // out correctly.
        const qsizetype member = out.size();
        QByteArray& value = members.key("artworkData");
        value.append('"'); // the Base64 alphabet needs no escaping
        if (file.artworkData->appendBase64(value))
            value.append('"');
        else
            out.truncate(member); // a cover its cache file can no longer give is written as none
    }
    members.close();
}

void appendRequest(QByteArray& out, const RequestItem& request, int level) {
    Members members(out, level);
    members.text("id", request.id);
    members.text("eventId", request.eventId);
    members.text("title", request.title);
    members.text("artist", request.artist);
    members.date("createdAt", request.createdAt);
    members.integer("score", request.score);
    members.integer("likeCount", request.likeCount);
    members.integer("dislikeCount", request.dislikeCount);
    if (request.notes)
        members.text("notes", *request.notes);
    if (request.artworkURL)
        members.text("artworkURL", *request.artworkURL);
    members.close();
}

// A member of the file's own holding a set of ids, sorted.
void appendIds(QByteArray& out, const char* name, const QSet<QString>& idSet) {
    // Sorting gives the same text for the same set, whatever order the set iterates in.
    QStringList ids(idSet.begin(), idSet.end());
    ids.sort();
    // Begins with a comma, so it must follow another member; appendOpening always writes eventId
    // and cachedAt first.
    out.append(",\n    \"");
    out.append(name);
    out.append("\": [");
    for (qsizetype i = 0; i < ids.size(); ++i) {
        out.append(i == 0 ? "\n        " : ",\n        ");
        appendString(out, ids[i]);
    }
    // An empty set is written as [].
    out.append(ids.isEmpty() ? "]" : "\n    ]");
}

} // namespace

void appendOpening(QByteArray& out, const QString& eventId, const QSet<QString>& requestIds,
                   std::optional<bool> cleanOnly, bool libraryChanged, const QSet<QString>& skippedByDJ,
                   const QDateTime& cachedAt) {
    // eventId and cachedAt always come first, then the optional members, then requestIds; the
    // matches array is left open.
    out.append("{\n    \"eventId\": ");
    appendString(out, eventId);
    out.append(",\n    \"cachedAt\": ");
    appendString(out, strictjson::internetDateText(cachedAt));
    if (cleanOnly)
        out.append(*cleanOnly ? ",\n    \"cleanOnly\": true" : ",\n    \"cleanOnly\": false");
    if (libraryChanged)
        out.append(",\n    \"libraryChanged\": true");
    if (!skippedByDJ.isEmpty())
        appendIds(out, "skippedByDJ", skippedByDJ);
    appendIds(out, "requestIds", requestIds);
    out.append(",\n    \"matches\": [");
}

void appendMatch(QByteArray& out, const SongMatch& match, bool first) {
    // Each match sits at level 2 (eight blanks), as an element of the array that appendOpening
    // opened.
    out.append(first ? "\n" : ",\n");
    indent(out, 2);
    Members members(out, 2);
    members.text("id", match.id);
    // Nested objects go one level deeper than the match's members, so the request is at level 3.
    appendRequest(members.key("request"), match.request, members.innerLevel());
    QByteArray& candidates = members.key("potentialMatches");
    candidates.append('[');
    for (qsizetype i = 0; i < match.potentialMatches.size(); ++i) {
        candidates.append(i == 0 ? "\n" : ",\n");
        // Candidates are elements of an array inside the match, so they go at level 4: sixteen
        // blanks.
        indent(candidates, members.innerLevel() + 1);
        appendFile(candidates, match.potentialMatches[i], members.innerLevel() + 1);
    }
    // A non-empty array's closing bracket goes on its own line; an empty one stays [].
    if (!match.potentialMatches.isEmpty()) {
        candidates.append('\n');
        indent(candidates, members.innerLevel());
    }
    candidates.append(']');
    members.boolean("isSkipped", match.isSkipped);
    if (match.selectedFile)
        appendFile(members.key("selectedFile"), *match.selectedFile, members.innerLevel());
    members.close();
}

void appendClosing(QByteArray& out, bool anyMatch) {
    // With no match the array closes as []; otherwise its bracket goes on a new line at level 1.
    out.append(anyMatch ? "\n    ]\n}\n" : "]\n}\n");
}

} // namespace velmor::matchcachetext
