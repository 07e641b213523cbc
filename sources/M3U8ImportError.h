#pragma once

#include "sources/PlaylistSourceError.h"

namespace velmor {

// The failures of the playlist file reader; no other error leaves it.
class M3U8ImportError : public PlaylistSourceError {
public:
    enum class Case { fileReadError, invalidFile, emptyFile, noTracksFound };
    static QString domain() { return QStringLiteral("M3U8ImportError"); }

    // underlyingDescription: why the file could not be read as UTF-8 text.
    static M3U8ImportError fileReadError(const QString& underlyingDescription);
    // Declared for callers; the reader never makes it.
    static M3U8ImportError invalidFile();
    static M3U8ImportError emptyFile();
    static M3U8ImportError noTracksFound();

    Case errorCase() const { return Case(code()); }
    bool operator==(const M3U8ImportError& other) const { return errorCase() == other.errorCase(); }

private:
    M3U8ImportError(Case errorCase, QString text);
};

} // namespace velmor
