#include "charts/EventTypeTopSongRow.h"
#include "charts/TopSongRow.h"
#include "platform/style/Colors.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/TextStart.h"
#include "tests/charts/fixtures/ChartsStack.h"
#include "tests/support/DrawnText.h"
#include "tests/support/MegabyteTexts.h"
#include "tests/support/ShownText.h"

#include <QElapsedTimer>
#include <QLabel>
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

QColor textColor(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

TopSong withArtwork(std::optional<QString> url) {
    TopSong song = chartSong(u"Title"_s, u"Artist"_s, 3);
    song.artworkURL = std::move(url);
    return song;
}

} // namespace

// The top-100 row: "#" and the rank, yellow, gray and orange for the top three, then the primary
// colour; "1 request", every other count with an "s"; the votes line in green.
TEST(ChartRows, TopSongRow) {
    const struct {
        int rank;
        qint64 requests;
        QColor color;
        QString requestText;
    } cases[] = {
        {1, 1, style::color::yellow(), u"1 request"_s},
        {2, 0, style::color::grey(), u"0 requests"_s},
        {3, 2, style::color::orange(), u"2 requests"_s},
        {4, -1, style::color::primary(), u"-1 requests"_s},
        {100, 12, style::color::primary(), u"12 requests"_s},
    };
    for (const auto& c : cases) {
        TopSongRow row(c.rank, chartSong(u"Song"_s, u"Artist"_s, -7, c.requests), nullptr);
        EXPECT_EQ(row.rankLabel()->text(), u"#"_s + QString::number(c.rank));
        EXPECT_EQ(textColor(row.rankLabel()), c.color) << c.rank;
        EXPECT_EQ(row.requestsLabel()->text(), c.requestText);
        EXPECT_EQ(row.votesLabel()->text(), u"-7"_s);
        EXPECT_EQ(textColor(row.votesLabel()), style::color::green());
    }
}

// The event-type row: every rank in the secondary colour, "N requests" for every count, only the
// votes symbol green.
TEST(ChartRows, EventTypeTopSongRow) {
    for (const qint64 requests : {0, 1, 2}) {
        EventTypeTopSongRow row(1, chartSong(u"Song"_s, u"Artist"_s, 4, requests), nullptr);
        EXPECT_EQ(textColor(row.rankLabel()), style::color::secondary());
        EXPECT_EQ(row.requestsLabel()->text(), QString::number(requests) + u" requests"_s);
        EXPECT_EQ(textColor(row.votesLabel()), style::color::primary());
        EXPECT_EQ(row.votesSymbol()->symbol(), u"arrow.up"_s);
    }
}

// A song's title and artist that look like markup show in the row's tool tips as the guests
// wrote them.
TEST(ChartRows, MarkupShowsAsWrittenInTheToolTips) {
    const QString title = u"<b>hi</b>"_s;
    const QString artist = u"<table width=3000>"_s;
    TopSongRow row(1, chartSong(title, artist, 3), nullptr);
    row.resize(600, row.sizeHint().height());
    row.show();
    expectToolTipAsWritten(row.titleLabel(), title);
    expectToolTipAsWritten(row.artistLabel(), artist);
}

// A guest's title of a megabyte, in any script, costs the window no freeze in a top-100 row (one
// line) or an event-type row (wrapped): each row made, laid out, drawn and its title's tool tip
// shown take well under a second together; the one-line title shows its start shortened with
// "…", the wrapped one wraps a readable start of it ending in "…", and each tool tip reads that.
TEST(ChartRows, AMegabyteTitleDoesNotFreezeTheWindow) {
    for (const QString& title : megabyteTexts()) {
        SCOPED_TRACE(title.left(16).toStdString());
        QElapsedTimer taken;
        taken.start();
        TopSongRow top(1, chartSong(title, u"Artist"_s, 3), nullptr);
        EventTypeTopSongRow byType(1, chartSong(title, u"Artist"_s, 3), nullptr);
        QStringList tips;
        for (ChartSongRow* row : std::initializer_list<ChartSongRow*>{&top, &byType}) {
            row->resize(600, row->sizeHint().height());
            row->show();
            row->grab();
            tips.append(tooltipShown(row->titleLabel(), row->titleLabel()));
        }
        EXPECT_LT(taken.elapsed(), 1000);
        expectStartShortened(top.titleLabel(), title);
        QString wrapped = byType.titleLabel()->text();
        ASSERT_TRUE(wrapped.endsWith(u"…"_s));
        wrapped.chop(1);
        EXPECT_TRUE(title.startsWith(wrapped));
        EXPECT_LE(wrapped.size(), style::readableLength);
        EXPECT_EQ(tips[1].remove(u'\n').toStdString(), byType.titleLabel()->text().toStdString());
    }
}

// A top-100 row of a megabyte title and artist, in any script, costs about what a row of the
// starts it shows costs: made, laid out and drawn twice, its tool tips made only when they show.
// Made at once, a tool tip of colour emoji took a twentieth of a second, for each text of each
// row, and its labels laid out starts as wide as the screen.
TEST(ChartRows, AMegabyteTopSongRowCostsWhatItsShownStartsCost) {
    const auto cost = [](const QString& title, const QString& artist) {
        qint64 fastest = std::numeric_limits<qint64>::max();
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer taken;
            taken.start();
            TopSongRow row(1, chartSong(title, artist, 3), nullptr);
            row.resize(600, row.sizeHint().height());
            row.show();
            row.grab();
            row.grab();
            fastest = std::min(fastest, taken.nsecsElapsed());
        }
        return fastest;
    };
    for (const QString& text : megabyteTexts()) {
        SCOPED_TRACE(text.left(16).toStdString());
        TopSongRow shown(1, chartSong(text, text, 3), nullptr);
        shown.resize(600, shown.sizeHint().height());
        shown.show();
        // As long starts as the row shows, and a little more, so they are shortened too.
        const QString title = style::textStart(text, shownText(shown.titleLabel()).size() + 16);
        const QString artist = style::textStart(text, shownText(shown.artistLabel()).size() + 16);
        const qint64 ofStarts = cost(title, artist);
        const qint64 ofWhole = cost(text, text);
        EXPECT_LT(ofWhole, 2 * ofStarts + 5'000'000)
            << "the whole texts " << ofWhole / 1000 << " µs, their shown starts " << ofStarts / 1000 << " µs";
    }
}

// A rainbow flag written with its presentation selector and a technologist with a skin tone,
// in the title of a top-100 row (one line) and of an event-type row (wrapped), are each drawn
// whole, as one run of the colour emoji font.
TEST(ChartRows, EmojiSequencesDrawnWhole) {
    const QStringList sequences{u"🏳️‍🌈"_s, u"👩🏽‍💻"_s};
    const QString title = u"Pride Anthem "_s + sequences.join(u' ');
    TopSongRow top(1, chartSong(title, u"Artist"_s, 3), nullptr);
    EventTypeTopSongRow byType(1, chartSong(title, u"Artist"_s, 3), nullptr);
    for (ChartSongRow* row : std::initializer_list<ChartSongRow*>{&top, &byType}) {
        row->resize(600, row->sizeHint().height());
        row->show();
        QStringList runs;
        for (const DrawnText& run : drawnTexts(row->titleLabel()))
            runs.append(run.text);
        for (const QString& sequence : sequences) {
            const qsizetype holding = std::count_if(runs.begin(), runs.end(), [&](const QString& run) {
                return run.contains(sequence.left(2)) || run.contains(sequence.right(2));
            });
            EXPECT_EQ(holding, 1) << runs.join(u" | "_s).toStdString();
        }
    }
}

// Artwork: the placeholder without an address, for one that is no valid URL and for one that is not
// https (guests' addresses are loaded over https only); while an https image loads the top-100 row
// keeps its placeholder and the event-type row shows the bare symbol.
TEST(ChartRows, ArtworkPlaceholders) {
    using Shown = ArtworkView::Shown;
    const struct {
        std::optional<QString> url;
        Shown top;
        Shown byType;
    } cases[] = {
        {std::nullopt, Shown::placeholder, Shown::placeholder},
        {u"not a url at all"_s, Shown::placeholder, Shown::placeholder},
        {u"file:///etc/passwd"_s, Shown::placeholder, Shown::bareSymbol},
        {u"https://art.example/cover.jpg"_s, Shown::placeholder, Shown::bareSymbol},
    };
    for (const auto& c : cases) {
        TopSongRow top(1, withArtwork(c.url), nullptr);
        EventTypeTopSongRow byType(1, withArtwork(c.url), nullptr);
        EXPECT_EQ(top.artwork()->shown(), c.top) << c.url.value_or(u"-"_s).toStdString();
        EXPECT_EQ(byType.artwork()->shown(), c.byType) << c.url.value_or(u"-"_s).toStdString();
    }
}
