#pragma once

#include <QStringList>

namespace velmor::tags {

// The extensions, lower-case, of the audio files readAudioMetadata reads: the files a
// library scan keeps, in the order the scan lists them.
inline const QStringList& audioFileExtensions() {
    static const QStringList extensions{QStringLiteral("mp3"),  QStringLiteral("m4a"), QStringLiteral("wav"),
                                        QStringLiteral("aiff"), QStringLiteral("aif"), QStringLiteral("flac"),
                                        QStringLiteral("alac")};
    return extensions;
}

} // namespace velmor::tags
