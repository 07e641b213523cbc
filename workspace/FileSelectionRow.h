#pragma once

#include "library/MusicLibraryFile.h"

#include <QAbstractButton>
#include <QString>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace velmor {

class ArtworkView;
namespace style {
class SymbolLabel;
}

// One candidate audio file of a request: artwork, selection mark, name, album, length,
// BPM and path. The whole row is one borderless button; a click runs `onSelect`.
class FileSelectionRow : public QAbstractButton {
    Q_OBJECT

public:
    FileSelectionRow(MusicLibraryFile file, bool isSelected, std::function<void()> onSelect,
                     std::optional<QString> fallbackArtworkURL, QNetworkAccessManager* network,
                     QWidget* parent = nullptr);

    const MusicLibraryFile& file() const { return file_; }
    bool isSelected() const { return isSelected_; }
    ArtworkView* artwork() const { return artwork_; }
    style::SymbolLabel* selectionMark() const { return mark_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MusicLibraryFile file_;
    bool isSelected_;
    ArtworkView* artwork_;
    style::SymbolLabel* mark_;
};

} // namespace velmor
