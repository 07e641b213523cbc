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
    // No match-cache file the program writes comes near this: an event's file holds every
    // request's candidates with their covers, 50–75 MB for 200 requests, so this is an event
    // of some 3 000 requests. A larger file is none of the program's (a sparse or runaway
    // file): it is not read, where its text would be held whole.
    static constexpr qint64 matchCacheFileLimit = qint64(1) << 30;

    // A file in memory: its artwork is decoded from there when lifted.
    static LiftedArtwork of(const QByteArray& text);
    // The file at `path`, read once through a small buffer; it stays open, so that its
    // artwork stays in it (ArtworkData::inCacheText) until a row shows it. Nothing, with the
    // `fault`, when it cannot be opened or read, is not a regular file or is larger than
    // matchCacheFileLimit. A file that ends sooner than it did when opened (cut short by
    // another program meanwhile) reads as far as it goes, and `fault` says so. `pieceSize`:
    // what is read at a time (tests make it small, so that every kind of place meets a
    // piece's end).
    static constexpr qint64 defaultPieceSize = 256 * 1024;
    static std::optional<LiftedArtwork> read(const QString& path, qint64 pieceSize = defaultPieceSize,
                                             QString* fault = nullptr);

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
    // False when a part of the source could not be read again.
    bool lift(Source& source);

    QByteArray text_;
    QByteArray source_;
    std::shared_ptr<const files::OpenFile> file_;
    QString mark_; // what each mark starts with; unique to this file's reading
    QList<Span> spans_;
};

} // namespace velmor
