/*
 * Makes the playlist file reader's errors: each factory pairs one Case, kept as the error's code
 * under this domain, with its user-facing message.
 */
#include "sources/M3U8ImportError.h"

using namespace Qt::StringLiterals;

namespace velmor {

M3U8ImportError::M3U8ImportError(Case errorCase, QString text)
    : PlaylistSourceError(domain(), int(errorCase), std::move(text)) {}

// Example: a reason of "bad byte" gives "Failed to read file: bad byte".
M3U8ImportError M3U8ImportError::fileReadError(const QString& underlyingDescription) {
    return {Case::fileReadError, u"Failed to read file: "_s + underlyingDescription};
}

M3U8ImportError M3U8ImportError::invalidFile() {
    return {Case::invalidFile, u"Invalid M3U8 file format."_s};
}

M3U8ImportError M3U8ImportError::emptyFile() {
    return {Case::emptyFile, u"The M3U8 file is empty."_s};
}

M3U8ImportError M3U8ImportError::noTracksFound() {
    return {Case::noTracksFound, u"No valid tracks found in the M3U8 file."_s};
}

} // namespace velmor
