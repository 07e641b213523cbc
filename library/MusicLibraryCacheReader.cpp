#include "library/MusicLibraryCacheReader.h"

#include "platform/async/BackgroundPriority.h"
#include "platform/files/OpenFile.h"
#include "platform/json/StrictJson.h"

#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

// The cache file of a DJ's library runs to gigabytes (artwork is inline), so it is read by a
// streaming parser of exactly its form instead of a document model: one pass, no tree,
// strict JSON, a window of the file at a time. The artwork's Base64 text is not decoded: it
// stays in the file, is checked on several threads at once, and is decoded only when a
// picture is shown.
namespace velmor {

namespace {

// ---- The JSON text ----------------------------------------------------------------------------

// The document's text: in memory whole, or the cache file, read by offset a window at a time.
class Text {
public:
    explicit Text(QByteArrayView memory) : memory_(memory), size_(memory.size()) {}
    Text(const files::OpenFile& file, qint64 windowSize)
        : file_(&file), size_(file.size()), windowSize_(std::max<qint64>(1, windowSize)) {}

    qint64 size() const { return size_; }
    qint64 windowSize() const { return windowSize_; }
    const files::OpenFile* file() const { return file_; }
    const char* memory() const { return memory_.data(); }

    // `length` characters from `offset`: a view into the text in memory, or read into
    // `buffer`. Nothing when the file no longer holds them.
    std::optional<QByteArrayView> part(qint64 offset, qint64 length, QByteArray& buffer) const {
        if (!file_)
            return memory_.sliced(offset, length);
        buffer.resize(0);
        if (file_->appendTo(buffer, offset, length))
            return QByteArrayView(buffer);
        cutShort_ = true;
        return std::nullopt;
    }
    // A read of the file came back short: it was cut short while it was read.
    bool cutShort() const { return cutShort_; }
    void noteCutShort() const { cutShort_ = true; }

private:
    QByteArrayView memory_;
    const files::OpenFile* file_ = nullptr;
    qint64 size_ = 0;
    qint64 windowSize_ = 0;
    mutable std::atomic<bool> cutShort_{false};
};

// No number this program writes runs past a few dozen characters; a longer run is no number
// (it would have to be held whole in the window).
constexpr qint64 longestNumber = 1024;

class Reader {
public:
    explicit Reader(const Text& text) : text_(text), end_(text.size()) {
        if (!text.file()) {
            base_ = p_ = text.memory();
            last_ = base_ + text.size();
        }
    }

    qint64 offset() const { return baseOffset_ + (p_ - base_); }

    void skipSpace() {
        while (true) {
            while (p_ < last_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
                ++p_;
            if (p_ < last_ || !more())
                return;
        }
    }
    bool atEnd() {
        skipSpace();
        return p_ == last_;
    }
    bool consume(char expected) {
        skipSpace();
        if (p_ < last_ && *p_ == expected) {
            ++p_;
            return true;
        }
        return false;
    }
    char peek() {
        skipSpace();
        return p_ < last_ ? *p_ : '\0';
    }
    bool literal(const char* word) {
        const auto length = static_cast<qint64>(std::strlen(word));
        fill(length);
        if (last_ - p_ < length || std::memcmp(p_, word, static_cast<size_t>(length)) != 0)
            return false;
        p_ += length;
        return true;
    }

    // A JSON string's content as UTF-8 bytes.
    bool string(QByteArray& out) {
        out.resize(0); // keeps the capacity for the next string
        if (!consume('"'))
            return false;
        while (true) {
            const char* start = p_;
            while (p_ < last_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20)
                ++p_;
            out.append(start, p_ - start);
            if (p_ == last_) {
                if (!more())
                    return false;
                continue;
            }
            if (static_cast<unsigned char>(*p_) < 0x20)
                return false;
            if (*p_ == '"') {
                ++p_;
                return true;
            }
            ++p_; // backslash
            if (p_ == last_ && !more())
                return false;
            const char escape = *p_++;
            switch (escape) {
            case '"':
            case '\\':
            case '/':
                out.append(escape);
                break;
            case 'b':
                out.append('\b');
                break;
            case 'f':
                out.append('\f');
                break;
            case 'n':
                out.append('\n');
                break;
            case 'r':
                out.append('\r');
                break;
            case 't':
                out.append('\t');
                break;
            case 'u': {
                char32_t code = 0;
                if (!hex4(code))
                    return false;
                if (code >= 0xD800 && code < 0xDC00) {
                    fill(6); // the low half stays in the window: `save` holds
                    if (last_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
                        const char* save = p_;
                        p_ += 2;
                        char32_t low = 0;
                        if (hex4(low) && low >= 0xDC00 && low < 0xE000)
                            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                        else
                            p_ = save;
                    }
                }
                out.append(QString::fromUcs4(&code, 1).toUtf8());
                break;
            }
            default:
                return false;
            }
        }
    }

    // A string whose closing quote is found without looking at its content (artwork: one
    // search through hundreds of kilobytes); false, nothing consumed, for any other value
    // and for a string that holds an escaped quote.
    bool quickString(qint64& offset, qint64& length) {
        skipSpace();
        if (p_ == last_ || *p_ != '"')
            return false;
        const qint64 opening = this->offset();
        ++p_;
        qint64 backslashes = 0; // at the end of what was searched in earlier windows
        while (true) {
            const char* close =
                static_cast<const char*>(std::memchr(p_, '"', static_cast<size_t>(last_ - p_)));
            const char* run = close ? close : last_;
            // An odd number of backslashes before the quote escapes it.
            const char* backslash = run;
            while (backslash > p_ && backslash[-1] == '\\')
                --backslash;
            backslashes = (backslash == p_ ? backslashes : 0) + (run - backslash);
            if (close) {
                if (backslashes % 2 != 0)
                    break;
                offset = opening + 1;
                length = baseOffset_ + (close - base_) - offset;
                p_ = close + 1;
                return true;
            }
            p_ = last_;
            if (!more())
                break;
        }
        moveTo(opening);
        return false;
    }

    bool text(QString& out) {
        if (!string(scratch_))
            return false;
        out = QString::fromUtf8(scratch_);
        return true;
    }

    // A JSON number: `finite` when it fits a double (1e400 does not, and is refused rather
    // than read as some other value), `isInteger` when it has a whole value that fits 64
    // bits. False only when the text is no number at all.
    bool number(double& value, bool& finite, qint64& integer, bool& isInteger) {
        skipSpace();
        // The number's characters whole in the window.
        for (qint64 need = 64;; need *= 2) {
            fill(need);
            const char* q = p_;
            while (q < last_ && q - p_ <= longestNumber && isNumberCharacter(*q))
                ++q;
            if (q - p_ > longestNumber)
                return false;
            if (q < last_ || last_ - p_ < need)
                break;
        }
        const char* start = p_;
        if (p_ < last_ && *p_ == '-')
            ++p_;
        if (p_ == last_ || !isDigit(*p_))
            return false;
        if (*p_ == '0')
            ++p_;
        else
            while (p_ < last_ && isDigit(*p_))
                ++p_;
        bool plain = true;
        if (p_ < last_ && *p_ == '.') {
            plain = false;
            ++p_;
            if (p_ == last_ || !isDigit(*p_))
                return false;
            while (p_ < last_ && isDigit(*p_))
                ++p_;
        }
        if (p_ < last_ && (*p_ == 'e' || *p_ == 'E')) {
            plain = false;
            ++p_;
            if (p_ < last_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (p_ == last_ || !isDigit(*p_))
                return false;
            while (p_ < last_ && isDigit(*p_))
                ++p_;
        }
        value = 0;
        finite = std::from_chars(start, p_, value).ec == std::errc() && std::isfinite(value);
        isInteger = false;
        if (plain) {
            isInteger = std::from_chars(start, p_, integer).ec == std::errc();
        } else if (finite && value == std::trunc(value) && std::fabs(value) < 9.2e18) {
            integer = static_cast<qint64>(value);
            isInteger = true;
        }
        return true;
    }

    bool skipValue(int depth = 0) {
        if (depth > 512)
            return false;
        switch (peek()) {
        case '"':
            return string(scratch_);
        case '{':
            consume('{');
            if (consume('}'))
                return true;
            do {
                if (!string(scratch_) || !consume(':') || !skipValue(depth + 1))
                    return false;
            } while (consume(','));
            return consume('}');
        case '[':
            consume('[');
            if (consume(']'))
                return true;
            do {
                if (!skipValue(depth + 1))
                    return false;
            } while (consume(','));
            return consume(']');
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default: {
            double value;
            bool finite;
            qint64 integer;
            bool isInteger;
            return number(value, finite, integer, isInteger);
        }
        }
    }

    bool isNull() {
        if (peek() == 'n')
            return literal("null");
        return false;
    }

private:
    static bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }
    static bool isNumberCharacter(char ch) {
        return isDigit(ch) || ch == '-' || ch == '+' || ch == '.' || ch == 'e' || ch == 'E';
    }

    // At least `need` characters from the current one on in the window, or all the text has
    // left. The window moves: pointers into it no longer hold.
    void fill(qint64 need) {
        const files::OpenFile* file = text_.file();
        if (!file || last_ - p_ >= need)
            return;
        const qint64 at = offset();
        const qint64 length = std::min(end_ - at, std::max(need, text_.windowSize()));
        if (window_.size() < length)
            window_.resize(length);
        const qint64 got = file->read(at, window_.data(), length);
        base_ = p_ = window_.constData();
        last_ = base_ + got;
        baseOffset_ = at;
        if (got < length) {
            // The file ends sooner than when it was opened: its text ends here.
            end_ = at + got;
            text_.noteCutShort();
        }
    }
    // At the end of the window: the next one; false at the end of the text.
    bool more() {
        fill(1);
        return p_ < last_;
    }
    void moveTo(qint64 offset) {
        if (offset >= baseOffset_ && offset <= baseOffset_ + (last_ - base_)) {
            p_ = base_ + (offset - baseOffset_);
            return;
        }
        base_ = p_ = last_ = window_.constData();
        baseOffset_ = offset;
    }

    bool hex4(char32_t& code) {
        fill(4);
        if (last_ - p_ < 4)
            return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char ch = *p_++;
            code <<= 4;
            if (ch >= '0' && ch <= '9')
                code |= static_cast<char32_t>(ch - '0');
            else if (ch >= 'a' && ch <= 'f')
                code |= static_cast<char32_t>(ch - 'a' + 10);
            else if (ch >= 'A' && ch <= 'F')
                code |= static_cast<char32_t>(ch - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    const Text& text_;
    QByteArray window_;
    qint64 baseOffset_ = 0;      // of the window's first character in the text
    const char* base_ = nullptr; // the window
    const char* p_ = nullptr;
    const char* last_ = nullptr; // past the window's last character
    qint64 end_;                 // of the text
    QByteArray scratch_;
};

// ---- Values -----------------------------------------------------------------------------------

// How reading one member's value went: its value, a value of another kind or out of range
// (skipped; the text goes on), or text that is no JSON (reading stops).
enum class Outcome { read, refused, broken };

Outcome refuse(Reader& reader) {
    return reader.skipValue() ? Outcome::refused : Outcome::broken;
}

Outcome readText(Reader& reader, QString& out) {
    if (reader.peek() != '"')
        return refuse(reader);
    return reader.text(out) ? Outcome::read : Outcome::broken;
}

Outcome readNumber(Reader& reader, double& out) {
    const char next = reader.peek();
    if (next != '-' && (next < '0' || next > '9'))
        return refuse(reader);
    bool finite;
    qint64 integer;
    bool isInteger;
    if (!reader.number(out, finite, integer, isInteger))
        return Outcome::broken;
    return finite ? Outcome::read : Outcome::refused;
}

Outcome readInteger(Reader& reader, qint64& out) {
    const char next = reader.peek();
    if (next != '-' && (next < '0' || next > '9'))
        return refuse(reader);
    double value;
    bool finite;
    qint64 integer = 0;
    bool isInteger;
    if (!reader.number(value, finite, integer, isInteger))
        return Outcome::broken;
    if (!isInteger)
        return Outcome::refused;
    out = integer;
    return Outcome::read;
}

// Seconds since 2001 that a date holds to the millisecond; beyond that the number is no
// time this program wrote (and its milliseconds would overflow).
constexpr double maxReferenceSeconds = 9.0e12;

Outcome readDate(Reader& reader, QDateTime& out) {
    double seconds = 0;
    const Outcome outcome = readNumber(reader, seconds);
    if (outcome != Outcome::read)
        return outcome;
    if (!std::isfinite(seconds) || std::fabs(seconds) > maxReferenceSeconds)
        return Outcome::refused;
    // Past the dates a file's time can be (years 1 to 9999) it is no time this program wrote;
    // a refused value leaves what an earlier one of the same key gave.
    const QDateTime date = strictjson::fromReferenceSeconds(seconds);
    if (!date.isValid())
        return Outcome::refused;
    out = date;
    return Outcome::read;
}

// An optional member: null or a value of its kind; a refused value leaves it absent.
template <typename T>
Outcome readOptional(Reader& reader, std::optional<T>& out, Outcome (*read)(Reader&, T&)) {
    out.reset();
    if (reader.isNull())
        return Outcome::read;
    T value{};
    const Outcome outcome = read(reader, value);
    if (outcome == Outcome::read)
        out = std::move(value);
    return outcome;
}

// ---- Records ----------------------------------------------------------------------------------

// Artwork whose Base64 text is checked after the structure was read: the images are nearly
// all of a large cache file, and checking them on several threads at once is what keeps
// reading the file short.
struct PendingArtwork {
    qsizetype fileIndex;
    qint64 offset; // of the text in the document
    qint64 length;
};

struct Faults {
    QString first;
    void note(const QString& fault) {
        if (first.isEmpty())
            first = fault;
    }
    bool any() const { return !first.isEmpty(); }
};

// One JSON object: each key is handed to `member`, which reads its value. False when the
// text is broken; refusals are the member's business.
template <typename Member> bool readObject(Reader& reader, Member&& member) {
    if (!reader.consume('{'))
        return false;
    if (reader.consume('}'))
        return true;
    QByteArray key;
    do {
        if (!reader.string(key) || !reader.consume(':'))
            return false;
        if (member(key) == Outcome::broken)
            return false;
    } while (reader.consume(','));
    return reader.consume('}');
}

// Reads one file object. `usable` is false when a required field is missing or refused
// (the file is then left out); false is returned only for broken text.
bool readFile(Reader& reader, MusicLibraryFile& file, bool& usable, qsizetype fileIndex,
              std::vector<PendingArtwork>& pending, Faults& faults) {
    enum : unsigned { id = 1, path = 2, name = 4, title = 8, artist = 16, size = 32, modified = 64 };
    unsigned seen = 0;
    bool refusedRequired = false;
    const auto required = [&](unsigned member, Outcome outcome) {
        seen |= member;
        if (outcome == Outcome::refused)
            refusedRequired = true;
        return outcome;
    };
    const auto optional = [&](const char* key, Outcome outcome) {
        if (outcome == Outcome::refused)
            faults.note(u"a file's \""_s + QString::fromLatin1(key) + u"\" is unreadable"_s);
        return outcome;
    };
    const bool read = readObject(reader, [&](const QByteArray& key) {
        if (key == "id")
            return required(id, readText(reader, file.id));
        if (key == "filePath")
            return required(path, readText(reader, file.filePath));
        if (key == "fileName")
            return required(name, readText(reader, file.fileName));
        if (key == "title")
            return required(title, readText(reader, file.title));
        if (key == "artist")
            return required(artist, readText(reader, file.artist));
        if (key == "fileSize")
            return required(size, readInteger(reader, file.fileSize));
        if (key == "lastModified")
            return required(modified, readDate(reader, file.lastModified));
        if (key == "album")
            return optional("album", readOptional(reader, file.album, readText));
        if (key == "duration")
            return optional("duration", readOptional(reader, file.duration, readNumber));
        if (key == "bpm")
            return optional("bpm", readOptional(reader, file.bpm, readInteger));
        if (key == "artworkData") {
            file.artworkData.reset();
            // A repeated key replaces what the earlier one gave (still pending, if at all).
            if (!pending.empty() && pending.back().fileIndex == fileIndex)
                pending.pop_back();
            if (reader.isNull())
                return Outcome::read;
            qint64 offset = 0;
            qint64 length = 0;
            if (reader.quickString(offset, length)) {
                pending.push_back({fileIndex, offset, length});
                return Outcome::read;
            }
            // Escaped text, as other JSON writers produce it ("\/"), or no string at all.
            QString text;
            const Outcome outcome = readText(reader, text);
            if (outcome == Outcome::read) {
                if (std::optional<QByteArray> bytes = strictjson::strictBase64(text.toLatin1()))
                    file.artworkData = std::move(*bytes);
                else
                    faults.note(u"a file's artwork is no Base64"_s);
                return Outcome::read;
            }
            return optional("artworkData", outcome);
        }
        return reader.skipValue() ? Outcome::read : Outcome::broken;
    });
    usable = !refusedRequired && seen == (id | path | name | title | artist | size | modified);
    if (read && !usable)
        faults.note(u"a file's record is incomplete or out of range"_s);
    return read;
}

// Checks the artwork texts the parser has found on the pool while the parser goes on, a few
// dozen megabytes at a time, each check reading its texts again (from the system's cache of
// the disk by then), so reading a file of gigabytes never holds more than a little of it in
// memory.
class ArtworkChecker {
public:
    ArtworkChecker(const Text& text, QThreadPool* pool) : text_(text), pool_(pool) {}
    ~ArtworkChecker() { clear(); }
    ArtworkChecker(const ArtworkChecker&) = delete;
    ArtworkChecker& operator=(const ArtworkChecker&) = delete;

    // The items of the record being read, which may still be dropped with it.
    std::vector<PendingArtwork>& current() { return current_; }

    // A record has been read completely; the parser is at `offset`.
    void recordDone(qint64 offset) {
        qint64 bytes = 0;
        for (const PendingArtwork& item : current_)
            bytes += item.length;
        if (bytes < batchBytes && offset - lastSubmit_ < batchBytes)
            return;
        submit();
        lastSubmit_ = offset;
    }

    // Forgets everything found so far (a second "files" list replaces the first).
    void clear() {
        for (const auto& batch : batches_)
            batch->done.waitForFinished();
        batches_.clear();
        finished_.clear();
        current_.clear();
    }

    // Every item with its check, in the order they were found.
    template <typename Visit> void finish(Visit&& visit) {
        submit();
        for (auto& batch : batches_) {
            batch->done.waitForFinished();
            finished_.push_back(std::move(batch));
        }
        batches_.clear();
        for (const auto& batch : finished_) {
            for (std::size_t i = 0; i < batch->items.size(); ++i)
                visit(batch->items[i], batch->checks[i]);
        }
    }

private:
    static constexpr qint64 batchBytes = 32 << 20;

    struct Batch {
        std::vector<PendingArtwork> items;
        std::vector<Base64Check> checks;
        QFuture<void> done;
    };

    void submit() {
        if (current_.empty())
            return;
        auto batch = std::make_unique<Batch>();
        batch->items = std::exchange(current_, {});
        batch->checks.resize(batch->items.size());
        Batch* work = batch.get();
        const auto check = [work, &text = text_] {
            lowerThreadPriority();
            QByteArray buffer;
            for (std::size_t i = 0; i < work->items.size(); ++i) {
                // A text the file no longer holds stays unchecked: no Base64.
                if (const std::optional<QByteArrayView> artwork =
                        text.part(work->items[i].offset, work->items[i].length, buffer))
                    work->checks[i] = checkBase64(*artwork);
            }
        };
        if (pool_) {
            batch->done = QtConcurrent::run(pool_, check);
        } else {
            check();
            batch->done = QtFuture::makeReadyFuture();
        }
        batches_.push_back(std::move(batch));
    }

    const Text& text_;
    QThreadPool* pool_;
    std::vector<PendingArtwork> current_;
    std::deque<std::unique_ptr<Batch>> batches_;
    std::vector<std::unique_ptr<Batch>> finished_;
    qint64 lastSubmit_ = 0;
};

struct Document {
    explicit Document(ArtworkChecker& checker) : artwork(checker) {}
    MusicLibraryCache cache;
    ArtworkChecker& artwork;
    Faults faults;
    bool readable = false; // it is a JSON object, at least in its beginning
};

// The files array; false when the text breaks inside it.
bool readFiles(Reader& reader, Document& document) {
    document.cache.files.clear();
    document.artwork.clear();
    if (reader.peek() != '[') {
        document.faults.note(u"\"files\" is no list"_s);
        return reader.skipValue();
    }
    reader.consume('[');
    if (reader.consume(']'))
        return true;
    do {
        if (reader.peek() != '{') {
            document.faults.note(u"a file is no object"_s);
            if (!reader.skipValue())
                return false;
            continue;
        }
        MusicLibraryFile file;
        bool usable = false;
        const qsizetype index = document.cache.files.size();
        std::vector<PendingArtwork>& pending = document.artwork.current();
        const bool read = readFile(reader, file, usable, index, pending, document.faults);
        if (!read || !usable) {
            // Its artwork, if any was found, goes with it.
            while (!pending.empty() && pending.back().fileIndex == index)
                pending.pop_back();
            if (!read)
                return false;
            continue;
        }
        document.cache.files.append(std::move(file));
        document.artwork.recordDone(reader.offset());
    } while (reader.consume(','));
    return reader.consume(']');
}

void readDocument(Reader& reader, Document& document) {
    enum : unsigned { path = 1, scanned = 2, total = 4, files = 8 };
    unsigned seen = 0;
    if (reader.peek() != '{') {
        document.faults.note(u"no JSON object"_s);
        return;
    }
    document.readable = true;
    const auto member = [&](unsigned which, Outcome outcome) {
        if (outcome != Outcome::refused)
            seen |= which;
        return outcome;
    };
    const bool read = readObject(reader, [&](const QByteArray& key) {
        if (key == "libraryPath")
            return member(path, readText(reader, document.cache.libraryPath));
        if (key == "lastScanned")
            return member(scanned, readDate(reader, document.cache.lastScanned));
        if (key == "totalFiles")
            return member(total, readInteger(reader, document.cache.totalFiles));
        if (key == "files") {
            seen |= files;
            return readFiles(reader, document) ? Outcome::read : Outcome::broken;
        }
        return reader.skipValue() ? Outcome::read : Outcome::broken;
    });
    if (!read) {
        document.faults.note(u"the text breaks off or is no JSON at "_s + QString::number(reader.offset()));
    } else if (!reader.atEnd()) {
        document.faults.note(u"text follows the document"_s);
    }
    if (seen != (path | scanned | total | files)) {
        document.faults.note(u"the library's own fields are missing or unreadable"_s);
        if (!(seen & path))
            document.cache.libraryPath.clear();
        if (!(seen & scanned))
            document.cache.lastScanned = QDateTime();
        if (!(seen & total))
            document.cache.totalFiles = document.cache.files.size();
    }
}

// ---- Artwork ----------------------------------------------------------------------------------

MusicLibraryCacheReading finish(Document& document, const Text& text) {
    // A file cut short by another program while it was read (a backup restored over it) is
    // damaged like one cut short before: what was read of it is kept.
    if (text.cutShort())
        document.faults.first =
            u"the file could be read only in part: cut short while it was read, or unreadable"_s;
    MusicLibraryCacheReading reading;
    reading.damaged = document.faults.any();
    reading.fault = document.faults.first;
    // A damaged file of which no record could be read leaves no library (so a first run's
    // setup can still be offered).
    if (document.readable && !(reading.damaged && document.cache.files.isEmpty()))
        reading.cache = std::move(document.cache);
    return reading;
}

// The image of artwork text that holds escapes; nothing when it is no Base64 even then.
std::optional<QByteArray> unescapedBase64(const Text& text, const PendingArtwork& artwork) {
    // From its opening quote to its closing one.
    QByteArray buffer;
    const std::optional<QByteArrayView> quoted = text.part(artwork.offset - 1, artwork.length + 2, buffer);
    if (!quoted || !quoted->contains('\\'))
        return std::nullopt;
    const Text string(*quoted);
    Reader reader(string);
    QByteArray unescaped;
    if (!reader.string(unescaped))
        return std::nullopt;
    return strictjson::strictBase64(unescaped);
}

// Sets the artwork found: left in `file` when it is checked valid there, else decoded (escaped
// or unusual text), else absent.
void settleArtwork(Document& document, const Text& text, const std::shared_ptr<const files::OpenFile>& file) {
    MusicLibraryFile* files = document.cache.files.data();
    QByteArray buffer;
    document.artwork.finish([&](const PendingArtwork& artwork, const Base64Check& check) {
        MusicLibraryFile& target = files[artwork.fileIndex];
        std::optional<QByteArrayView> valid;
        if (check.valid && check.canonical && file) {
            target.artworkData = ArtworkData::inCacheText(file, artwork.offset, artwork.length, check.size);
        } else if (check.valid && (valid = text.part(artwork.offset, artwork.length, buffer))) {
            // Kept as its bytes, so that it is written back as a standard encoder writes it.
            target.artworkData = *strictjson::strictBase64(*valid);
        } else if (std::optional<QByteArray> bytes = unescapedBase64(text, artwork)) {
            // Text with escapes, as other JSON writers produce them ("\/").
            target.artworkData = std::move(*bytes);
        } else {
            document.faults.note(u"a file's artwork is no Base64"_s);
        }
    });
}

MusicLibraryCacheReading readCacheText(const Text& text, const std::shared_ptr<const files::OpenFile>& file,
                                       QThreadPool* pool) {
    Reader reader(text);
    ArtworkChecker checker(text, pool);
    Document document(checker);
    readDocument(reader, document);
    settleArtwork(document, text, file);
    return finish(document, text);
}

} // namespace

MusicLibraryCacheReading decodeMusicLibraryCache(QByteArrayView json) {
    return readCacheText(Text(json), nullptr, nullptr);
}

MusicLibraryCacheReading readMusicLibraryCacheFile(const QString& path, QThreadPool* pool,
                                                   qint64 windowSize) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    const files::OpenedFile opened = files::openToRead(path, musicLibraryCacheFileLimit);
    if (!opened.file)
        return {std::nullopt, true, opened.fault};
    // One pass from the beginning to the end.
    opened.file->adviseSequential();
    MusicLibraryCacheReading reading = readCacheText(Text(*opened.file, windowSize), opened.file, pool);
    reading.file = opened.file;
    return reading;
}

} // namespace velmor
