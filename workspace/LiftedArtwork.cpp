#include "workspace/LiftedArtwork.h"

#include "platform/files/OpenFile.h"

#include <QRandomGenerator>
#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// Shorter artwork texts cost the parser little: they stay where they are.
constexpr qsizetype minimumLifted = 256;
constexpr char key[] = "\"artworkData\"";
constexpr qsizetype keyLength = sizeof key - 1;

bool isBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// 1 for a character of the Base64 alphabet, else 0.
unsigned char isBase64(unsigned char c) {
    const auto letter = static_cast<unsigned char>(c | 0x20);
    return static_cast<unsigned char>((static_cast<unsigned char>(letter - 'a') < 26) |
                                      (static_cast<unsigned char>(c - '/') < 11) | (c == '+'));
}

#if defined(__SSE2__)
// The same test as isBase64, for 16 characters at once: all ones in the lanes that pass.
// An unsigned x - base < count is a signed x - base - 128 < count - 128.
__m128i base64Lanes(__m128i c) {
    const __m128i letter =
        _mm_cmplt_epi8(_mm_add_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8(128 - 'a')),
                       _mm_set1_epi8(-128 + 26));
    const __m128i digitOrSlash =
        _mm_cmplt_epi8(_mm_add_epi8(c, _mm_set1_epi8(128 - '/')), _mm_set1_epi8(-128 + 11));
    return _mm_or_si128(_mm_or_si128(letter, digitOrSlash), _mm_cmpeq_epi8(c, _mm_set1_epi8('+')));
}

__m128i load(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The character of the first lane set in `lanes` (a mask of 16 lanes, one set at least).
const char* firstLane(const char* p, int lanes) {
    return p + std::countr_zero(static_cast<unsigned>(lanes));
}
#endif

// The first character from `p` on that is not of the Base64 alphabet, or `end`.
const char* base64Run(const char* p, const char* end) {
#if defined(__SSE2__)
    // An artwork text runs for tens of kilobytes: four vectors are checked before one branch.
    while (end - p >= 64) {
        const __m128i inside =
            _mm_and_si128(_mm_and_si128(base64Lanes(load(p)), base64Lanes(load(p + 16))),
                          _mm_and_si128(base64Lanes(load(p + 32)), base64Lanes(load(p + 48))));
        if (_mm_movemask_epi8(inside) != 0xFFFF)
            break;
        p += 64;
    }
    for (; end - p >= 16; p += 16) {
        const int inside = _mm_movemask_epi8(base64Lanes(load(p)));
        if (inside != 0xFFFF)
            return firstLane(p, ~inside & 0xFFFF);
    }
#endif
    while (p < end && isBase64(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// The first quote or backslash from `p` on, or `end`: where a string may end.
const char* quoteOrEscape(const char* p, const char* end) {
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16) {
        const __m128i c = load(p);
        const int other = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('"')), _mm_cmpeq_epi8(c, _mm_set1_epi8('\\'))));
        if (other != 0)
            return firstLane(p, other);
    }
#endif
    while (p < end && *p != '"' && *p != '\\')
        ++p;
    return p;
}

unsigned sextet(char c) {
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned>(c - 'a' + 26);
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0' + 52);
    return c == '+' ? 62 : 63;
}

// The text a standard encoder writes ends in a character whose bits beyond the data are
// zero: 4 of them before two "=", 2 before one.
bool isCanonical(char last, qsizetype padding) {
    const unsigned unused = padding == 2 ? 0x0F : padding == 1 ? 0x03 : 0;
    return (sextet(last) & unused) == 0;
}

} // namespace

// Where the text comes from, a piece at a time: the whole of it at once from memory, or a
// file through a buffer used again for every piece. A file that ends sooner than it did when
// it was opened (cut short by another program meanwhile), or cannot be read further, ends
// there.
class LiftedArtwork::Source {
public:
    explicit Source(QByteArrayView memory) : memory_(memory), size_(memory.size()), pieceSize_(size_) {}
    Source(const files::OpenFile& file, qint64 pieceSize)
        : file_(&file), size_(file.size()), pieceSize_(std::max<qint64>(1, pieceSize)),
          buffer_(std::min(pieceSize_, std::max<qint64>(1, size_)), Qt::Uninitialized) {}

    // The next piece: empty at the end.
    QByteArrayView next() {
        const qint64 length = std::min(pieceSize_, size_ - offset_);
        if (length <= 0)
            return {};
        if (!file_) {
            const QByteArrayView piece = memory_.sliced(offset_, length);
            offset_ += length;
            return piece;
        }
        const qint64 got = file_->read(offset_, buffer_.data(), length);
        if (got < length) {
            size_ = offset_ + got;
            endedSooner_ = true;
        }
        offset_ += got;
        return QByteArrayView(buffer_.constData(), got);
    }

    // Appends a part already passed once more (an artwork text that is not lifted after all);
    // false when the file no longer holds it.
    bool appendAgain(qint64 offset, qint64 length, QByteArray& out) const {
        if (!file_) {
            out.append(memory_.sliced(offset, length));
            return true;
        }
        return file_->appendTo(out, offset, length);
    }

    // The text ended where the file did not when it was opened.
    bool endedSooner() const { return endedSooner_; }
    qint64 size() const { return size_; }

private:
    QByteArrayView memory_;
    const files::OpenFile* file_ = nullptr;
    qint64 size_ = 0;
    qint64 pieceSize_ = 0;
    qint64 offset_ = 0;
    QByteArray buffer_;
    bool endedSooner_ = false;
};

LiftedArtwork LiftedArtwork::of(const QByteArray& text) {
    LiftedArtwork lifted;
    lifted.source_ = text;
    Source source{QByteArrayView(text)};
    lifted.lift(source);
    if (lifted.spans_.isEmpty())
        lifted.text_ = text; // the same bytes, shared
    return lifted;
}

std::optional<LiftedArtwork> LiftedArtwork::read(const QString& path, qint64 pieceSize, QString* fault) {
    const files::OpenedFile opened = files::openToRead(path, matchCacheFileLimit);
    if (!opened.file) {
        if (fault)
            *fault = opened.fault;
        return std::nullopt;
    }
    LiftedArtwork lifted;
    Source source(*opened.file, pieceSize);
    if (!lifted.lift(source)) {
        if (fault)
            *fault = u"the file cannot be read"_s;
        return std::nullopt;
    }
    // What was read is what the file held: it is kept, and the rest is a fault.
    if (source.endedSooner() && fault) {
        const QString bytes =
            QString::number(source.size()) + u" of "_s + QString::number(opened.file->size());
        *fault = u"the file could be read only in part ("_s + bytes +
                 u" bytes): cut short while it was read, or unreadable"_s;
    }
    // Its artwork stays in the file, which stays open for it; a file without any is closed.
    if (!lifted.spans_.isEmpty())
        lifted.file_ = opened.file;
    return lifted;
}

bool LiftedArtwork::lift(Source& source) {
    // A control character can only stand in a JSON text escaped, and no writer of these files
    // writes one before a random tag: a mark cannot be mistaken for a stored text. The tag is
    // of capital letters only, always as long: where a damaged file puts a mark outside a
    // string, it then spells no number or literal for the salvage to keep, so that what is
    // read of the file does not depend on the tag of the reading.
    QString tag;
    quint64 bits = QRandomGenerator::global()->generate64();
    for (int i = 0; i < 13; ++i, bits /= 26)
        tag.append(QChar(u'A' + static_cast<char16_t>(bits % 26)));
    mark_ = QChar(1) + tag + u':';
    const QByteArray markText = "\\u0001" + tag.toLatin1() + ':';

    // The text is passed over string by string. Every string is copied as it is, except the
    // text of an "artworkData" member, which is held back until its end shows whether it
    // is lifted.
    enum class State {
        text,       // between strings
        string,     // in a string
        key,        // after the string "artworkData", before a colon
        colon,      // after that colon, before a string
        artwork,    // in the text of an "artworkData" member, Base64 so far
        otherValue, // in it, no longer Base64
    };
    State state = State::text;
    bool escaped = false;   // in a string, after a backslash that escapes what follows
    qint64 stringStart = 0; // of the opening quote of the current string
    qint64 valueStart = 0;  // of the first character of the artwork text
    qsizetype padding = 0;  // its "=" at the end so far
    char last = 0;          // its last character before them
    qint64 offset = 0;      // of the piece
    while (true) {
        const QByteArrayView piece = source.next();
        if (piece.isEmpty())
            break;
        const char* const begin = piece.data();
        const char* const end = begin + piece.size();
        const char* p = begin;
        const char* copied = begin; // in this piece, what is not yet in the text
        const auto at = [&](const char* q) { return offset + (q - begin); };
        const auto endValue = [&](const char* close, bool base64) {
            const qint64 length = at(close) - valueStart;
            if (base64 && length >= minimumLifted && length % 4 == 0 && isCanonical(last, padding)) {
                text_.append(markText);
                text_.append(QByteArray::number(spans_.size()));
                spans_.append(Span{valueStart, length, length / 4 * 3 - padding});
            } else if (valueStart >= offset) {
                text_.append(begin + (valueStart - offset), length);
            } else if (!source.appendAgain(valueStart, length, text_)) {
                return false;
            }
            copied = close; // the closing quote goes with the text after it
            return true;
        };
        const auto stringEnd = [&] {
            while (p < end) {
                if (escaped) {
                    escaped = false;
                    ++p;
                    continue;
                }
                p = quoteOrEscape(p, end);
                if (p == end)
                    return false;
                if (*p == '"')
                    return true;
                escaped = true;
                ++p;
            }
            return false;
        };
        while (p < end) {
            switch (state) {
            case State::text:
                p = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(end - p)));
                if (!p) {
                    p = end;
                    break;
                }
                stringStart = at(p++);
                escaped = false;
                state = State::string;
                break;
            case State::string:
                if (!stringEnd())
                    break;
                ++p;
                state = State::text;
                if (at(p) - stringStart == keyLength) {
                    text_.append(copied, p - copied);
                    copied = p;
                    if (text_.endsWith(QByteArrayView(key, keyLength)))
                        state = State::key;
                }
                break;
            case State::key:
            case State::colon:
                while (p < end && isBlank(*p))
                    ++p;
                if (p == end)
                    break;
                if (state == State::key && *p == ':') {
                    ++p;
                    state = State::colon;
                } else if (state == State::colon && *p == '"') {
                    ++p;
                    text_.append(copied, p - copied);
                    valueStart = at(p);
                    padding = 0;
                    state = State::artwork;
                } else {
                    state = State::text;
                }
                break;
            case State::artwork:
                if (padding == 0) {
                    const char* run = base64Run(p, end);
                    if (run > p)
                        last = run[-1];
                    p = run;
                    if (p == end)
                        break;
                }
                if (*p == '=' && padding < 2) {
                    ++padding;
                    ++p;
                } else if (*p == '"') {
                    if (!endValue(p, true))
                        return false;
                    ++p;
                    state = State::text;
                } else {
                    // Anything else ends it as a string does, escapes and all.
                    escaped = false;
                    state = State::otherValue;
                }
                break;
            case State::otherValue:
                if (!stringEnd())
                    break;
                if (!endValue(p, false))
                    return false;
                ++p;
                state = State::text;
                break;
            }
        }
        if (state != State::artwork && state != State::otherValue)
            text_.append(copied, end - copied);
        offset += piece.size();
    }
    // An artwork text the file ends in stays as it was.
    if (state == State::artwork || state == State::otherValue)
        return source.appendAgain(valueStart, offset - valueStart, text_);
    return true;
}

std::optional<ArtworkData> LiftedArtwork::artworkOf(const QString& value) const {
    if (spans_.isEmpty() || !value.startsWith(mark_))
        return std::nullopt;
    bool ok = false;
    const qsizetype index = QStringView(value).sliced(mark_.size()).toLongLong(&ok);
    if (!ok || index < 0 || index >= spans_.size())
        return std::nullopt;
    const Span& span = spans_[index];
    if (file_)
        return ArtworkData::inCacheText(file_, span.offset, span.length, span.size);
    return ArtworkData(QByteArray::fromBase64(source_.sliced(span.offset, span.length)));
}

} // namespace velmor
