/*
 * Reads a match-cache file's JSON text in one forward pass straight into a MatchCacheActor::Entry,
 * and accepts only the exact form this program writes. TextReader walks the bytes with a single
 * pointer; each of its readers takes one value and returns false as soon as the text leaves that
 * form. readObject and readArray drive it over members and elements, and Keys lets an object
 * accept each known key at most once. readWritten nests readMatch, readRequest and readLibraryFile
 * in that order. A false anywhere unwinds to an empty result, which leaves the file to the
 * document road.
 */
#include "workspace/MatchCacheFileDecoder.h"

#include "platform/json/StrictJson.h"
#include "workspace/LiftedArtwork.h"

#include <array>
#include <charconv>
#include <cmath>

namespace velmor::matchcachedecoder {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Characters the document road may take otherwise than as they stand; left to it.
bool isNonCharacter(char32_t code) {
    // U+FDD0 through U+FDEF, plus the last two code points of every plane: masking off the lowest
    // bit sends both 0x1FFFE and 0x1FFFF to 0xFFFE.
    return (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE;
}

// The text's values one after another. Every reading gives false where the text leaves the
// form this reader takes; the whole reading is then given up.
class TextReader {
public:
    // Holds only pointers into the given bytes, which must outlive the reader; p_ only moves
    // forward and is checked against end_ before every read.
    explicit TextReader(QByteArrayView text) : p_(text.data()), end_(text.data() + text.size()) {}

    // Blanks after the last value are allowed; anything else left over means the text did not end
    // where the outer object did.
    bool atEnd() {
        skipBlank();
        return p_ == end_;
    }

    // Skips blanks first, so callers never skip them themselves; on a mismatch nothing but blanks
    // is consumed.
    bool take(char c) {
        skipBlank();
        if (p_ == end_ || *p_ != c)
            return false;
        ++p_;
        return true;
    }

    // A member's key and its colon; a key of plain ASCII only.
    bool key(QByteArrayView& name) {
        if (!take('"'))
            return false;
        const char* const start = p_;
        // A control byte, a non-ASCII byte or a backslash gives up, so the key can be compared
        // byte for byte against the names in Keys without any decoding.
        while (p_ < end_ && *p_ != '"') {
            const auto c = static_cast<unsigned char>(*p_);
            if (c < 0x20 || c >= 0x80 || c == '\\')
                return false;
            ++p_;
        }
        // The text ran out before the closing quote.
        if (p_ == end_)
            return false;
        // The name points into the text itself; nothing is copied.
        name = QByteArrayView(start, p_ - start);
        ++p_;
        return take(':');
    }

    // A string with no backslash is converted in one call: as Latin-1 when every byte is below
    // 0x80, where that gives the same characters as UTF-8. plainRun has already checked every
    // multibyte sequence, so fromUtf8 never meets malformed bytes.
    bool text(QString& out) {
        if (!take('"'))
            return false;
        const char* const start = p_;
        bool ascii = true;
        if (!plainRun(ascii))
            return false;
        // plainRun returned true, so p_ is on a quote or a backslash and can be dereferenced.
        if (*p_ == '"') {
            const QByteArrayView plain(start, p_ - start);
            out = ascii ? QString::fromLatin1(plain) : QString::fromUtf8(plain);
            ++p_;
            return true;
        }
        // Escaped characters: built piece by piece.
        QString built = QString::fromUtf8(start, p_ - start);
        // Each turn takes one escape and the plain run after it; the loop ends on the closing
        // quote, because plainRun stops only on a quote or a backslash.
        while (*p_ == '\\') {
            if (!escape(built))
                return false;
            const char* const run = p_;
            if (!plainRun(ascii))
                return false;
            built.append(QString::fromUtf8(run, p_ - run));
        }
        ++p_; // the closing quote
        out = std::move(built);
        return true;
    }

    // A whole number written without a fraction or an exponent, within 18 digits.
    bool integer(qint64& out) {
        skipBlank();
        // A leading minus is allowed; a plus sign is not.
        const bool negative = p_ < end_ && *p_ == '-';
        if (negative)
            ++p_;
        const char* const digits = p_;
        constexpr qsizetype mostDigits = 18; // always within 64 bits
        qint64 value = 0;
        while (p_ < end_ && isDigit(*p_)) {
            // The check comes before a 19th digit is added: eighteen nines is below 2^63 − 1, so
            // value never overflows.
            if (p_ - digits == mostDigits)
                return false;
            value = value * 10 + (*p_ - '0');
            ++p_;
        }
        const qsizetype count = p_ - digits;
        // No digits (a bare minus, or nothing) or a leading zero such as 007 gives up; a lone 0 or
        // -0 passes.
        if (count == 0 || (count > 1 && *digits == '0'))
            return false;
        // A fraction or an exponent gives up, so 3.0 or 1e2 is never read as 3 or 100.
        if (p_ < end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E'))
            return false;
        out = negative ? -value : value;
        return true;
    }

    // A finite number that is not negative (a negative zero is left to the document road).
    bool number(double& out) {
        skipBlank();
        const char* const start = p_;
        // Consumes a run of digits and returns how many there were.
        const auto digits = [this] {
            const char* const from = p_;
            while (p_ < end_ && isDigit(*p_))
                ++p_;
            return p_ - from;
        };
        const qsizetype whole = digits();
        // A digit is required at the very start, which rules out a minus sign, so any negative
        // value gives up; 0.5 passes but 00.5 fails.
        if (whole == 0 || (whole > 1 && *start == '0'))
            return false;
        // A dot must be followed by a digit: 1. fails.
        if (p_ < end_ && *p_ == '.') {
            ++p_;
            if (digits() == 0)
                return false;
        }
        // The exponent's sign is optional but its digits are not: 2e fails, while 2e-3 passes.
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (digits() == 0)
                return false;
        }
        // from_chars parses exactly the span just checked; a value too large for a double, such as
        // 1e400, reports an error and fails.
        const std::from_chars_result read = std::from_chars(start, p_, out);
        return read.ec == std::errc() && read.ptr == p_ && std::isfinite(out);
    }

    bool boolean(bool& out) {
        // Only the letters are matched, so truex passes here and then fails at the caller's next
        // take.
        if (word("true", 4)) {
            out = true;
            return true;
        }
        if (word("false", 5)) {
            out = false;
            return true;
        }
        return false;
    }

    // Takes a null when one is next.
    bool null() { return word("null", 4); }

private:
    // Only the four JSON blank characters count as blanks.
    void skipBlank() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    bool word(const char* letters, qsizetype length) {
        skipBlank();
        // Compares the exact letters and does not look at the byte after them; the caller's next
        // take does that.
        if (end_ - p_ < length || QByteArrayView(p_, length) != QByteArrayView(letters, length))
            return false;
        p_ += length;
        return true;
    }

    // Over a string's characters up to its closing quote or a backslash, which are not taken.
    bool plainRun(bool& ascii) {
        while (p_ < end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"' || c == '\\')
                return true;
            // JSON allows no unescaped control character inside a string.
            if (c < 0x20)
                return false;
            if (c < 0x80) {
                ++p_;
                continue;
            }
            // Once cleared, ascii is never set back, so it is true only if every byte so far was
            // below 0x80.
            ascii = false;
            if (!utf8Character())
                return false;
        }
        return false; // no closing quote
    }

    // One character of two to four bytes, in its shortest form, neither a surrogate nor a
    // non-character.
    bool utf8Character() {
        const auto lead = static_cast<unsigned char>(*p_);
        qsizetype length = 0;
        char32_t code = 0;
        char32_t least = 0;
        // Lead bytes C0 and C1 could only start overlong two-byte forms, and F5 and above only
        // values past 0x10FFFF, so they fail in the else.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        // Enough bytes must remain for the whole sequence.
        if (end_ - p_ < length)
            return false;
        for (qsizetype i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(p_[i]);
            // Each following byte must have the form 10xxxxxx.
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // least catches overlong forms: E0 80 80 decodes to 0, below 0x800, and fails; F4 90 80 80
        // decodes to 0x110000 and fails on the upper bound.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || isNonCharacter(code))
            return false;
        p_ += length;
        return true;
    }

    bool hexUnit(char16_t& unit) {
        if (end_ - p_ < 4)
            return false;
        unit = 0;
        for (int i = 0; i < 4; ++i, ++p_) {
            const char c = *p_;
            const int digit = isDigit(c)               ? c - '0'
                              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                       : -1;
            if (digit < 0)
                return false;
            unit = static_cast<char16_t>(unit * 16 + digit);
        }
        return true;
    }

    // One escape, from its backslash. A lone surrogate, a NUL or a non-character is left to
    // the document road.
    bool escape(QString& built) {
        // p_ starts on the backslash and ends past the whole escape.
        ++p_;
        if (p_ == end_)
            return false;
        const char kind = *p_++;
        switch (kind) {
        case '"':
        case '\\':
        case '/':
            built.append(QLatin1Char(kind));
            return true;
        case 'b':
            built.append(u'\b');
            return true;
        case 'f':
            built.append(u'\f');
            return true;
        case 'n':
            built.append(u'\n');
            return true;
        case 'r':
            built.append(u'\r');
            return true;
        case 't':
            built.append(u'\t');
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        char16_t unit = 0;
        if (!hexUnit(unit) || unit == 0 || QChar::isLowSurrogate(unit))
            return false;
        if (!QChar::isHighSurrogate(unit)) {
            if (isNonCharacter(unit))
                return false;
            built.append(QChar(unit));
            return true;
        }
        char16_t low = 0;
        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
            return false;
        p_ += 2;
        if (!hexUnit(low) || !QChar::isLowSurrogate(low) || isNonCharacter(QChar::surrogateToUcs4(unit, low)))
            return false;
        // The two units, in this order, form one character in the UTF-16 QString.
        built.append(QChar(unit));
        built.append(QChar(low));
        return true;
    }

    const char* p_;
    const char* end_;
};

// The members of an object, each read by `member` from its key on.
template <typename Member> bool readObject(TextReader& in, Member member) {
    if (!in.take('{'))
        return false;
    // An empty object {} ends here without calling member.
    if (in.take('}'))
        return true;
    // After a comma, key demands a quote, so a trailing comma before } gives up.
    do {
        QByteArrayView name;
        if (!in.key(name) || !member(name))
            return false;
    } while (in.take(','));
    return in.take('}');
}

// Has the same shape as readObject: [] is accepted, each element is read by element from the
// current position, and a trailing comma fails inside the element reader.
template <typename Element> bool readArray(TextReader& in, Element element) {
    if (!in.take('['))
        return false;
    if (in.take(']'))
        return true;
    do {
        if (!element())
            return false;
    } while (in.take(','));
    return in.take(']');
}

// Which of an object's keys `name` is, each taken once; -1 for one it does not know or has
// seen already.
template <std::size_t count> class Keys {
public:
    explicit constexpr Keys(const std::array<QByteArrayView, count>& names) : names_(names) {}

    // A linear search; seen_ holds one bit per name, so count must stay below 32. A repeated key
    // finds its bit already set and returns -1, which sends the caller's switch to its default and
    // gives up.
    int take(QByteArrayView name) {
        for (std::size_t i = 0; i < count; ++i) {
            if (names_[i] == name) {
                const quint32 bit = 1u << i;
                if (seen_ & bit)
                    return -1;
                seen_ |= bit;
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // Every one of the first `required` keys was seen.
    bool hasFirst(std::size_t required) const {
        // With required 6 the mask is 0b111111, so each of the first six names must have been
        // taken; the names after them are optional, which is why required keys are listed first.
        return (seen_ & ((1u << required) - 1)) == (1u << required) - 1;
    }

private:
    std::array<QByteArrayView, count> names_;
    quint32 seen_ = 0;
};

// A null leaves out as it was.
bool optionalText(TextReader& in, std::optional<QString>& out) {
    if (in.null())
        return true;
    QString text;
    if (!in.text(text))
        return false;
    out = std::move(text);
    return true;
}

// Only a string that strictjson::internetDateFromText accepts is taken; any other text gives up.
bool date(TextReader& in, QDateTime& out) {
    QString text;
    if (!in.text(text))
        return false;
    std::optional<QDateTime> date = strictjson::internetDateFromText(text);
    if (!date)
        return false;
    out = std::move(*date);
    return true;
}

// A null leaves no artwork. A string is first offered to the lifted file, and only when it gives
// no artwork is the string decoded as strict Base64.
bool artwork(TextReader& in, const LiftedArtwork& file, std::optional<ArtworkData>& out) {
    if (in.null())
        return true;
    QString text;
    if (!in.text(text))
        return false;
    if (std::optional<ArtworkData> lifted = file.artworkOf(text)) {
        out = std::move(*lifted);
        return true;
    }
    std::optional<QByteArray> bytes = strictjson::strictBase64(text.toLatin1());
    if (!bytes)
        return false;
    out = ArtworkData(std::move(*bytes));
    return true;
}

std::optional<MusicLibraryFile> readLibraryFile(TextReader& in, const LiftedArtwork& file) {
    // The enumerators are the positions of the names below and must stay in the same order;
    // filePath through lastModified are the required ones.
    enum { filePath, fileName, title, artist, fileSize, lastModified, id, album, duration, bpm, artworkData };
    Keys<11> keys({"filePath", "fileName", "title", "artist", "fileSize", "lastModified", "id", "album",
                   "duration", "bpm", "artworkData"});
    MusicLibraryFile read;
    QString storedId; // the id follows from the path, whatever the file says
    const bool whole = readObject(in, [&](QByteArrayView name) {
        switch (keys.take(name)) {
        case filePath:
            return in.text(read.filePath);
        case fileName:
            return in.text(read.fileName);
        case title:
            return in.text(read.title);
        case artist:
            return in.text(read.artist);
        case fileSize:
            // A negative size gives up.
            return in.integer(read.fileSize) && read.fileSize >= 0;
        case lastModified:
            return date(in, read.lastModified);
        case id:
            return in.text(storedId);
        case album:
            return optionalText(in, read.album);
        // A null or missing duration leaves it empty; a negative one gives up in number.
        case duration: {
            double seconds = 0;
            if (in.null())
                return true;
            if (!in.number(seconds))
                return false;
            read.duration = seconds;
            return true;
        }
        // A bpm must be written as an integer; 120.0 gives up.
        case bpm: {
            qint64 beats = 0;
            if (in.null())
                return true;
            if (!in.integer(beats))
                return false;
            read.bpm = beats;
            return true;
        }
        case artworkData:
            return artwork(in, file, read.artworkData);
        default:
            return false;
        }
    });
    // id, album, duration, bpm and artworkData may be missing.
    if (!whole || !keys.hasFirst(lastModified + 1))
        return std::nullopt;
    // Built after the whole object is read, so it sees filePath whatever order the members came
    // in.
    read.id = MusicLibraryFile::makeId(read.filePath);
    return read;
}

std::optional<RequestItem> readRequest(TextReader& in) {
    // id through dislikeCount are required; notes and artworkURL may be missing or null.
    enum { id, eventId, title, artist, createdAt, score, likeCount, dislikeCount, notes, artworkURL };
    Keys<10> keys({"id", "eventId", "title", "artist", "createdAt", "score", "likeCount", "dislikeCount",
                   "notes", "artworkURL"});
    RequestItem read;
    const bool whole = readObject(in, [&](QByteArrayView name) {
        switch (keys.take(name)) {
        case id:
            return in.text(read.id);
        case eventId:
            return in.text(read.eventId);
        case title:
            return in.text(read.title);
        case artist:
            return in.text(read.artist);
        case createdAt:
            return date(in, read.createdAt);
        case score:
            return in.integer(read.score);
        case likeCount:
            return in.integer(read.likeCount);
        case dislikeCount:
            return in.integer(read.dislikeCount);
        case notes:
            return optionalText(in, read.notes);
        case artworkURL:
            return optionalText(in, read.artworkURL);
        default:
            return false;
        }
    });
    if (!whole || !keys.hasFirst(dislikeCount + 1))
        return std::nullopt;
    return read;
}

std::optional<SongMatch> readMatch(TextReader& in, const LiftedArtwork& file) {
    enum { id, request, potentialMatches, isSkipped, selectedFile };
    Keys<5> keys({"id", "request", "potentialMatches", "isSkipped", "selectedFile"});
    // Values are gathered in locals because the SongMatch is built only once every member is
    // known.
    QString matchId;
    std::optional<RequestItem> matched;
    QList<MusicLibraryFile> candidates;
    std::optional<MusicLibraryFile> selected;
    bool skipped = false;
    const bool whole = readObject(in, [&](QByteArrayView name) {
        switch (keys.take(name)) {
        case id:
            return in.text(matchId);
        case request:
            matched = readRequest(in);
            // A request that fails to read gives up the whole match.
            return matched.has_value();
        case potentialMatches:
            return readArray(in, [&] {
                std::optional<MusicLibraryFile> candidate = readLibraryFile(in, file);
                if (!candidate)
                    return false;
                candidates.append(std::move(*candidate));
                return true;
            });
        case isSkipped:
            return in.boolean(skipped);
        case selectedFile:
            selected = readLibraryFile(in, file);
            return selected.has_value();
        default:
            return false;
        }
    });
    // id, request, potentialMatches and isSkipped are required, so matched is sure to hold a value
    // below; selectedFile may be missing.
    if (!whole || !keys.hasFirst(isSkipped + 1))
        return std::nullopt;
    return SongMatch(std::move(matchId), std::move(*matched), std::move(candidates), std::move(selected),
                     skipped);
}

} // namespace

// Only requestIds and matches are required; eventId and cachedAt must still be strings.
std::optional<MatchCacheActor::Entry> readWritten(const LiftedArtwork& file) {
    enum { requestIds, matches, eventId, cachedAt, cleanOnly, libraryChanged, skippedByDJ };
    Keys<7> keys(
        {"requestIds", "matches", "eventId", "cachedAt", "cleanOnly", "libraryChanged", "skippedByDJ"});
    TextReader in(file.text());
    MatchCacheActor::Entry entry;
    QString ignored; // the event's id and the time of writing are not part of the entry
    // Reads an array of strings into a set; a repeated id collapses to one.
    const auto readIds = [&in](QSet<QString>& ids) {
        return readArray(in, [&] {
            QString id;
            if (!in.text(id))
                return false;
            ids.insert(std::move(id));
            return true;
        });
    };
    const bool whole = readObject(in, [&](QByteArrayView name) {
        switch (keys.take(name)) {
        case requestIds:
            return readIds(entry.requestIds);
        case matches:
            return readArray(in, [&] {
                std::optional<SongMatch> match = readMatch(in, file);
                if (!match)
                    return false;
                entry.matches.append(std::move(*match));
                return true;
            });
        case eventId:
        case cachedAt:
            return in.text(ignored);
        case cleanOnly: {
            // Read into a plain bool, then assigned, so the field is set only when the file has
            // the member and it reads whole.
            bool value = false;
            if (!in.boolean(value))
                return false;
            entry.cleanOnly = value;
            return true;
        }
        case libraryChanged:
            return in.boolean(entry.libraryChanged);
        case skippedByDJ:
            return readIds(entry.skippedByDJ);
        default:
            return false;
        }
    });
    // Only blanks may follow the outer object; a second value after it gives up.
    if (!whole || !keys.hasFirst(matches + 1) || !in.atEnd())
        return std::nullopt;
    return entry;
}

} // namespace velmor::matchcachedecoder
