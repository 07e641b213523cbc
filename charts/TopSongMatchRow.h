#pragma once

#include "charts/TopSongMatch.h"

#include <QList>
#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace velmor {

class TopSongsExportViewModel;

// One song of the export list: a checkbox for its selection, its title, artist and votes,
// and under it its candidate files (the chosen one marked; a click chooses another) or
// "No match found in library". It only shows and forwards: every change goes through the
// view model, addressed by the song's position.
class TopSongMatchRow : public QWidget {
    Q_OBJECT
public:
    TopSongMatchRow(qsizetype position, const TopSongMatch& match, TopSongsExportViewModel& viewModel,
                    QWidget* parent = nullptr);

    void setMatch(const TopSongMatch& match);
    const TopSongMatch& match() const { return match_; }
    qsizetype position() const { return position_; }

    // What the DJ sees, for tests and accessibility.
    QCheckBox* checkBox() const { return check_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* artistLabel() const { return artist_; }
    QLabel* votesLabel() const { return votes_; }
    // One clickable line per candidate, in order; its accessible name is the symbol it shows.
    const QList<QAbstractButton*>& candidateLines() const { return candidateLines_; }
    // The texts of a candidate line: title, "artist - album", duration (empty without one).
    QStringList candidateTexts(qsizetype index) const;
    // Shown only without candidates.
    QWidget* noMatchNotice() const { return noMatch_; }

private:
    void rebuildCandidates();

    qsizetype position_;
    TopSongMatch match_;
    TopSongsExportViewModel& viewModel_;
    QCheckBox* check_;
    QLabel* title_;
    QLabel* artist_;
    QLabel* votes_;
    QVBoxLayout* candidatesColumn_;
    QList<QAbstractButton*> candidateLines_;
    QWidget* noMatch_ = nullptr;
    bool built_ = false;
};

} // namespace velmor
