#include "library/MusicLibraryCache.h"

#include "library/MusicLibraryCacheText.h"
#include "library/MusicLibraryCacheWriter.h"
#include "platform/json/StrictJson.h"

#include <QFile>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

// The cache file of a DJ's library runs to a gigabyte and more (artwork is inline), so it is
// written and read by a streaming coder of exactly this form instead of a document model:
// one pass, no intermediate tree, strict JSON.
namespace velmor {

namespace {

// ---- Reading ----------------------------------------------------------------------------------

class Reader {
public:
    Reader(const char* begin, const char* end) : p_(begin), end_(end) {}

    bool ok() const { return ok_; }
    void fail() { ok_ = false; }

    void skipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }
    bool atEnd() {
        skipSpace();
        return p_ == end_;
    }
    bool consume(char expected) {
        skipSpace();
        if (p_ < end_ && *p_ == expected) {
            ++p_;
            return true;
        }
        return false;
    }
    char peek() {
        skipSpace();
        return p_ < end_ ? *p_ : '\0';
    }
    bool literal(const char* word) {
        const std::size_t length = std::strlen(word);
        if (static_cast<std::size_t>(end_ - p_) < length || std::memcmp(p_, word, length) != 0)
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
            while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20)
                ++p_;
            out.append(start, p_ - start);
            if (p_ == end_ || static_cast<unsigned char>(*p_) < 0x20)
                return false;
            if (*p_ == '"') {
                ++p_;
                return true;
            }
            ++p_; // backslash
            if (p_ == end_)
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
                if (code >= 0xD800 && code < 0xDC00 && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
                    const char* save = p_;
                    p_ += 2;
                    char32_t low = 0;
                    if (hex4(low) && low >= 0xDC00 && low < 0xE000)
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    else
                        p_ = save;
                }
                out.append(QString::fromUcs4(&code, 1).toUtf8());
                break;
            }
            default:
                return false;
            }
        }
    }
    // A string holding standard Base64, decoded; read in place when it has no escapes.
    std::optional<QByteArray> base64String() {
        QByteArrayView plain;
        if (plainString(plain))
            return strictjson::strictBase64(plain);
        if (!string(scratch_))
            return std::nullopt;
        return strictjson::strictBase64(scratch_);
    }
    // A string without escapes, as a view of the document; false (nothing consumed) for
    // any other value.
    bool plainString(QByteArrayView& out) {
        skipSpace();
        if (p_ == end_ || *p_ != '"')
            return false;
        const char* start = p_ + 1;
        const char* close =
            static_cast<const char*>(std::memchr(start, '"', static_cast<size_t>(end_ - start)));
        if (!close || std::memchr(start, '\\', static_cast<size_t>(close - start)))
            return false;
        p_ = close + 1;
        out = QByteArrayView(start, close - start);
        return true;
    }

    bool text(QString& out) {
        if (!string(scratch_))
            return false;
        out = QString::fromUtf8(scratch_);
        return true;
    }

    // A JSON number; isInteger when it has a whole value that fits 64 bits.
    bool number(double& value, qint64& integer, bool& isInteger) {
        skipSpace();
        const char* start = p_;
        if (p_ < end_ && *p_ == '-')
            ++p_;
        if (p_ == end_ || !isDigit(*p_))
            return false;
        if (*p_ == '0')
            ++p_;
        else
            while (p_ < end_ && isDigit(*p_))
                ++p_;
        bool plain = true;
        if (p_ < end_ && *p_ == '.') {
            plain = false;
            ++p_;
            if (p_ == end_ || !isDigit(*p_))
                return false;
            while (p_ < end_ && isDigit(*p_))
                ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            plain = false;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (p_ == end_ || !isDigit(*p_))
                return false;
            while (p_ < end_ && isDigit(*p_))
                ++p_;
        }
        std::from_chars(start, p_, value);
        isInteger = false;
        if (plain && std::from_chars(start, p_, integer).ec == std::errc())
            isInteger = true;
        else if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.2e18) {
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
            qint64 integer;
            bool isInteger;
            return number(value, integer, isInteger);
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
    bool hex4(char32_t& code) {
        if (end_ - p_ < 4)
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

    const char* p_;
    const char* end_;
    bool ok_ = true;
    QByteArray scratch_;
};

// Reads one required text / integer / number / date member value.
bool readText(Reader& reader, QString& out) {
    return reader.text(out);
}
bool readNumber(Reader& reader, double& out) {
    qint64 integer;
    bool isInteger;
    return reader.number(out, integer, isInteger);
}
bool readInteger(Reader& reader, qint64& out) {
    double value;
    bool isInteger = false;
    return reader.number(value, out, isInteger) && isInteger;
}
bool readDate(Reader& reader, QDateTime& out) {
    double seconds = 0;
    if (!readNumber(reader, seconds) || !std::isfinite(seconds))
        return false;
    out = strictjson::fromReferenceSeconds(seconds);
    return true;
}

// Artwork whose Base64 text is decoded after the document's structure was read: the
// images are nearly all of a large cache file, and decoding them on several threads at once
// is what keeps reading the file short.
struct PendingArtwork {
    qsizetype fileIndex;
    QByteArrayView text;
};

// One JSON object: each key is handed to `member`, which reads its value; false on any fault.
template <typename Member> bool readObject(Reader& reader, Member&& member) {
    if (!reader.consume('{'))
        return false;
    if (reader.consume('}'))
        return true;
    QByteArray key;
    do {
        if (!reader.string(key) || !reader.consume(':') || !member(key))
            return false;
    } while (reader.consume(','));
    return reader.consume('}');
}

// An optional member: null or a value of its kind.
template <typename T> bool readOptional(Reader& reader, std::optional<T>& out, bool (*read)(Reader&, T&)) {
    out.reset();
    if (reader.isNull())
        return true;
    T value{};
    if (!read(reader, value))
        return false;
    out = std::move(value);
    return true;
}

// A required member's value, noted as seen.
bool marked(unsigned& seen, unsigned member, bool read) {
    seen |= member;
    return read;
}

bool readFile(Reader& reader, MusicLibraryFile& file, qsizetype fileIndex,
              std::vector<PendingArtwork>& pending) {
    enum : unsigned { id = 1, path = 2, name = 4, title = 8, artist = 16, size = 32, modified = 64 };
    unsigned seen = 0;
    const bool read = readObject(reader, [&](const QByteArray& key) {
        if (key == "id")
            return marked(seen, id, readText(reader, file.id));
        if (key == "filePath")
            return marked(seen, path, readText(reader, file.filePath));
        if (key == "fileName")
            return marked(seen, name, readText(reader, file.fileName));
        if (key == "title")
            return marked(seen, title, readText(reader, file.title));
        if (key == "artist")
            return marked(seen, artist, readText(reader, file.artist));
        if (key == "fileSize")
            return marked(seen, size, readInteger(reader, file.fileSize));
        if (key == "lastModified")
            return marked(seen, modified, readDate(reader, file.lastModified));
        if (key == "album")
            return readOptional(reader, file.album, readText);
        if (key == "duration")
            return readOptional(reader, file.duration, readNumber);
        if (key == "bpm")
            return readOptional(reader, file.bpm, readInteger);
        if (key == "artworkData") {
            file.artworkData.reset();
            // A repeated key replaces what the earlier one gave (still pending, if at all).
            if (!pending.empty() && pending.back().fileIndex == fileIndex)
                pending.pop_back();
            if (reader.isNull())
                return true;
            QByteArrayView text;
            if (reader.plainString(text)) {
                pending.push_back({fileIndex, text});
                return true;
            }
            file.artworkData = reader.base64String();
            return file.artworkData.has_value();
        }
        return reader.skipValue();
    });
    return read && seen == (id | path | name | title | artist | size | modified);
}

bool readCache(Reader& reader, MusicLibraryCache& cache, std::vector<PendingArtwork>& pending) {
    enum : unsigned { path = 1, scanned = 2, total = 4, files = 8 };
    unsigned seen = 0;
    const bool read = readObject(reader, [&](const QByteArray& key) {
        if (key == "libraryPath")
            return marked(seen, path, readText(reader, cache.libraryPath));
        if (key == "lastScanned")
            return marked(seen, scanned, readDate(reader, cache.lastScanned));
        if (key == "totalFiles")
            return marked(seen, total, readInteger(reader, cache.totalFiles));
        if (key != "files")
            return reader.skipValue();
        seen |= files;
        cache.files.clear();
        pending.clear();
        if (!reader.consume('['))
            return false;
        if (reader.consume(']'))
            return true;
        do {
            MusicLibraryFile file;
            if (!readFile(reader, file, cache.files.size(), pending))
                return false;
            cache.files.append(std::move(file));
        } while (reader.consume(','));
        return reader.consume(']');
    });
    return read && seen == (path | scanned | total | files);
}

} // namespace

namespace {

// Streams the whole cache through the writer that a scan uses while it reads.
bool writeWhole(const MusicLibraryCache& cache, const MusicLibraryCacheWriter::Sink& sink) {
    MusicLibraryCacheWriter writer(sink);
    for (const MusicLibraryFile& file : cache.files)
        writer.append(file);
    return writer.finish(cache.libraryPath, cache.lastScanned, cache.totalFiles);
}

} // namespace

bool writeMusicLibraryCache(const MusicLibraryCache& cache, QIODevice& device) {
    return writeWhole(cache, [&device](QByteArrayView text) {
        return device.write(text.data(), text.size()) == text.size();
    });
}

std::optional<QByteArray> encodeMusicLibraryCache(const MusicLibraryCache& cache) {
    qsizetype estimate = 256;
    for (const MusicLibraryFile& file : cache.files)
        estimate += cachetext::estimatedSize(file);
    QByteArray bytes;
    bytes.reserve(estimate);
    if (!writeWhole(cache, [&bytes](QByteArrayView text) {
            bytes.append(text);
            return true;
        }))
        return std::nullopt;
    return bytes;
}

namespace {

// Runs work(i) for every i below count on up to `threads` threads (the caller's included).
void forEachInParallel(qsizetype count, int threads, const std::function<void(qsizetype)>& work) {
    std::atomic<qsizetype> next{0};
    const auto loop = [&] {
        for (qsizetype i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> helpers;
    const auto helperCount = std::min<qsizetype>(threads, count) - 1;
    for (qsizetype t = 0; t < helperCount; ++t)
        helpers.emplace_back(loop);
    loop();
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace

namespace {

std::optional<MusicLibraryCache> decodeCache(QByteArrayView json) {
    Reader reader(json.data(), json.data() + json.size());
    MusicLibraryCache cache;
    std::vector<PendingArtwork> pending;
    if (!readCache(reader, cache, pending) || !reader.atEnd())
        return std::nullopt;
    if (pending.empty())
        return cache;
    // Each thread writes its own files' artwork; the list itself is not resized meanwhile.
    MusicLibraryFile* files = cache.files.data();
    std::atomic<bool> valid{true};
    const int threads = pending.size() < 8 ? 1 : std::max(1, QThread::idealThreadCount());
    forEachInParallel(static_cast<qsizetype>(pending.size()), threads, [&](qsizetype i) {
        if (!valid.load(std::memory_order_relaxed))
            return;
        const PendingArtwork& artwork = pending[static_cast<std::size_t>(i)];
        files[artwork.fileIndex].artworkData = strictjson::strictBase64(artwork.text);
        if (!files[artwork.fileIndex].artworkData)
            valid = false;
    });
    if (!valid)
        return std::nullopt;
    return cache;
}

} // namespace

std::optional<MusicLibraryCache> decodeMusicLibraryCache(const QByteArray& json) {
    return decodeCache(json);
}

std::optional<MusicLibraryCache> readMusicLibraryCacheFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    if (size == 0)
        return decodeCache(QByteArrayView());
    // Mapped rather than read: the text is never copied, and the decoded artwork is the
    // only large allocation.
    if (uchar* mapped = file.map(0, size)) {
        std::optional<MusicLibraryCache> cache =
            decodeCache(QByteArrayView(reinterpret_cast<const char*>(mapped), size));
        file.unmap(mapped);
        return cache;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return decodeMusicLibraryCache(bytes);
}

} // namespace velmor
