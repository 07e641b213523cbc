#pragma once

#include "library/ArtworkData.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace velmor {

// A match-cache file with its artwork lifted out of the text before the text is parsed. A
// cover's Base64 runs to hundreds of kilobytes and an event's file to tens of megabytes, of
// which a document parser would copy every byte twice; here each artwork text that is valid
// Base64 is replaced by a short mark naming where it lies, so parsing costs what the other
// few hundred kilobytes cost. Anything else (a damaged artwork text, short ones) stays in
// the text as it was. The file is passed over once, piece by piece: the artwork is checked
// as Base64 in the same pass that finds where it ends.
class LiftedArtwork {
public:
    // A file in memory: its artwork is decoded from there when lifted.
    static LiftedArtwork of(const QByteArray& text);
    // The file at `path`, mapped, so that its artwork stays in it (ArtworkData::inCacheText)
    // until a row shows it. Read once: through the mapping when the system holds all of the
    // file in memory (no copy; the pages it touched are handed back after it, so that the
    // process keeps no memory for them), else through a small buffer. Nothing when the file
    // cannot be opened, mapped or read whole. `pieceSize`: what is passed at a time (tests
    // make it small, so that every kind of place meets a piece's end).
    static constexpr qint64 defaultPieceSize = 256 * 1024;
    static std::optional<LiftedArtwork> read(const QString& path, qint64 pieceSize = defaultPieceSize);

    // The JSON text, marks in place of the lifted artwork.
    const QByteArray& text() const { return text_; }
    // The artwork a text value of the document stands for, when it is a mark.
    std::optional<ArtworkData> artworkOf(const QString& value) const;

private:
    struct Span {
        qsizetype offset = 0; // of the Base64 text in the source
        qsizetype length = 0;
        qsizetype size = 0; // of the image
    };
    class Source;

    LiftedArtwork() = default;
    // False when the source could not be read.
    bool lift(Source& source);

    QByteArray text_;
    QByteArray source_;
    std::shared_ptr<const files::MappedFile> file_;
    QString mark_; // what each mark starts with; unique to this file's reading
    QList<Span> spans_;
};

} // namespace velmor
