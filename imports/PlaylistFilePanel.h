#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace velmor {

// The modal open panel in which the DJ picks one playlist file (.m3u8 or .m3u). Behind an
// interface so tests can answer it without a display.
class PlaylistFilePanel {
public:
    virtual ~PlaylistFilePanel() = default;
    // Runs modally for the whole program, titled with the message, its confirm button
    // reading the prompt (empty: the platform's own); the file confirmed, or nothing when
    // the DJ cancelled.
    virtual std::optional<QUrl> runModal(const QString& message, const QString& prompt) = 0;
};

} // namespace velmor
