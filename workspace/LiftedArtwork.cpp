#include "workspace/LiftedArtwork.h"

#include "platform/files/MappedFile.h"

#include <QRandomGenerator>
#include <cstring>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// Shorter artwork texts cost the parser little: they stay where they are.
constexpr qsizetype minimumLifted = 256;
constexpr char key[] = "\"artworkData\"";
constexpr qsizetype keyLength = sizeof key - 1;

// The closing quote of a string whose content starts at `from`, or null.
const char* stringEnd(const char* from, const char* end) {
    while (from < end) {
        const char* quote = static_cast<const char*>(std::memchr(from, '"', static_cast<size_t>(end - from)));
        if (!quote)
            return nullptr;
        // An odd number of backslashes before it escapes it.
        const char* backslashes = quote;
        while (backslashes > from && backslashes[-1] == '\\')
            --backslashes;
        if ((quote - backslashes) % 2 == 0)
            return quote;
        from = quote + 1;
    }
    return nullptr;
}

const char* skipSpace(const char* p, const char* end) {
    while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
        ++p;
    return p;
}

} // namespace

LiftedArtwork LiftedArtwork::of(const QByteArray& text) {
    LiftedArtwork lifted;
    lifted.source_ = text;
    lifted.lift(text);
    return lifted;
}

LiftedArtwork LiftedArtwork::of(std::shared_ptr<const files::MappedFile> file) {
    LiftedArtwork lifted;
    lifted.file_ = std::move(file);
    lifted.lift(lifted.file_->bytes());
    return lifted;
}

void LiftedArtwork::lift(QByteArrayView source) {
    // A control character can only stand in a JSON text escaped, and no writer of these files
    // writes one before a random tag: a mark cannot be mistaken for a stored text.
    const QString tag = QString::number(QRandomGenerator::global()->generate64(), 36);
    mark_ = QChar(1) + tag + u':';
    const QByteArray markText = "\\u0001" + tag.toLatin1() + ':';

    const char* begin = source.data();
    const char* end = begin + source.size();
    const char* copied = begin;
    const char* p = begin;
    while (p < end) {
        const char* open = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(end - p)));
        if (!open)
            break;
        const char* close = stringEnd(open + 1, end);
        if (!close)
            break;
        p = close + 1;
        if (close + 1 - open != keyLength || std::memcmp(open, key, keyLength) != 0)
            continue;
        const char* value = skipSpace(close + 1, end);
        if (value == end || *value != ':')
            continue;
        value = skipSpace(value + 1, end);
        if (value == end || *value != '"')
            continue;
        const char* valueEnd = stringEnd(value + 1, end);
        if (!valueEnd)
            break;
        p = valueEnd + 1;
        const QByteArrayView base64(value + 1, valueEnd - value - 1);
        if (base64.size() < minimumLifted)
            continue;
        // Only what reads whole and as a standard encoder writes it: anything else takes the
        // ordinary way, and its fault is told there.
        const Base64Check check = checkBase64(base64);
        if (!check.valid || !check.canonical)
            continue;
        text_.append(copied, value + 1 - copied);
        text_.append(markText);
        text_.append(QByteArray::number(spans_.size()));
        copied = valueEnd;
        spans_.append(Span{value + 1 - begin, base64.size(), check.size});
    }
    if (spans_.isEmpty()) {
        text_ = source.toByteArray();
        return;
    }
    text_.append(copied, end - copied);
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
