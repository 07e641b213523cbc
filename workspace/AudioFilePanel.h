#pragma once

#include <QString>
#include <optional>

class QWidget;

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

// The real panel: a QFileDialog for one existing audio file, no folders.
class QtAudioFilePanel final : public AudioFilePanel {
public:
    explicit QtAudioFilePanel(QWidget* parent = nullptr) : parent_(parent) {}
    OpenPanelAnswer runModal(const QString& message) override;

private:
    QWidget* parent_;
};

} // namespace velmor
