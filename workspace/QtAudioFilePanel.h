#pragma once

#include "workspace/AudioFilePanel.h"

class QWidget;

namespace velmor {

// The real audio file panel: a QFileDialog for one existing audio file, no folders.
class QtAudioFilePanel final : public AudioFilePanel {
public:
    explicit QtAudioFilePanel(QWidget* parent = nullptr) : parent_(parent) {}
    OpenPanelAnswer runModal(const QString& message) override;

private:
    QWidget* parent_;
};

} // namespace velmor
