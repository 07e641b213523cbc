#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// An audio file's common metadata, read with TagLib in place of the platform's media
// framework: items under the common keys "title", "artist", "albumName" and "artwork",
// and the duration from the audio properties.
namespace velmor::tags {

namespace commonkey {
inline constexpr char16_t title[] = u"title";
inline constexpr char16_t artist[] = u"artist";
inline constexpr char16_t albumName[] = u"albumName";
inline constexpr char16_t artwork[] = u"artwork";
} // namespace commonkey

// An image as the file stores it, shared with the tag reader's own copy rather than copied
// out of it (a cover can be hundreds of kilobytes, and a library holds tens of thousands).
class Picture {
public:
    Picture() = default;
    explicit Picture(QByteArray bytes);
    // Keeps `owner` for as long as the picture exists; `bytes` lie inside it.
    Picture(std::shared_ptr<const void> owner, QByteArrayView bytes)
        : owner_(std::move(owner)), bytes_(bytes) {}

    QByteArrayView bytes() const { return bytes_; }
    qsizetype size() const { return bytes_.size(); }
    QByteArray toByteArray() const { return bytes_.toByteArray(); }

private:
    std::shared_ptr<const void> owner_;
    QByteArrayView bytes_;
};

struct MetadataItem {
    QString commonKey;
    std::optional<QString> stringValue; // text items
    std::optional<Picture> dataValue;   // artwork: the image bytes as stored in the file
};

struct AudioMetadata {
    // False when the file could not be opened or parsed as its format: no items then.
    bool metadataLoaded = false;
    // The items in a fixed order, so "the last present value wins" is deterministic:
    //   mp3:  APE, then ID3v1, then ID3v2 (its frames in file order);
    //   flac: ID3v1, ID3v2, Vorbis comment, then the FLAC picture blocks;
    //   m4a / alac: the iTunes items title, artist, album, then each "covr" image;
    //   wav:  RIFF INFO, then the ID3 chunk; aiff / aif: the ID3 chunk.
    // Within a tag other than ID3v2: every title, then artists, albums, artwork.
    QList<MetadataItem> items;
    // Seconds, when the audio properties could be read.
    std::optional<double> duration;
    // The system's error number when opening or reading the file failed (0: none failed);
    // no items and no duration then.
    int readError = 0;
};

// Reads a file given by its path's bytes as the file system holds them (names that are
// not UTF-8 included), opened read-only. The format follows the lower-cased extension: mp3,
// m4a, alac, wav, aiff, aif, flac; any other extension reads as no metadata, without opening
// the file. Safe to call from several threads at once on different files.
AudioMetadata readAudioMetadata(const QByteArray& nativePath);

} // namespace velmor::tags
