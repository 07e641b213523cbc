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
// the text as it was.
class LiftedArtwork {
public:
    // A file in memory: its artwork is decoded from there when lifted.
    static LiftedArtwork of(const QByteArray& text);
    // A mapped file: its artwork stays in the file (ArtworkData::inCacheText) until a row
    // shows it, and what the file's reading touches is just what it checks.
    static LiftedArtwork of(std::shared_ptr<const files::MappedFile> file);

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

    LiftedArtwork() = default;
    void lift(QByteArrayView source);

    QByteArray text_;
    QByteArray source_;
    std::shared_ptr<const files::MappedFile> file_;
    QString mark_; // what each mark starts with; unique to this file's reading
    QList<Span> spans_;
};

} // namespace velmor
