/*
 * Shows one export song with its library candidates and forwards every click to the export view
 * model, addressed by the song's position. The row keeps a copy of the last match it was given.
 * setMatch refreshes the checkbox and texts on every call, but rebuilds the candidate lines only
 * when the candidate list or the chosen index changed, so a plain tick toggle leaves them in
 * place. Each candidate line is a button whose child widgets ignore the mouse, so a click anywhere
 * on the line reaches the button.
 */
#include "charts/TopSongMatchRow.h"

#include "charts/TopSongsExportViewModel.h"
#include "platform/style/Colors.h"
#include "platform/style/ElidedLabel.h"
#include "platform/style/PlainToolTip.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/Text.h"
#include "platform/style/ToolTipWhenShown.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// Shared by the vote arrow and the no-match warning symbol.
constexpr int captionSymbol = 11;
// Left margin that sets the candidate lines in under the song's names.
constexpr int indent = 24;

// A candidate file: the mark of the chosen one, its title, artist and album, its length.
// The whole line is the click target.
class CandidateLine final : public QAbstractButton {
public:
    CandidateLine(const MusicLibraryFile& file, bool chosen, QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        const QString symbol = chosen ? u"checkmark.circle.fill"_s : u"circle"_s;
        // The symbol name doubles as the accessible name, so tests and screen readers can tell the
        // chosen line ("checkmark.circle.fill") from the others ("circle").
        setAccessibleName(symbol);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 2, 0, 2);
        line->setSpacing(8);
        auto* mark = new style::SymbolLabel(symbol, chosen ? style::color::blue() : style::color::secondary(),
                                            14, this);
        line->addWidget(mark, 0, Qt::AlignVCenter);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        title = style::elidedLabel(file.title, style::TextStyle::Caption, style::color::primary(), this,
                                   QFont::Medium);
        names->addWidget(title);
        // A file without an album reads "Artist - Unknown Album".
        detail = style::elidedLabel(file.artist + u" - "_s + file.album.value_or(u"Unknown Album"_s),
                                    style::TextStyle::Caption2, style::color::secondary(), this);
        names->addWidget(detail);
        line->addLayout(names, 1);
        // A file without duration text gets an empty label, which is hidden on the next line so it
        // takes no room; candidateTexts then reports an empty string for it.
        duration = style::plainLabel(TopSongsExportViewModel::durationText(file.duration).value_or(QString()),
                                     style::TextStyle::Caption2, style::color::secondary(), this);
        duration->setVisible(!duration->text().isEmpty());
        line->addWidget(duration, 0, Qt::AlignVCenter);
        // This must run after every child exists. Making each child transparent to the mouse lets
        // a press anywhere on the line land on the button itself, so clicked fires for the whole
        // line.
        for (QWidget* child : findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        style::forwardElidedToolTips(this);
    }

    QLabel* title;
    QLabel* detail;
    QLabel* duration;

protected:
    // Paints nothing of its own, so only the children are drawn, with no button frame or pressed
    // look.
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

TopSongMatchRow::TopSongMatchRow(qsizetype position, const TopSongMatch& match,
                                 TopSongsExportViewModel& viewModel, QWidget* parent)
    : QWidget(parent), position_(position), match_(match), viewModel_(viewModel) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(8);

    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    check_ = new QCheckBox(this);
    check_->setAccessibleName(u"Include in export"_s);
    // Connected to clicked rather than toggled, so the setChecked call in setMatch does not echo
    // back into the view model.
    connect(check_, &QCheckBox::clicked, this,
            [this](bool checked) { viewModel_.setSelected(position_, checked); });
    line->addWidget(check_, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    title_ = style::elidedLabel(QString(), style::TextStyle::Headline, style::color::primary(), this);
    artist_ = style::elidedLabel(QString(), style::TextStyle::Subheadline, style::color::secondary(), this);
    names->addWidget(title_);
    names->addWidget(artist_);
    line->addLayout(names, 1);
    // The whole texts in their tool tips, made when they show.
    style::setToolTipWhenShown(title_, [this] { return style::plainToolTip(match_.topSong.title); });
    style::setToolTipWhenShown(artist_, [this] { return style::plainToolTip(match_.topSong.artist); });
    auto* votesLine = new QHBoxLayout;
    votesLine->setSpacing(4);
    votesLine->addWidget(new style::SymbolLabel(u"arrow.up"_s, style::color::green(), captionSymbol, this), 0,
                         Qt::AlignVCenter);
    votes_ =
        style::plainLabel(QString(), style::TextStyle::Caption, style::color::green(), this, QFont::Bold);
    votesLine->addWidget(votes_, 0, Qt::AlignVCenter);
    line->addLayout(votesLine);
    column->addLayout(line);

    candidatesColumn_ = new QVBoxLayout;
    candidatesColumn_->setContentsMargins(indent, 0, 0, 0);
    candidatesColumn_->setSpacing(4);
    column->addLayout(candidatesColumn_);

    // This is the first fill: built_ is still false, so the candidate lines are built even though
    // match_ already equals match.
    setMatch(match);
}

void TopSongMatchRow::setMatch(const TopSongMatch& match) {
    // Compared before match_ is overwritten. Only the candidate list and the chosen index shape
    // the lines, so a change to isSelected or to the votes keeps the existing lines.
    const bool candidatesChanged = !built_ || match.potentialMatches != match_.potentialMatches ||
                                   match.selectedMatchIndex != match_.selectedMatchIndex;
    built_ = true;
    match_ = match;
    check_->setChecked(match_.isSelected);
    title_->setText(match_.topSong.title);
    artist_->setText(match_.topSong.artist);
    votes_->setText(QString::number(match_.topSong.totalVotes));
    if (candidatesChanged)
        rebuildCandidates();
}

void TopSongMatchRow::rebuildCandidates() {
    // Later: the line that was clicked may be the one announcing the change.
    QList<QWidget*> old(candidateLines_.cbegin(), candidateLines_.cend());
    if (noMatch_)
        old.append(noMatch_);
    // Removing each old widget from the layout and hiding it takes it out of view at once, before
    // the event loop deletes it.
    for (QWidget* widget : old) {
        candidatesColumn_->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    candidateLines_.clear();
    noMatch_ = nullptr;

    // With no candidates the row shows only the orange notice; noMatch_ is non-null exactly in
    // this case.
    if (match_.potentialMatches.isEmpty()) {
        noMatch_ = new QWidget(this);
        auto* notice = new QHBoxLayout(noMatch_);
        notice->setContentsMargins(0, 0, 0, 0);
        notice->setSpacing(6);
        notice->addWidget(new style::SymbolLabel(u"exclamationmark.triangle"_s, style::color::orange(),
                                                 captionSymbol, noMatch_));
        notice->addWidget(style::plainLabel(u"No match found in library"_s, style::TextStyle::Caption,
                                            style::color::orange(), noMatch_));
        notice->addStretch(1);
        candidatesColumn_->addWidget(noMatch_);
        return;
    }
    for (qsizetype i = 0; i < match_.potentialMatches.size(); ++i) {
        // The mark follows selectedMatchIndex. An empty index, or one outside the list, marks no
        // line.
        auto* candidate = new CandidateLine(match_.potentialMatches[i], match_.selectedMatchIndex == i, this);
        connect(candidate, &QAbstractButton::clicked, this,
                [this, i] { viewModel_.selectMatch(position_, i); });
        candidatesColumn_->addWidget(candidate);
        candidateLines_.append(candidate);
    }
}

QStringList TopSongMatchRow::candidateTexts(qsizetype index) const {
    // The static cast holds because rebuildCandidates puts only CandidateLine objects into
    // candidateLines_. index must be a valid line index.
    const auto* line = static_cast<const CandidateLine*>(candidateLines_.at(index));
    return {line->title->text(), line->detail->text(), line->duration->text()};
}

} // namespace velmor
