/*
 * Checks the line parser and the importer's artist-and-title splitting against tables of playlist
 * texts, each case labelled with the rule it covers. Parsed tracks are reduced to artist, title
 * and path, so whole entry lists compare in one expectation. Further tests cover every Unicode
 * line break, which file-name extensions are dropped, and that each parse makes fresh random
 * upper-case UUIDs and logs a single count line.
 */
#include "sources/M3U8Parser.h"

#include "sources/M3U8PlaylistImporter.h"
#include "tests/sources/support/LogCapture.h"

#include <QSet>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

// Defaulted equality lets EXPECT_EQ compare vectors of entries field by field.
struct Entry {
    QString artist;
    QString title;
    QString path;
    bool operator==(const Entry&) const = default;
};

// gtest finds PrintTo by argument-dependent lookup, so a failed comparison prints entries as
// {artist | title | path} instead of raw bytes.
void PrintTo(const Entry& e, std::ostream* os) {
    *os << '{' << e.artist.toStdString() << " | " << e.title.toStdString() << " | " << e.path.toStdString()
        << '}';
}

std::vector<Entry> entries(const QString& text) {
    std::vector<Entry> out;
    for (const M3U8Track& track : M3U8Parser::parse(text))
        out.push_back({track.artist, track.title, track.filePath.value_or(u"<none>"_s)});
    return out;
}

// The artist expected when neither the info text nor the file name has a " - " separator.
const QString unknown = u"Unknown Artist"_s;

} // namespace

// Each line of a file text and the entries it gives, in order.
TEST(M3U8Parser, LinesGiveEntriesByTheFileRules) {
    // Each case pairs a whole file text with the complete entry list it must yield. An empty list
    // means the text makes no entries at all.
    const struct {
        const char* what;
        QString text;
        std::vector<Entry> expected;
    } cases[] = {
        {"info then path",
         u"#EXTM3U\n#EXTINF:215,Artist A - Song B\nmusic/one.mp3\n"_s,
         {{u"Artist A"_s, u"Song B"_s, u"music/one.mp3"_s}}},
        {"everything after the first comma",
         u"#EXTINF:-1 group=x,A, B - C\n/x/y.mp3"_s,
         {{u"A, B"_s, u"C"_s, u"/x/y.mp3"_s}}},
        {"info line without a comma changes nothing",
         u"#EXTINF:215\nmusic/Artist - Song.mp3"_s,
         {{u"Artist"_s, u"Song"_s, u"music/Artist - Song.mp3"_s}}},
        {"an earlier info stays pending",
         u"#EXTINF:10,Old - Info\n#EXTINF:215\nx.mp3"_s,
         {{u"Old"_s, u"Info"_s, u"x.mp3"_s}}},
        {"empty info: the file name",
         u"#EXTINF:-1,\n/x/Artist A - Song B.mp3"_s,
         {{u"Artist A"_s, u"Song B"_s, u"/x/Artist A - Song B.mp3"_s}}},
        {"blank info: the file name",
         u"#EXTINF:-1,  \t\n/x/Artist A - Song B.mp3"_s,
         {{u"Artist A"_s, u"Song B"_s, u"/x/Artist A - Song B.mp3"_s}}},
        {"info without separator is the title",
         u"#EXTINF:200,Intro\n/x/track01.mp3"_s,
         {{unknown, u"Intro"_s, u"/x/track01.mp3"_s}}},
        {"no info: folders never become the artist",
         u"/Users/dj/Artist A - Song B.mp3"_s,
         {{u"Artist A"_s, u"Song B"_s, u"/Users/dj/Artist A - Song B.mp3"_s}}},
        {"no info, separator only in a folder",
         u"Music/Artist - Live/track01.mp3"_s,
         {{unknown, u"track01"_s, u"Music/Artist - Live/track01.mp3"_s}}},
        {"no info, no separator", u"clip.mp3"_s, {{unknown, u"clip"_s, u"clip.mp3"_s}}},
        {"a Windows path",
         u"C:\\Music\\Artist - Song.mp3"_s,
         {{u"Artist"_s, u"Song"_s, u"C:\\Music\\Artist - Song.mp3"_s}}},
        {"a web address",
         u"https://cdn.example/a/Artist - Song.mp3?x=1"_s,
         {{u"Artist"_s, u"Song"_s, u"https://cdn.example/a/Artist - Song.mp3?x=1"_s}}},
        {"CRLF",
         u"#EXTM3U\r\n#EXTINF:215,Artist A - Song B\r\nmusic/one.mp3\r\n"_s,
         {{u"Artist A"_s, u"Song B"_s, u"music/one.mp3"_s}}},
        {"blanks, tabs and Unicode spaces around lines",
         u"  #EXTM3U \n\t#EXTINF:1,A - B\t \n\u00A0 b.mp3 \u3000\n\n \n"_s,
         {{u"A"_s, u"B"_s, u"b.mp3"_s}}},
        {"lower-case directives are comments",
         u"#extm3u\n#extinf:10,A - B\nsong.mp3"_s,
         {{unknown, u"song"_s, u"song.mp3"_s}}},
        {"the second info line wins",
         u"#EXTINF:1,A - B\n#EXTINF:1,C - D\nx.mp3"_s,
         {{u"C"_s, u"D"_s, u"x.mp3"_s}}},
        {"comments keep the pending info",
         u"#EXTINF:1,A - B\n#EXTVLCOPT:network-caching=1000\nx.mp3"_s,
         {{u"A"_s, u"B"_s, u"x.mp3"_s}}},
        {"an info at the end makes no entry", u"a.mp3\n#EXTINF:1,A - B\n"_s, {{unknown, u"a"_s, u"a.mp3"_s}}},
        {"the info is used once",
         u"#EXTINF:1,A - B\nx.mp3\ny.mp3"_s,
         {{u"A"_s, u"B"_s, u"x.mp3"_s}, {unknown, u"y"_s, u"y.mp3"_s}}},
        {"later separators stay in the title",
         u"#EXTINF:1,Artist - Title - Remix\nx.mp3"_s,
         {{u"Artist"_s, u"Title - Remix"_s, u"x.mp3"_s}}},
        {"non-Latin text",
         u"#EXTINF:1,YOASOBI - 夜に駆ける\n夜.flac"_s,
         {{u"YOASOBI"_s, u"夜に駆ける"_s, u"夜.flac"_s}}},
        {"only the header", u"#EXTM3U"_s, {}},
        {"only line breaks and blanks", u"\n\r\n \t \n"_s, {}},
    };
    // All cases share one expectation, so the label is streamed with any mismatch to name the
    // failing rule.
    for (const auto& c : cases)
        EXPECT_EQ(entries(c.text), c.expected) << c.what;
}

// Every line-break character ends a line, not only the line feed.
TEST(M3U8Parser, EveryUnicodeLineBreakEndsALine) {
    // Each of the seven characters, including NEL and the Unicode line and paragraph separators,
    // is used alone as the only break in the text.
    for (const char16_t lineBreak : {u'\n', u'\v', u'\f', u'\r', u'\u0085', u'\u2028', u'\u2029'}) {
        const QString text =
            u"#EXTINF:1,A - B"_s + QChar(lineBreak) + u"b.mp3"_s + QChar(lineBreak) + u"c.mp3"_s;
        // The first path takes the pending info. The second has none, so it gets the unknown
        // artist and its file name without ".mp3" as title.
        const std::vector<Entry> expected{{u"A"_s, u"B"_s, u"b.mp3"_s}, {unknown, u"c"_s, u"c.mp3"_s}};
        EXPECT_EQ(entries(text), expected) << "U+" << std::hex << int(lineBreak);
    }
}

// The artist and title of an info text and a path line.
TEST(M3U8Parser, SplitsArtistAndTitle) {
    // info is nullopt when no info line came before the path, and empty when the info line had
    // nothing after its comma.
    const struct {
        std::optional<QString> info;
        QString path;
        ArtistAndTitle expected;
    } cases[] = {
        {u"Artist - Title - Remix"_s, u"x.mp3"_s, {u"Artist"_s, u"Title - Remix"_s}},
        {u" - Title"_s, u"x.mp3"_s, {u""_s, u"Title"_s}},
        {u"Intro"_s, u"/x/Artist - Song.mp3"_s, {unknown, u"Intro"_s}},
        {u""_s, u"/x/Artist A - Song B.mp3"_s, {u"Artist A"_s, u"Song B"_s}},
        {std::nullopt, u"Music/Artist - Song.mp3"_s, {u"Artist"_s, u"Song"_s}},
        {std::nullopt, u".hidden"_s, {unknown, u".hidden"_s}},
        {std::nullopt, u"Music/"_s, {unknown, u"Music"_s}},
        {std::nullopt, u"/"_s, {unknown, u"/"_s}},
        {u""_s, u"/"_s, {unknown, u""_s}},
        {u"A-B"_s, u"x.mp3"_s, {unknown, u"A-B"_s}},
    };
    // Splitting happens only on " - " with its spaces, so "A-B" stays whole. " - Title" gives an
    // empty artist, not the unknown one. An info text without a separator beats a path that has
    // one.
    for (const auto& c : cases)
        EXPECT_EQ(M3U8PlaylistImporter::splitArtistAndTitle(c.info, c.path), c.expected)
            << c.info.value_or(u"<none>"_s).toStdString() << " / " << c.path.toStdString();
}

// A file name loses its extension only where it ends in a media or playlist one, in any case;
// a dot anywhere else is part of the name.
TEST(M3U8Parser, RemovesOnlyAMediaOrPlaylistExtension) {
    // No info text here. Dots inside names and a trailing dot survive. ".mp3#t=10" is dropped
    // together with its fragment, while "?x=1" after a non-media suffix stays in the title.
    const struct {
        QString path;
        ArtistAndTitle expected;
    } cases[] = {
        {u"Dr. Vale - Still M.I.R.A"_s, {u"Dr. Vale"_s, u"Still M.I.R.A"_s}},
        {u"https://radio.example/live/The Tides - Mr. Lighthouse"_s, {u"The Tides"_s, u"Mr. Lighthouse"_s}},
        {u"Music/Mr. Lighthouse.mp3"_s, {unknown, u"Mr. Lighthouse"_s}},
        {u"Music/Song.tar.gz"_s, {unknown, u"Song.tar.gz"_s}},
        {u"Music/Vol. 2"_s, {unknown, u"Vol. 2"_s}},
        {u"Music/Song."_s, {unknown, u"Song."_s}},
        {u"https://cdn.example/a/Song.mp3#t=10"_s, {unknown, u"Song"_s}},
        {u"https://cdn.example/a/v1.2?x=1"_s, {unknown, u"v1.2?x=1"_s}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(M3U8PlaylistImporter::splitArtistAndTitle(std::nullopt, c.path), c.expected)
            << c.path.toStdString();
    // Appending each extension gives names like "Still M.I.R.A.mp3". Only the last dot and the
    // extension go, keeping the abbreviation's inner dots. The list mixes letter case to cover
    // case-insensitive matching.
    for (const QString& extension : {u"mp3"_s, u"M4A"_s, u"aac"_s, u"Flac"_s, u"wav"_s, u"aif"_s, u"AIFF"_s,
                                     u"alac"_s, u"ogg"_s, u"opus"_s, u"wma"_s, u"mp4"_s, u"m3u"_s, u"M3U8"_s})
        EXPECT_EQ(M3U8PlaylistImporter::splitArtistAndTitle(
                      std::nullopt, QString(u"x/Dr. Vale - Still M.I.R.A."_s + extension)),
                  (ArtistAndTitle{u"Dr. Vale"_s, u"Still M.I.R.A"_s}))
            << extension.toStdString();
}

// Every entry gets a fresh upper-case UUID; the parse logs its count.
TEST(M3U8Parser, FreshIdsAndOneLogLine) {
    // The capture spans both parses, so both count lines are collected.
    test::LogCapture log;
    const QList<M3U8Track> first = M3U8PlaylistImporter::parseM3U8(u"a.mp3\na.mp3"_s);
    const QList<M3U8Track> second = M3U8PlaylistImporter::parseM3U8(u"a.mp3\na.mp3"_s);
    // One line per parse, each with its count of 2, and nothing logged per entry.
    EXPECT_EQ(log.lines(),
              QStringList({u"📥 Parsed 2 tracks from M3U8 file"_s, u"📥 Parsed 2 tracks from M3U8 file"_s}));
    ASSERT_EQ(first.size(), 2);
    // A set of four distinct ids shows that the two identical lines get different ids and that the
    // second parse repeats none of the first.
    const QSet<QString> ids{first[0].id, first[1].id, second[0].id, second[1].id};
    EXPECT_EQ(ids.size(), 4);
    for (const QString& id : ids) {
        // 36 characters is the hyphenated UUID text without braces.
        EXPECT_EQ(id.size(), 36);
        EXPECT_EQ(id, id.toUpper());
        const QUuid uuid = QUuid::fromString(id);
        // Version Random and the DCE variant are the markers of a random version 4 UUID.
        EXPECT_EQ(uuid.version(), QUuid::Random) << id.toStdString();
        EXPECT_EQ(uuid.variant(), QUuid::DCE) << id.toStdString();
    }
}
