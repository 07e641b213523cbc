#pragma once

#include "imports/PlaylistFilePanel.h"

namespace velmor {

// The real playlist file panel: a QFileDialog for one existing .m3u8 or .m3u file, no
// folders, the message as its title, starting in the music or home folder.
class QtPlaylistFilePanel final : public PlaylistFilePanel {
public:
    std::optional<QUrl> runModal(const QString& message, const QString& prompt) override;
};

} // namespace velmor
