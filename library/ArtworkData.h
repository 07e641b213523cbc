#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace velmor {

namespace files {
class OpenFile;
}

// A library file's embedded cover image, kept where it lies until someone asks for it: the
// bytes themselves (a record that did not come from a scan), their Base64 text inside a
// cache file held open (the library cache, an event's match-cache file), or elsewhere, read
// by a function (the audio file the scan read it from). Copies are cheap and share; the
// image is read only by bytes(), so a library of a hundred thousand files holds no picture
// in memory. A cover whose file can no longer give it (cut short by another program, a disk
// error) reads as none.
class ArtworkData {
public:
    ArtworkData(QByteArray bytes); // NOLINT: a record's artwork is assigned its bytes plainly
    // Standard Base64 text inside `file`, already known to be valid, of an image of `size` bytes.
    static ArtworkData inCacheText(std::shared_ptr<const files::OpenFile> file, qint64 offset, qint64 length,
                                   qsizetype size);
    // An image of `size` bytes that `read` reads when asked (nothing when it no longer can);
    // `key` tells it from every other image read that way.
    using Reader = std::function<std::optional<QByteArray>()>;
    static ArtworkData readBy(QString key, qsizetype size, Reader read);

    // Whether the image is read by a function (not held in memory or in a cache file).
    bool isReadElsewhere() const { return kind_ == Kind::readBy; }
    // The image's byte count, known without reading it.
    qsizetype size() const { return size_; }
    // The length of its standard Base64 text.
    qint64 base64Length() const { return (static_cast<qint64>(size_) + 2) / 3 * 4; }
    // The image bytes; nothing once they can no longer be read (the audio file is gone, the
    // cache file was cut short).
    std::optional<QByteArray> bytes() const;
    // The standard Base64 text of the image, as the cache files store it (copied, not
    // re-encoded, where it lies in a cache file already); nothing, `out` as it was, once the
    // image can no longer be read.
    std::optional<QByteArray> toBase64() const;
    bool appendBase64(QByteArray& out) const;
    // Tells pictures apart for a cache of decoded images: equal keys, equal pictures.
    QString key() const;

    // Where the Base64 text lies when it lies in a cache file (to be copied from there as it is).
    struct CacheText {
        const files::OpenFile* file = nullptr;
        qint64 offset = 0;
        qint64 length = 0;
    };
    std::optional<CacheText> cacheText() const;

    // The same place, or the same bytes.
    friend bool operator==(const ArtworkData& a, const ArtworkData& b);

private:
    enum class Kind { bytes, cacheText, readBy };
    ArtworkData() = default;

    Kind kind_ = Kind::bytes;
    QByteArray bytes_; // the bytes, or the audio file's path
    std::shared_ptr<const files::OpenFile> file_;
    std::shared_ptr<const Reader> reader_;
    QString key_; // of an image read by a function
    qint64 offset_ = 0;
    qint64 length_ = 0; // of the Base64 text
    qsizetype size_ = 0;
};

size_t qHash(const ArtworkData& artwork, size_t seed = 0);

// Whether text is standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks), as a
// strict decoder takes it, and whether it is the one text a standard encoder writes for its
// bytes (unused bits zero). Fast enough for gigabytes of artwork.
struct Base64Check {
    bool valid = false;
    bool canonical = false;
    qsizetype size = 0; // of the bytes it stands for, when valid
};
Base64Check checkBase64(QByteArrayView text);

} // namespace velmor
