#pragma once

#include "library/SongMatch.h"

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <memory>

class QLabel;
class QNetworkAccessManager;
class QVBoxLayout;

namespace velmor {

class ArtworkView;
class EventDetailViewModel;
class FileSelectionRow;
namespace style {
class SymbolLabel;
}

// One entry of the request list: rank, score, artwork, title, artist, status, delete and
// expand buttons; expanded, the proposed files, the DJ's choice and the Browse and Skip
// or Include buttons. It only shows and forwards: every change goes through the view model.
class RequestWithMatchRow : public QWidget {
    Q_OBJECT

public:
    RequestWithMatchRow(SongMatch match, std::shared_ptr<EventDetailViewModel> viewModel,
                        QNetworkAccessManager* network, bool isExpanded, QWidget* parent = nullptr);

    // Shows the match as it is now (the row keeps its own expanded state).
    void setMatch(SongMatch match);
    const SongMatch& match() const { return match_; }

    bool isExpanded() const { return isExpanded_; }
    void setExpanded(bool expanded);
    void toggleExpanded() { setExpanded(!isExpanded_); }

    // 1 + the match's index in the view model's queue, 0 when it is not there.
    int position() const;

    // What the DJ sees, for tests and accessibility.
    QLabel* positionLabel() const { return position_; }
    QLabel* scoreLabel() const { return score_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* artistLabel() const { return artist_; }
    style::SymbolLabel* statusIcon() const { return status_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* expandButton() const { return expand_; }
    QWidget* detailSection() const { return detail_; }
    ArtworkView* artwork() const { return artwork_; }
    // Only while expanded.
    QPushButton* browseButton() const { return browse_; }
    QPushButton* skipButton() const { return skip_; }
    QList<FileSelectionRow*> fileRows() const;
    QStringList headings() const;

    // Follows the queue's order for the position text.
    void refreshPosition();

Q_SIGNALS:
    // The detail section was shown or hidden (by the DJ, or by choosing a file).
    void expandedChanged(bool expanded);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void buildHeader();
    void refreshHeader();
    void rebuildDetail();
    void chooseCandidate(const MusicLibraryFile& file);

    SongMatch match_;
    std::shared_ptr<EventDetailViewModel> viewModel_;
    QNetworkAccessManager* network_;
    bool isExpanded_ = true;

    QVBoxLayout* column_;
    QWidget* header_ = nullptr;
    ArtworkView* artwork_ = nullptr;
    QLabel* position_ = nullptr;
    QLabel* score_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* artist_ = nullptr;
    style::SymbolLabel* status_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* expand_ = nullptr;
    QWidget* detail_ = nullptr;
    QPointer<QPushButton> browse_;
    QPointer<QPushButton> skip_;
    bool pressedOnHeader_ = false;
};

} // namespace velmor
