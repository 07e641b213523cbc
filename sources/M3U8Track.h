#pragma once

#include <QString>
#include <optional>

namespace velmor {

// One entry of a playlist file.
struct M3U8Track {
    QString id; // a fresh random UUID, upper case, made at each read
    QString title;
    QString artist;                  // or "Unknown Artist"
    std::optional<QString> filePath; // the entry's path line, trimmed

    bool operator==(const M3U8Track&) const = default;
};

} // namespace velmor
