/*
 * Builds one request row as a header built once and a detail section that is torn down and rebuilt
 * whenever the expanded state or a choice-related field of the match changes. The constructor
 * builds the header, refreshHeader fills it from match_, and rebuildDetail adds the detail below
 * it in column_. setMatch always refreshes the header but rebuilds the detail only when
 * candidates, chosen file, skip flag or artwork URL differ. Delete, Browse, Skip or Include and
 * the candidate rows pass their action to the shared view model by id. The row changes only its
 * own expanded state, which it reports through expandedChanged.
 */
#include "workspace/RequestWithMatchRow.h"

#include "platform/artwork/ArtworkView.h"
#include "platform/style/Buttons.h"
#include "platform/style/Colors.h"
#include "platform/style/ElidedLabel.h"
#include "platform/style/Symbol.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/SymbolTextButton.h"
#include "platform/style/Text.h"
#include "workspace/EventDetailViewModel.h"
#include "workspace/FileArtwork.h"
#include "workspace/FileSelectionRow.h"
#include "workspace/RequestStatus.h"
#include "workspace/SongMatchChoice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// Sizes of the symbols drawn in a text style.
constexpr int title2Symbol = 20;
// Used both for icon sizes and, through plainSymbolButton, for the fixed size of the delete and
// expand buttons.
constexpr int title3Symbol = 17;
// The detail section lines up under the title column: artwork 70 + spacing 16.
constexpr int detailIndent = 86;

QLabel* heading(const QString& text, QWidget* parent) {
    return style::plainLabel(text, style::TextStyle::Title3, style::color::secondary(), parent,
                             QFont::DemiBold);
}

QPushButton* actionButton(const QString& text, const QString& symbol, QWidget* parent) {
    QPushButton* button = style::symbolTextButton(text, symbol, style::ControlSize::Large, parent);
    button->setFont(style::textFont(style::TextStyle::Body));
    return button;
}

QPushButton* plainSymbolButton(const QString& symbol, const QColor& color, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setIcon(style::symbolIcon(symbol, color, title3Symbol));
    button->setIconSize(QSize(title3Symbol, title3Symbol));
    style::applyPlain(button);
    // The button is 8 larger than its icon each way: with title3Symbol at 17 it is fixed at 25 by
    // 25.
    button->setFixedSize(title3Symbol + 8, title3Symbol + 8);
    return button;
}

} // namespace

RequestWithMatchRow::RequestWithMatchRow(SongMatch match, std::shared_ptr<EventDetailViewModel> viewModel,
                                         QNetworkAccessManager* network, bool isExpanded, QWidget* parent)
    : QWidget(parent), match_(std::move(match)), viewModel_(std::move(viewModel)), network_(network),
      isExpanded_(isExpanded) {
    column_ = new QVBoxLayout(this);
    // These margins and this spacing are part of the row's size hint, which RequestRowHeights also
    // reads from a hidden row, so measured and real heights agree.
    column_->setContentsMargins(0, 8, 0, 8);
    column_->setSpacing(12);
    // Order matters: refreshHeader uses the labels and buttons buildHeader creates, and
    // rebuildDetail must come last so the detail lands below the header in column_.
    buildHeader();
    refreshHeader();
    rebuildDetail();
}

void RequestWithMatchRow::buildHeader() {
    header_ = new QWidget(this);
    header_->setObjectName(u"requestRowHeader"_s);
    header_->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    // network_ may be null here, as it is for the measuring rows RequestRowHeights builds.
    artwork_ = new ArtworkView(70, 8, 22, ArtworkView::LoadingLook::bareSymbol, network_, header_);
    row->addWidget(artwork_, 0, Qt::AlignVCenter);

    auto* rankAndScore = new QHBoxLayout;
    rankAndScore->setSpacing(16);
    position_ = style::plainLabel(QString(), style::TextStyle::Title2, style::color::secondary(), header_,
                                  QFont::Bold);
    position_->setAlignment(Qt::AlignCenter);
    // A fixed width gives a rank of "#9" and one of "#120" the same room, so the title column
    // starts at the same place in every row.
    position_->setFixedWidth(50);
    rankAndScore->addWidget(position_, 0, Qt::AlignVCenter);
    auto* score = new QHBoxLayout;
    score->setSpacing(4);
    score->addWidget(new style::SymbolLabel(u"arrow.up"_s, style::color::green(), title3Symbol, header_), 0,
                     Qt::AlignVCenter);
    score_ = style::plainLabel(QString(), style::TextStyle::Title3, style::color::secondary(), header_);
    score->addWidget(score_, 0, Qt::AlignVCenter);
    rankAndScore->addLayout(score);
    row->addLayout(rankAndScore);

    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    style::ElidedLabel* title = style::elidedLabel(QString(), style::TextStyle::Title2,
                                                   style::color::primary(), header_, QFont::DemiBold);
    // The whole title in its tooltip, shortened or not, made when the tooltip shows.
    title->setWholeTextToolTipAlways(true);
    title_ = title;
    artist_ = style::elidedLabel(QString(), style::TextStyle::Title3, style::color::secondary(), header_);
    names->addStretch(1);
    names->addWidget(title_);
    names->addWidget(artist_);
    names->addStretch(1);
    // The title column takes the flexible space, so long texts shorten instead of widening the list.
    row->addLayout(names, 1);

    status_ = new style::SymbolLabel(u"circle"_s, style::color::secondary(), title2Symbol, header_);
    row->addWidget(status_, 0, Qt::AlignVCenter);

    delete_ = plainSymbolButton(u"trash"_s, style::color::red(), header_);
    delete_->setToolTip(u"Delete request"_s);
    delete_->setAccessibleName(u"Delete request"_s);
    // Deletion goes by the request's id, not the match's id.
    connect(delete_, &QPushButton::clicked, this, [this] {
        // Runs on in its own task; the row leaves the list when the view model drops the match.
        viewModel_->deleteRequest(match_.request.id);
    });
    row->addWidget(delete_, 0, Qt::AlignVCenter);

    expand_ = plainSymbolButton(u"chevron.up"_s, style::color::primary(), header_);
    connect(expand_, &QPushButton::clicked, this, &RequestWithMatchRow::toggleExpanded);
    row->addWidget(expand_, 0, Qt::AlignVCenter);

    column_->addWidget(header_);
}

// The artwork is the chosen file's artwork when there is one, with the request's artwork URL
// passed as fallback; the expand icon and its accessible name follow isExpanded_.
void RequestWithMatchRow::refreshHeader() {
    const std::optional<MusicLibraryFile> chosen = chosenFile(match_);
    artwork_->setArtwork(chosen ? fileArtwork(*chosen) : std::nullopt, match_.request.artworkURL);
    refreshPosition();
    score_->setText(QString::number(match_.request.score));
    title_->setText(match_.request.title);
    artist_->setText(match_.request.artist);
    const RequestStatus status = requestStatus(match_);
    status_->setSymbol(status.symbol, status.color);
    // The accessible name is the symbol's name string itself, for example "circle.dashed" for a
    // match with candidates but no file.
    status_->setAccessibleName(status.symbol);
    expand_->setIcon(style::symbolIcon(isExpanded_ ? u"chevron.up"_s : u"chevron.down"_s,
                                       style::color::primary(), title3Symbol));
    expand_->setAccessibleName(isExpanded_ ? u"Collapse"_s : u"Expand"_s);
}

// A linear scan of the view model's queue on every call: for a match at index 2 it returns 3, and
// for one no longer in the queue it returns 0.
int RequestWithMatchRow::position() const {
    const QList<SongMatch>& matches = viewModel_->songMatches();
    for (qsizetype i = 0; i < matches.size(); ++i) {
        if (matches[i].id == match_.id)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

void RequestWithMatchRow::refreshPosition() {
    // A match missing from the queue shows "#0".
    position_->setText(u"#"_s + QString::number(position()));
}

void RequestWithMatchRow::setMatch(SongMatch match) {
    // Title, artist and score are header-only, so a change of just those keeps the existing detail
    // widgets. The artwork URL counts because every file row in the detail takes it as fallback.
    const bool detailChanged =
        !(match.potentialMatches == match_.potentialMatches) || match.selectedFile != match_.selectedFile ||
        match.isSkipped != match_.isSkipped || match.request.artworkURL != match_.request.artworkURL;
    match_ = std::move(match);
    refreshHeader();
    if (detailChanged)
        rebuildDetail();
}

void RequestWithMatchRow::setExpanded(bool expanded) {
    // An unchanged state neither rebuilds the detail nor emits.
    if (expanded == isExpanded_)
        return;
    isExpanded_ = expanded;
    refreshHeader();
    rebuildDetail();
    // Emitted after the detail is rebuilt and shown, so a slot that reads the row already sees the
    // new section.
    Q_EMIT expandedChanged(expanded);
}

QList<FileSelectionRow*> RequestWithMatchRow::fileRows() const {
    // Empty while collapsed; findChildren also searches nested children, so every file row in the
    // section is found.
    return detail_ ? detail_->findChildren<FileSelectionRow*>() : QList<FileSelectionRow*>();
}

QStringList RequestWithMatchRow::headings() const {
    QStringList texts;
    if (!detail_)
        return texts;
    // Headings are found by the object name addHeading gives them, so labels without that name,
    // such as the "no matches" text, are not listed.
    for (QLabel* label : detail_->findChildren<QLabel*>(u"heading"_s))
        texts.append(label->text());
    return texts;
}

void RequestWithMatchRow::rebuildDetail() {
    if (detail_) {
        // Deleted later: a click inside the old section may be what led here.
        detail_->hide();
        column_->removeWidget(detail_);
        // browse_ and skip_ point into this old section; being QPointers, they clear once its
        // deferred deletion runs.
        detail_->deleteLater();
        detail_ = nullptr;
    }
    // Collapsed, the row has no detail section at all and detail_ stays null.
    if (!isExpanded_)
        return;

    detail_ = new QWidget(this);
    detail_->setObjectName(u"requestRowDetail"_s);
    auto* column = new QVBoxLayout(detail_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A divider with 8 of space above and below separates the detail from the header.
    column->addSpacing(8);
    column->addWidget(style::divider(Qt::Horizontal, detail_));
    column->addSpacing(8);

    auto* choice = new QVBoxLayout;
    choice->setContentsMargins(detailIndent, 0, 0, 0);
    choice->setSpacing(12);
    const std::optional<MusicLibraryFile> chosen = chosenFile(match_);
    // Every file row of the section gets the request's artwork URL as its fallback.
    const std::optional<QString> fallback = match_.request.artworkURL;
    auto addHeading = [&](const QString& text) {
        QLabel* label = heading(text, detail_);
        label->setObjectName(u"heading"_s);
        choice->addWidget(label);
    };
    auto addCandidate = [&](const MusicLibraryFile& file) {
        // The lambda captures the file by value because it runs on a later click, long after this
        // function and its loop variable are gone.
        auto* row = new FileSelectionRow(
            file, false, [this, file] { chooseCandidate(file); }, fallback, network_, detail_);
        choice->addWidget(row);
    };
    // Three cases, matching the sections RequestRowHeights tells apart. With candidates A, B, C
    // and B chosen, the rows are B under "Selected File:", then A and C under "Other Library
    // Matches:".
    if (chosen) {
        addHeading(u"Selected File:"_s);
        choice->addWidget(new FileSelectionRow(
            *chosen, true, [] {}, fallback, network_, detail_));
        if (!match_.potentialMatches.isEmpty()) {
            choice->addSpacing(8);
            addHeading(u"Other Library Matches:"_s);
            for (const MusicLibraryFile& file : match_.potentialMatches) {
                if (file.id != chosen->id)
                    addCandidate(file);
            }
        }
    } else if (!match_.potentialMatches.isEmpty()) {
        addHeading(u"Library Matches:"_s);
        for (const MusicLibraryFile& file : match_.potentialMatches)
            addCandidate(file);
    } else {
        auto* none = new QHBoxLayout;
        none->setSpacing(8);
        none->addWidget(
            new style::SymbolLabel(u"magnifyingglass"_s, style::color::orange(), title3Symbol, detail_));
        QLabel* text = style::plainLabel(u"No matches found in your library"_s, style::TextStyle::Title3,
                                         style::color::secondary(), detail_);
        // Named so that the "no matches" text can be found among the section's children.
        text->setObjectName(u"noMatches"_s);
        none->addWidget(text);
        none->addStretch(1);
        choice->addLayout(none);
    }
    column->addLayout(choice);

    // The column's usual gap plus 8 extra.
    column->addSpacing(16);
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(detailIndent, 0, 0, 0);
    actions->setSpacing(12);
    browse_ = actionButton(u"Browse..."_s, u"folder"_s, detail_);
    connect(browse_, &QPushButton::clicked, this, [this] { viewModel_->browseForFile(match_.id); });
    actions->addWidget(browse_);
    // The label follows the skip flag, and since setMatch rebuilds the detail when that flag
    // changes, the label stays current.
    skip_ = match_.isSkipped ? actionButton(u"Include"_s, u"arrow.uturn.backward"_s, detail_)
                             : actionButton(u"Skip"_s, u"forward.fill"_s, detail_);
    // The row does not flip its own flag; the new state arrives through setMatch.
    connect(skip_, &QPushButton::clicked, this, [this] { viewModel_->toggleSkip(match_.id); });
    actions->addWidget(skip_);
    actions->addStretch(1);
    column->addLayout(actions);

    column_->addWidget(detail_);
    // Shown now, not when the layout gets to it, so the row's size hint counts it at once.
    detail_->show();
}

void RequestWithMatchRow::chooseCandidate(const MusicLibraryFile& file) {
    // Copied first, so selectFile gets an id independent of match_, which a setMatch run during
    // that call could replace.
    const QString matchId = match_.id;
    viewModel_->selectFile(file, matchId);
    // Collapsing here rebuilds the detail while this click is still being handled inside it, which
    // is why rebuildDetail deletes the old section later.
    setExpanded(false);
}

void RequestWithMatchRow::mousePressEvent(QMouseEvent* event) {
    // header_ is a direct child of the row, so its geometry and the event position are in the same
    // coordinates.
    pressedOnHeader_ =
        event->button() == Qt::LeftButton && header_->geometry().contains(event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void RequestWithMatchRow::mouseReleaseEvent(QMouseEvent* event) {
    // A click on the header that no button inside took toggles the detail section.
    if (pressedOnHeader_ && event->button() == Qt::LeftButton &&
        header_->geometry().contains(event->position().toPoint())) {
        toggleExpanded();
    }
    // Cleared on every release, so a press that started elsewhere cannot make a later release
    // toggle.
    pressedOnHeader_ = false;
    QWidget::mouseReleaseEvent(event);
}

} // namespace velmor
