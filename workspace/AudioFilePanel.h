#pragma once

#include <QString>
#include <optional>

namespace velmor {

// What the open panel answered: whether the DJ confirmed, and the file chosen then.
struct OpenPanelAnswer {
    bool confirmed = false;
    std::optional<QString> filePath;
};

// The modal open panel that lets the DJ choose one audio file for a request. Behind an
// interface so tests can answer it without a display.
class AudioFilePanel {
public:
    virtual ~AudioFilePanel() = default;
    // Runs modally; returns when the DJ confirmed or cancelled.
    virtual OpenPanelAnswer runModal(const QString& message) = 0;
};

} // namespace velmor
