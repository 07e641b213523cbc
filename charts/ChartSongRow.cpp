#include "charts/ChartSongRow.h"

#include "platform/style/Colors.h"
#include "platform/style/ElidedLabel.h"
#include "platform/style/EmojiText.h"
#include "platform/style/PlainToolTip.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/Text.h"
#include "platform/style/TextStart.h"
#include "platform/style/ToolTipWhenShown.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// Symbol sizes that sit on the line of a text style.
constexpr int captionSymbol = 11;
constexpr int bodySymbol = 13;
constexpr int placeholderSymbol = 20;

QLabel* textLabel(bool singleLine, style::TextStyle textStyle, const QColor& color, QWidget* parent) {
    if (singleLine)
        return style::elidedLabel(QString(), textStyle, color, parent);
    QLabel* label = style::plainLabel(QString(), textStyle, color, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

ChartSongRow::ChartSongRow(Look look, int rank, const TopSong& song, QNetworkAccessManager* network,
                           QWidget* parent)
    : QWidget(parent), look_(std::move(look)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, look_.verticalMargin, 0, look_.verticalMargin);
    row->setSpacing(16);

    rankLabel_ =
        style::plainLabel(QString(), style::TextStyle::Title2, style::color::primary(), this, QFont::Bold);
    rankLabel_->setFixedWidth(50);
    rankLabel_->setAlignment(Qt::AlignCenter);
    row->addWidget(rankLabel_, 0, Qt::AlignVCenter);

    artwork_ = new ArtworkView(50, look_.artworkRadius, placeholderSymbol, look_.loadingLook, network, this);
    artwork_->setPlaceholderOpacity(look_.placeholderOpacity);
    row->addWidget(artwork_, 0, Qt::AlignVCenter);

    auto* names = new QVBoxLayout;
    names->setSpacing(look_.columnSpacing);
    title_ = textLabel(look_.singleLineTexts, style::TextStyle::Headline, style::color::primary(), this);
    artist_ =
        textLabel(look_.singleLineTexts, style::TextStyle::Subheadline, style::color::secondary(), this);
    // Stretches around the texts keep them together, centred on the artwork.
    names->addStretch(1);
    names->addWidget(title_);
    names->addWidget(artist_);
    names->addStretch(1);
    // The names take the flexible space, so long texts shorten (or wrap) instead of
    // widening the list.
    row->addLayout(names, 1);
    // The whole texts in their tool tips, made when they show.
    style::setToolTipWhenShown(title_, [this] { return style::plainToolTip(song_.title); });
    style::setToolTipWhenShown(artist_, [this] { return style::plainToolTip(song_.artist); });

    auto* counts = new QVBoxLayout;
    counts->setSpacing(look_.columnSpacing);
    counts->addStretch(1);
    auto* votesLine = new QHBoxLayout;
    votesLine->setSpacing(4);
    votesLine->addStretch(1);
    const QColor green = style::color::green();
    votesSymbol_ =
        new style::SymbolLabel(u"arrow.up"_s, green, look_.greenVotesLine ? captionSymbol : bodySymbol, this);
    votesLine->addWidget(votesSymbol_, 0, Qt::AlignVCenter);
    votes_ = look_.greenVotesLine ? style::plainLabel(QString(), style::TextStyle::Headline, green, this)
                                  : style::plainLabel(QString(), style::TextStyle::Body,
                                                      style::color::primary(), this, QFont::DemiBold);
    votesLine->addWidget(votes_, 0, Qt::AlignVCenter);
    counts->addLayout(votesLine);
    requests_ = style::plainLabel(QString(), style::TextStyle::Caption, style::color::secondary(), this);
    requests_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    counts->addWidget(requests_, 0, Qt::AlignRight);
    counts->addStretch(1);
    row->addLayout(counts);

    setEntry(rank, song);
}

void ChartSongRow::setEntry(int rank, const TopSong& song) {
    rank_ = rank;
    song_ = song;
    rankLabel_->setText(u"#"_s + QString::number(rank));
    style::setTextColor(rankLabel_, look_.rankColor(rank));
    artwork_->setArtwork(std::nullopt, song.artworkURL);
    // A one-line label draws emoji sequences whole itself, and shortens a long text by its start;
    // a wrapping one is told the drawn form, and of a text longer than is read only its start, so
    // that a guest's megabyte title is never wrapped whole.
    const auto shown = [this](const QString& text) {
        return look_.singleLineTexts ? text : style::drawnEmoji(style::readableStart(text));
    };
    title_->setText(shown(song.title));
    artist_->setText(shown(song.artist));
    votes_->setText(QString::number(song.totalVotes));
    requests_->setText(look_.requestCountText(song.requestCount));
}

} // namespace velmor
