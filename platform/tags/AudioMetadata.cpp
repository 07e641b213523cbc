/*
 * Reads an audio file's title, artist, album, artwork and duration with TagLib through a read-only
 * stream, choosing the TagLib file class by the lower-cased extension. readAudioMetadata silences
 * TagLib's diagnostics once, skips unknown extensions before opening anything, and hands the
 * stream to readTags. readTags parses the format and calls the add helpers, which append items in
 * a fixed order. If the stream then reports a read error, everything gathered is discarded.
 * Artwork bytes stay in a shared copy of TagLib's byte vector held by a Picture.
 */
#include "platform/tags/AudioMetadata.h"

#include "platform/tags/AudioFileExtensions.h"
#include "platform/tags/ReadOnlyFileStream.h"

#include <QStringList>
#include <mutex>
#include <taglib/aifffile.h>
#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tdebuglistener.h>
#include <taglib/textidentificationframe.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

using namespace Qt::StringLiterals;

namespace velmor::tags {

namespace {

// TagLib reports every malformed file on standard error; the scanner treats such files
// as untagged, so the reports are noise.
class SilentDebugListener : public TagLib::DebugListener {
public:
    // An empty body drops every message TagLib sends.
    void printMessage(const TagLib::String&) override {}
};

// The listener is static, so it lives for the rest of the program. call_once ensures that threads
// reading their first files at the same time register it only once.
void silenceTagLib() {
    static std::once_flag once;
    static SilentDebugListener listener;
    std::call_once(once, [] { TagLib::setDebugListener(&listener); });
}

QString toQString(const TagLib::String& text) {
    // toCString(true) gives the text as UTF-8, which is decoded here, so non-Latin text survives
    // the conversion.
    return QString::fromUtf8(text.toCString(true));
}

// TagLib's byte vectors share their data when copied: the picture keeps a copy of the
// vector, so the image read from the file is never copied again.
Picture toPicture(const TagLib::ByteVector& bytes) {
    // The view points into the data of the vector the shared pointer owns; it stays valid for as
    // long as the Picture holds that pointer.
    auto owner = std::make_shared<const TagLib::ByteVector>(bytes);
    const QByteArrayView view(owner->data(), static_cast<qsizetype>(owner->size()));
    return Picture(std::move(owner), view);
}

void addText(AudioMetadata& metadata, const char16_t* key, const QString& value) {
    // A text item carries a string and no picture; artwork items below carry the reverse.
    metadata.items.append({QString::fromUtf16(key), value, std::nullopt});
}

void addArtwork(AudioMetadata& metadata, const TagLib::ByteVector& bytes) {
    metadata.items.append({QString::fromUtf16(commonkey::artwork), std::nullopt, toPicture(bytes)});
}

// The values of one field are one text, whatever the format: each in the file's order,
// joined by ", " (a single value unchanged), so no value is lost and none runs into the next.
QString joined(const TagLib::StringList& values) {
    // For example, the values "A" and "B" become "A, B", and a single "A" stays "A".
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(values.size()));
    for (const TagLib::String& value : values)
        texts.append(toQString(value));
    return texts.join(u", "_s);
}

// A field the tag holds without a value is not present.
void addTextList(AudioMetadata& metadata, const char16_t* key, const TagLib::StringList& values) {
    if (!values.isEmpty())
        addText(metadata, key, joined(values));
}

// ID3v1 fields have a fixed width, so an empty one means "not present".
void addId3v1(AudioMetadata& metadata, TagLib::ID3v1::Tag* tag) {
    // A null tag means the file has none, and nothing is added.
    if (!tag)
        return;
    if (!tag->title().isEmpty())
        addText(metadata, commonkey::title, toQString(tag->title()));
    if (!tag->artist().isEmpty())
        addText(metadata, commonkey::artist, toQString(tag->artist()));
    if (!tag->album().isEmpty())
        addText(metadata, commonkey::albumName, toQString(tag->album()));
}

void addId3v2(AudioMetadata& metadata, TagLib::ID3v2::Tag* tag) {
    if (!tag)
        return;
    for (TagLib::ID3v2::Frame* frame : tag->frameList()) {
        const TagLib::ByteVector id = frame->frameID();
        // An APIC frame that is not an attached picture frame is skipped, never read as text.
        if (id == "APIC") {
            if (auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame))
                addArtwork(metadata, picture->picture());
            continue;
        }
        // Only the title, lead artist and album frames are kept; every other frame is skipped.
        const char16_t* key = id == "TIT2"   ? commonkey::title
                              : id == "TPE1" ? commonkey::artist
                              : id == "TALB" ? commonkey::albumName
                                             : nullptr;
        if (!key)
            continue;
        // A text frame's own rendering runs its values together with a space.
        if (auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frame))
            addText(metadata, key, joined(text->fieldList()));
        else
            addText(metadata, key, toQString(frame->toString()));
    }
}

void addApe(AudioMetadata& metadata, TagLib::APE::Tag* tag) {
    if (!tag)
        return;
    const TagLib::APE::ItemListMap& items = tag->itemListMap();
    // Each key is looked up in this order, so within this tag the title item comes before artist
    // and album, whatever order the file uses.
    const std::pair<const char*, const char16_t*> keys[] = {
        {"TITLE", commonkey::title}, {"ARTIST", commonkey::artist}, {"ALBUM", commonkey::albumName}};
    for (const auto& [name, key] : keys) {
        auto it = items.find(name);
        if (it != items.end())
            addTextList(metadata, key, it->second.values());
    }
}

void addXiph(AudioMetadata& metadata, TagLib::Ogg::XiphComment* tag) {
    if (!tag)
        return;
    const TagLib::Ogg::FieldListMap& fields = tag->fieldListMap();
    const std::pair<const char*, const char16_t*> keys[] = {
        {"TITLE", commonkey::title}, {"ARTIST", commonkey::artist}, {"ALBUM", commonkey::albumName}};
    for (const auto& [name, key] : keys) {
        auto it = fields.find(name);
        if (it != fields.end())
            addTextList(metadata, key, it->second);
    }
    // The pictures stored inside the Vorbis comment follow its text fields.
    for (TagLib::FLAC::Picture* picture : tag->pictureList())
        addArtwork(metadata, picture->data());
}

void addInfo(AudioMetadata& metadata, TagLib::RIFF::Info::Tag* tag) {
    if (!tag)
        return;
    // INFO fields hold one string each, so they are added as they are, without joining.
    const TagLib::RIFF::Info::FieldListMap fields = tag->fieldListMap();
    const std::pair<const char*, const char16_t*> keys[] = {
        {"INAM", commonkey::title}, {"IART", commonkey::artist}, {"IPRD", commonkey::albumName}};
    for (const auto& [name, key] : keys) {
        auto it = fields.find(name);
        if (it != fields.end())
            addText(metadata, key, toQString(it->second));
    }
}

void addMp4(AudioMetadata& metadata, TagLib::MP4::Tag* tag) {
    if (!tag)
        return;
    const std::pair<const char*, const char16_t*> keys[] = {
        {"\251nam", commonkey::title}, {"\251ART", commonkey::artist}, {"\251alb", commonkey::albumName}};
    for (const auto& [name, key] : keys) {
        if (tag->contains(name))
            addTextList(metadata, key, tag->item(name).toStringList());
    }
    // Checked first, so a file without cover art adds no artwork items.
    if (tag->contains("covr")) {
        for (const TagLib::MP4::CoverArt& cover : tag->item("covr").toCoverArtList())
            addArtwork(metadata, cover.data());
    }
}

// Milliseconds are turned into seconds; for example, 215500 becomes 215.5. Without audio
// properties, the duration stays empty.
void takeDuration(AudioMetadata& metadata, const TagLib::File& file) {
    if (const TagLib::AudioProperties* properties = file.audioProperties())
        metadata.duration = properties->lengthInMilliseconds() / 1000.0;
}

// The dot must come after the last slash. "/music/a.b/song" gives an empty extension, and
// "/x/Song.MP3" gives "mp3".
QByteArray lowerExtension(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const qsizetype dot = path.lastIndexOf('.');
    if (dot < 0 || dot < slash)
        return {};
    return path.mid(dot + 1).toLower();
}

// The tags of the file behind `stream`, read as the format of its extension.
void readTags(AudioMetadata& metadata, const QByteArray& extension, ReadOnlyFileStream& stream) {
    // A stream that failed to open leaves the metadata empty; readAudioMetadata then picks up the
    // stream's error.
    if (!stream.isOpen())
        return;
    // TagLib's shared ID3v2 frame factory is passed to the formats that take one (MPEG and FLAC).
    TagLib::ID3v2::FrameFactory* frames = TagLib::ID3v2::FrameFactory::instance();
    if (extension == "mp3") {
        TagLib::MPEG::File file(&stream, frames);
        // MPEG parsing is lenient: without one audio frame the file is not audio at all.
        if (!file.isValid() || file.firstFrameOffset() < 0)
            return;
        // Set once the file parses as audio, before any tag is read, so a valid file with no tags
        // still counts as loaded.
        metadata.metadataLoaded = true;
        addApe(metadata, file.APETag());
        addId3v1(metadata, file.ID3v1Tag());
        addId3v2(metadata, file.ID3v2Tag());
        takeDuration(metadata, file);
    } else if (extension == "flac") {
        TagLib::FLAC::File file(&stream, frames);
        if (!file.isValid())
            return;
        metadata.metadataLoaded = true;
        addId3v1(metadata, file.ID3v1Tag());
        addId3v2(metadata, file.ID3v2Tag());
        addXiph(metadata, file.xiphComment());
        for (TagLib::FLAC::Picture* picture : file.pictureList())
            addArtwork(metadata, picture->data());
        takeDuration(metadata, file);
    } else if (extension == "m4a" || extension == "alac") {
        // m4a and alac are both read as MP4 containers.
        TagLib::MP4::File file(&stream);
        if (!file.isValid())
            return;
        metadata.metadataLoaded = true;
        addMp4(metadata, file.tag());
        takeDuration(metadata, file);
    } else if (extension == "wav") {
        TagLib::RIFF::WAV::File file(&stream);
        if (!file.isValid())
            return;
        metadata.metadataLoaded = true;
        addInfo(metadata, file.InfoTag());
        addId3v2(metadata, file.ID3v2Tag());
        takeDuration(metadata, file);
    } else if (extension == "aiff" || extension == "aif") {
        TagLib::RIFF::AIFF::File file(&stream);
        if (!file.isValid())
            return;
        metadata.metadataLoaded = true;
        addId3v2(metadata, file.tag());
        takeDuration(metadata, file);
    }
}

} // namespace

// The view is taken from the copy the shared pointer owns. Moving the pointer into owner_ leaves
// that copy where it is, so the view stays valid.
Picture::Picture(QByteArray bytes) {
    auto owner = std::make_shared<const QByteArray>(std::move(bytes));
    bytes_ = QByteArrayView(*owner);
    owner_ = std::move(owner);
}

AudioMetadata readAudioMetadata(const QByteArray& nativePath) {
    silenceTagLib();
    AudioMetadata metadata;
    const QByteArray extension = lowerExtension(nativePath);
    // An extension not in the list returns at once, with metadataLoaded false and readError 0,
    // without touching the file.
    if (!audioFileExtensions().contains(QString::fromLatin1(extension)))
        return metadata;
    ReadOnlyFileStream stream(nativePath);
    readTags(metadata, extension, stream);
    // Read after parsing, so it records any failure from opening or from any read TagLib made
    // through the stream.
    metadata.readError = stream.error();
    if (metadata.readError != 0) {
        // What a failing read gave is not the file's: nothing of it is kept.
        metadata.metadataLoaded = false;
        // Items, duration and the loaded flag are cleared together, so callers see either a
        // complete read or nothing at all.
        metadata.items.clear();
        metadata.duration.reset();
    }
    return metadata;
}

} // namespace velmor::tags
