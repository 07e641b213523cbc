#pragma once

#include <QString>
#include <optional>

namespace velmor {

// One track of a loaded playlist as an import submits it: the request's title, artist and
// artwork address, sent unchanged.
struct ImportTrack {
    QString title;
    QString artist;
    std::optional<QString> artworkURL;

    bool operator==(const ImportTrack&) const = default;
};

} // namespace velmor
