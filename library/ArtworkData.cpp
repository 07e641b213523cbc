/*
 * Holds a cover image in one of three kinds: bytes in memory, Base64 text at an offset in an open
 * cache file, or a reader function. bytes() decodes or reads according to the kind, while
 * appendBase64 copies cache text without decoding. key, qHash and operator== work from the size
 * and the location before touching the image. checkBase64 validates Base64 text with one lookup
 * table and derives the decoded size.
 */
#include "library/ArtworkData.h"

#include "library/Base64Text.h"
#include "platform/files/OpenFile.h"
#include "platform/json/StrictJson.h"

#include <QHashFunctions>
#include <array>

using namespace Qt::StringLiterals;

namespace velmor {

// size_ is set here, as in the other factories, so size(), base64Length() and qHash work alike for
// every kind.
ArtworkData::ArtworkData(QByteArray bytes) : bytes_(std::move(bytes)) {
    size_ = bytes_.size();
}

ArtworkData ArtworkData::inCacheText(std::shared_ptr<const files::OpenFile> file, qint64 offset,
                                     qint64 length, qsizetype size) {
    ArtworkData artwork;
    artwork.kind_ = Kind::cacheText;
    artwork.offset_ = offset;
    artwork.length_ = length;
    artwork.size_ = size;
    artwork.file_ = std::move(file);
    return artwork;
}

std::optional<ArtworkData::CacheText> ArtworkData::cacheText() const {
    if (kind_ != Kind::cacheText)
        return std::nullopt;
    // The pointer is borrowed: it stays valid only while some copy still holds file_.
    return CacheText{file_.get(), offset_, length_};
}

ArtworkData ArtworkData::readBy(QString key, qsizetype size, Reader read) {
    ArtworkData artwork;
    artwork.kind_ = Kind::readBy;
    artwork.key_ = std::move(key);
    artwork.size_ = size;
    // The reader sits in a shared_ptr, so copies share one function instead of copying its
    // captures.
    artwork.reader_ = std::make_shared<const Reader>(std::move(read));
    return artwork;
}

std::optional<QByteArray> ArtworkData::bytes() const {
    switch (kind_) {
    case Kind::bytes:
        return bytes_;
    case Kind::cacheText: {
        QByteArray text;
        // A failed append, such as a file cut short, gives nothing; otherwise the text is decoded
        // by strictBase64 and its result returned as is.
        if (!file_->appendTo(text, offset_, length_))
            return std::nullopt;
        return strictjson::strictBase64(text);
    }
    case Kind::readBy:
        return (*reader_)();
    }
    return std::nullopt;
}

bool ArtworkData::appendBase64(QByteArray& out) const {
    // Cache text is already standard Base64, so it is copied without decoding.
    if (kind_ == Kind::cacheText)
        return file_->appendTo(out, offset_, length_);
    if (kind_ == Kind::bytes) {
        base64::append(out, bytes_);
        return true;
    }
    // For a readBy image, the bytes are read and then encoded; a failed read leaves out untouched.
    const std::optional<QByteArray> read = bytes();
    if (read)
        base64::append(out, *read);
    return read.has_value();
}

std::optional<QByteArray> ArtworkData::toBase64() const {
    QByteArray text;
    if (!appendBase64(text))
        return std::nullopt;
    return text;
}

QString ArtworkData::key() const {
    switch (kind_) {
    case Kind::bytes:
        // For example, 3 bytes give "bytes:3:" followed by the content hash in base 36. The cache
        // key is the file's serial and offset, so one image in two cache files gets two keys.
        return u"bytes:"_s + QString::number(size_) + u':' +
               QString::number(qHashBits(bytes_.constData(), static_cast<size_t>(bytes_.size())), 36);
    case Kind::cacheText:
        return u"cache:"_s + QString::number(file_->serial()) + u':' + QString::number(offset_);
    case Kind::readBy:
        return u"read:"_s + key_;
    }
    return {};
}

bool operator==(const ArtworkData& a, const ArtworkData& b) {
    // Sizes are known without reading, so unequal sizes return at once.
    if (a.size_ != b.size_)
        return false;
    if (a.kind_ == ArtworkData::Kind::bytes && b.kind_ == ArtworkData::Kind::bytes)
        return a.bytes_ == b.bytes_;
    if (a.kind_ == ArtworkData::Kind::cacheText && b.kind_ == ArtworkData::Kind::cacheText &&
        a.file_ == b.file_ && a.offset_ == b.offset_)
        return true;
    // Otherwise both images are read; two that can no longer be read both give nothing and compare
    // equal.
    return a.bytes() == b.bytes();
}

size_t qHash(const ArtworkData& artwork, size_t seed) {
    // Equal pictures have equal sizes; reading the picture to hash it would defeat keeping it on disk.
    return ::qHash(artwork.size(), seed);
}

Base64Check checkBase64(QByteArrayView text) {
    // Alphabet characters map to 0 to 63, and every other byte, "=" included, maps to 0x80. OR-ing
    // all values therefore flags any stray byte in one test after the loop.
    static constexpr auto values = [] {
        std::array<unsigned char, 256> table{};
        table.fill(0x80);
        constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (unsigned char value = 0; value < 64; ++value)
            table[static_cast<unsigned char>(alphabet[value])] = value;
        return table;
    }();
    const qsizetype length = text.size();
    // A length such as 5 is rejected before any byte is looked at.
    if (length % 4 != 0)
        return {};
    if (length == 0)
        return {true, true, 0};
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    // Padding is read from the last two characters only, so an "=" earlier in the text falls
    // inside body and fails the table check.
    const qsizetype padding = data[length - 1] != '=' ? 0 : (data[length - 2] == '=' ? 2 : 1);
    const qsizetype body = length - padding;
    unsigned char seen = 0;
    for (qsizetype i = 0; i < body; ++i)
        seen |= values[data[i]];
    if (seen & 0x80)
        return {};
    // The last character before the padding carries bits beyond the data: 4 of them with
    // two "=", 2 with one.
    const unsigned char last = values[data[body - 1]];
    // For example, "QQ==" ends in Q (16), and 16 & 0x0F is 0, so it is canonical; "QR==" ends in R
    // (17), which leaves a bit set, so it is not.
    const bool canonical = padding == 0 || (padding == 2 ? (last & 0x0F) == 0 : (last & 0x03) == 0);
    // For example, "QUJD" gives 4 / 4 * 3 - 0 = 3 bytes, and "QQ==" gives 3 - 2 = 1 byte.
    return {true, canonical, static_cast<qsizetype>(length / 4 * 3 - padding)};
}

} // namespace velmor
