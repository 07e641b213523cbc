#include "library/SongMatcher.h"

#include "library/MusicLibraryScanner.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::matching;

namespace {

MusicLibraryFile file(const QString& fileName, const QString& title, const QString& artist,
                      std::optional<QString> album = std::nullopt) {
    MusicLibraryFile f;
    f.filePath = u"/m/"_s + fileName;
    f.id = MusicLibraryFile::makeId(f.filePath);
    f.fileName = fileName;
    f.title = title;
    f.artist = artist;
    f.album = std::move(album);
    return f;
}

// The rules applied file by file, as written: the reference the index must equal.
QList<MusicLibraryFile> reference(const MusicLibraryCache& cache, const QString& title, const QString& artist,
                                  qsizetype limit, bool cleanOnly) {
    QList<MatchCandidate> candidates;
    for (const MusicLibraryFile& f : cache.files) {
        const auto [rt, ft] = comparedForms(title, f.title);
        const auto [ra, fa] = comparedForms(artist, f.artist);
        const bool clean = isCleanVersion(f);
        if (cleanOnly && isExplicitVersion(f))
            continue;
        if (ft == rt && fa == ra) {
            candidates.append({f, 1.0, clean});
            continue;
        }
        const double score = similarity(ra, fa, 0.25) * 0.4 + similarity(rt, ft, 0.4) * 0.6;
        if (score >= 0.7)
            candidates.append({f, score, clean});
    }
    sortCandidates(candidates, cleanOnly);
    QList<MusicLibraryFile> result;
    for (qsizetype i = 0; i < std::min(limit, candidates.size()); ++i)
        result.append(candidates.at(i).file);
    return result;
}

QList<MusicLibraryFile> match(const MusicLibraryCache& cache, const QString& title, const QString& artist,
                              qsizetype limit = 10, bool cleanOnly = false) {
    MatchIndex index(cache);
    return index.findMatches(cache, title, artist, limit, cleanOnly);
}

double score(const QString& requestTitle, const QString& requestArtist, const QString& fileTitle,
             const QString& fileArtist) {
    const auto [rt, ft] = comparedForms(requestTitle, fileTitle);
    const auto [ra, fa] = comparedForms(requestArtist, fileArtist);
    if (rt == ft && ra == fa)
        return 1.0;
    return similarity(ra, fa, 0.25) * 0.4 + similarity(rt, ft, 0.4) * 0.6;
}

} // namespace

// Normalisation: full lower-casing, diacritic folding, only a-z / digits / white space, blanks and tabs
// trimmed.
TEST(SongMatcherTest, NormalisationTable) {
    const std::pair<QString, QString> cases[] = {
        {u"Café Olé!"_s, u"cafe ole"_s},
        {u"R&B Mix #2"_s, u"rb mix 2"_s},
        {u"Mira Vale & The Tides"_s, u"mira vale  the tides"_s},
        {u"Ночной город"_s, u" "_s.trimmed()},
        {u"  \tÉTÉ\t "_s, u"ete"_s},
        {u"Line\n"_s, u"line\n"_s},
        {u"\u00A0Ünïcödé\u2003"_s, u"unicode"_s},
        {u"Don't Stop Now!"_s, u"dont stop now"_s},
        {u"İstanbul"_s, u"istanbul"_s},
    };
    for (const auto& [text, normalised] : cases)
        EXPECT_EQ(normalizeForMatching(text), normalised) << text.toStdString();
    EXPECT_EQ(normalizeForMatching(u"Mira Vale & The Tides"_s).size(), 20);
}

// The forms that keep every script: shared marks (accents, breve, tonos, Arabic vowel points) and
// Hebrew points fold away, a script's own marks (Indic vowel signs, virama) and the kana voicing marks
// stay, Hangul and voiced kana are composed again, full-width and half-width forms are the usual
// characters.
// Only a text whose letters all lie outside a-z loses them.
TEST(SongMatcherTest, EveryScriptForms) {
    const std::pair<QString, QString> cases[] = {
        {u"Ёлка Й"_s, u"елка и"_s},
        {u"ΚΑΛΗΜΈΡΑ"_s, u"καλημερα"_s},
        {u"حَبِيبِي"_s, u"حبيبي"_s},
        {u"が ガ"_s, u"が ガ"_s},
        {u"밤하늘"_s, u"밤하늘"_s},
        {u"नमस्ते"_s, u"नमस्ते"_s},
        {u" \tЗвезда №2! "_s, u"звезда 2"_s},
        {u"Café Olé!"_s, u"cafe ole"_s},
        {u"Straße"_s, u"straße"_s},
        {u"🎵🎶"_s, QString()},
        {u"ＳＵＭＭＥＲ ＮＩＧＨＴ ２"_s, u"summer night 2"_s},
        {u"ﾊﾞｯｸ"_s, u"バック"_s},
        {u"בְּרֵאשִׁ֖ית"_s, u"בראשית"_s},
    };
    for (const auto& [text, normalised] : cases)
        EXPECT_EQ(normalizeKeepingScripts(text).toStdString(), normalised.toStdString());
    EXPECT_EQ(normalizeKeepingScripts(u"밤하늘"_s).size(), 3);
    const std::pair<QString, bool> loses[] = {
        {u"Звезда 2"_s, true}, {u"밤하늘"_s, true}, {u"Golden Hour 夜"_s, false},
        {u"2"_s, false},       {u"🎵 !!!"_s, false}, {u"Café"_s, false},
    };
    for (const auto& [text, expected] : loses)
        EXPECT_EQ(losesItsLetters(text), expected) << text.toStdString();
}

// The six worked examples, bit for bit (0.7 exactly is kept).
TEST(SongMatcherTest, WorkedExamples) {
    struct Case {
        QString requestTitle, requestArtist, fileTitle, fileArtist;
        double score;
        bool kept;
    };
    const Case cases[] = {
        {u"Don't Stop Now!"_s, u"The Lanterns"_s, u"Dont Stop Now"_s, u"the lanterns"_s, 1.0, true},
        {u"Golden Hour"_s, u"Mira Vale"_s, u"Golden Hours"_s, u"Mira Vale"_s,
         1.0 * 0.4 + (1.0 - 1.0 / 12.0) * 0.6, true},
        {u"Golden Hour"_s, u"Mira Vale"_s, u"Golden Hour (Live at Home)"_s, u"Mira Vale"_s,
         0.4 + (1.0 - 13.0 / 24.0) * 0.6, false},
        {u"Golden Hour"_s, u"Mira Vale"_s, u"Golden Hour (Extended Club Mix)"_s, u"Mira Vale"_s, 0.4, false},
        {u"Golden Hour"_s, u"Mira Vale & The Tides"_s, u"Golden Hour"_s, u"Mira Vale"_s,
         (1.0 - 11.0 / 20.0) * 0.4 + 0.6, true},
        {u"Golden Hour"_s, u"Mira Vale"_s, u"Golden Hour (Radio Edit)"_s, u"Mira Vale"_s, 0.7, true},
    };
    for (const Case& c : cases) {
        const double s = score(c.requestTitle, c.requestArtist, c.fileTitle, c.fileArtist);
        EXPECT_EQ(s, c.score) << c.fileTitle.toStdString();
        const MusicLibraryCache cache{u"/m"_s, {}, 1, {file(u"f.mp3"_s, c.fileTitle, c.fileArtist)}};
        EXPECT_EQ(match(cache, c.requestTitle, c.requestArtist).size(), c.kept ? 1 : 0)
            << c.fileTitle.toStdString();
    }
    EXPECT_NEAR(score(u"Golden Hour"_s, u"Mira Vale"_s, u"Golden Hours"_s, u"Mira Vale"_s), 0.95, 1e-12);
    EXPECT_EQ(similarity(u"golden hour"_s, u"golden hour extended club mix"_s, 0.4), 0.0);
    EXPECT_EQ(levenshteinDistance(u"golden hour"_s, u"golden hour live at home"_s, 14), 13);
}

// The ordering example: ties keep library order; clean-only drops explicit and puts clean first.
TEST(SongMatcherTest, OrderingExample) {
    const MusicLibraryFile a = file(u"golden hour.mp3"_s, u"Golden Hour"_s, u"Mira Vale"_s);
    const MusicLibraryFile b =
        file(u"golden hour radio.mp3"_s, u"Golden Hour (Radio Edit)"_s, u"Mira Vale"_s);
    const MusicLibraryFile c = file(u"Golden Hour (Explicit).m4a"_s, u"Golden Hour"_s, u"Mira Vale"_s);
    const MusicLibraryCache cache{u"/m"_s, {}, 3, {a, b, c}};
    EXPECT_EQ(match(cache, u"Golden Hour"_s, u"Mira Vale"_s, 10, false), (QList<MusicLibraryFile>{a, c, b}));
    EXPECT_EQ(match(cache, u"Golden Hour"_s, u"Mira Vale"_s, 10, true), (QList<MusicLibraryFile>{b, a}));
    EXPECT_EQ(match(cache, u"Golden Hour"_s, u"Mira Vale"_s, 1, true), (QList<MusicLibraryFile>{b}));
    EXPECT_TRUE(match(cache, u"Golden Hour"_s, u"Mira Vale"_s, 0, false).isEmpty());
}

// Clean and explicit flags read file name, title and album; a file both clean and explicit is dropped by
// clean-only.
TEST(SongMatcherTest, CleanOnly) {
    const MusicLibraryFile both = file(u"Song (Clean).mp3"_s, u"Song"_s, u"Artist"_s, u"Explicit Album"_s);
    EXPECT_TRUE(isCleanVersion(both));
    EXPECT_TRUE(isExplicitVersion(both));
    EXPECT_FALSE(isCleanVersion(file(u"a.mp3"_s, u"Song"_s, u"Clean Bandit"_s)));
    const MusicLibraryFile plain = file(u"Song.mp3"_s, u"Song"_s, u"Artist"_s);
    const MusicLibraryCache cache{u"/m"_s, {}, 2, {both, plain}};
    EXPECT_EQ(match(cache, u"Song"_s, u"Artist"_s, 10, true), QList<MusicLibraryFile>{plain});
    EXPECT_EQ(match(cache, u"Song"_s, u"Artist"_s, 10, false), (QList<MusicLibraryFile>{both, plain}));
}

// Edge cases of the similarity: empty texts, a wholly different artist, exactly 0.25, inner blanks.
TEST(SongMatcherTest, SimilarityEdges) {
    EXPECT_EQ(similarity(QString(), QString(), 0.4), 1.0);
    EXPECT_EQ(similarity(u"a"_s, QString(), 0.4), 0.0);
    EXPECT_EQ(score(u"Song"_s, u"Abc"_s, u"Song"_s, u"Xyz"_s), 0.6);
    // Artist similarity exactly 0.25: "abcd" vs "abcdwxyzpqrs"? length ratio 4/16 = 0.25, distance 12 <= 12.
    EXPECT_EQ(similarity(u"abcd"_s, u"abcdwxyzpqrsefgh"_s, 0.25), 0.25);
    EXPECT_EQ(score(u"Song"_s, u"abcd"_s, u"Song"_s, u"abcdwxyzpqrsefgh"_s), 0.7);
    const MusicLibraryCache exact{u"/m"_s, {}, 1, {file(u"f.mp3"_s, u"Song"_s, u"abcdwxyzpqrsefgh"_s)}};
    EXPECT_EQ(match(exact, u"Song"_s, u"abcd"_s).size(), 1);
    EXPECT_LT(similarity(u"a  b"_s, u"a b"_s, 0.4), 1.0);
    // A request without letters matches exactly the files without letters.
    const MusicLibraryCache empties{
        u"/m"_s, {}, 2, {file(u"x.mp3"_s, u"!!!"_s, u"???"_s), file(u"y.mp3"_s, u"a"_s, u"b"_s)}};
    EXPECT_EQ(match(empties, u"♪ ♪"_s, u"…"_s).size(), 1);
}

// The precomputed index gives exactly what the rules give, on a random library.
TEST(SongMatcherTest, IndexEqualsReference) {
    QRandomGenerator random(42);
    const QStringList words{
        u"golden"_s,   u"hour"_s,     u"mira"_s, u"vale"_s,     u"night"_s,    u"love"_s,   u"radio edit"_s,
        u"explicit"_s, u"café"_s,     u"olé"_s,  u"the"_s,      u"tides"_s,    u"a"_s,      u"2"_s,
        u"clean"_s,    u"東京"_s,     u"!!"_s,   u"ночь"_s,     u"ноч"_s,      u"밤"_s,     u"तुम"_s,
        u"straße"_s,   u"νύχτα"_s,    u"𠀋夜"_s, u"tシャツ"_s,  u"ｔシャツ"_s, u"ﾊﾞｯｸ"_s,   u"(feat. mira)"_s,
        u"שָׁלוֹם"_s,     u"שלום"_s,     u"łódź"_s, u"ＬＯＶＥ"_s, u"パート"_s,   u"ハート"_s, u"ﾊﾟｰﾄ"_s,
        u"１９８９"_s, u"２０１９"_s, u"1989"_s, u"ΑΓΓΕΛΟΣ"_s,  u"άγγελος"_s,  u"\u3000"_s, u"سـلام"_s,
        u"سلام"_s};
    auto phrase = [&] {
        QStringList parts;
        const int count = 1 + random.bounded(4);
        for (int i = 0; i < count; ++i)
            parts.append(words.at(random.bounded(words.size())));
        return parts.join(random.bounded(5) == 0 ? u"  "_s : u" "_s);
    };
    MusicLibraryCache cache{u"/m"_s, {}, 0, {}};
    for (int i = 0; i < 1500; ++i)
        cache.files.append(file(QString::number(i) + u" "_s + phrase() + u".mp3"_s, phrase(), phrase(),
                                random.bounded(3) == 0 ? std::optional(phrase()) : std::nullopt));
    MatchIndex index(cache);
    // Texts that normalise to nothing among them; a large limit compares the whole order.
    for (int r = 0; r < 300; ++r) {
        const QString title = r % 25 == 0 ? u"東京"_s : phrase();
        const QString artist = r % 30 == 0 ? QString() : phrase();
        const bool cleanOnly = r % 2 == 0;
        const qsizetype limit = r % 7 == 0 ? 1000 : 10;
        ASSERT_EQ(index.findMatches(cache, title, artist, limit, cleanOnly),
                  reference(cache, title, artist, limit, cleanOnly))
            << title.toStdString() << " / " << artist.toStdString();
    }
}

namespace {

// A library of one song in each of six scripts and a few Latin ones: the Cyrillic and Korean songs
// share their Latin artist, the others carry artists in their own scripts.
struct ScriptSong {
    const char* script;
    MusicLibraryFile file;
};

const std::vector<ScriptSong>& scriptLibrary() {
    static const std::vector<ScriptSong> songs = {
        {"Latin", file(u"01 golden hour.mp3"_s, u"Golden Hour"_s, u"Mira Vale"_s)},
        {"Latin", file(u"02 golden hours.mp3"_s, u"Golden Hours"_s, u"Mira Vale"_s)},
        {"Latin", file(u"03 golden hour radio.mp3"_s, u"Golden Hour (Radio Edit)"_s, u"Mira Vale"_s)},
        {"Latin", file(u"04 night drive.flac"_s, u"Night Drive"_s, u"The Lonely Pilots"_s)},
        {"Latin", file(u"05 cafe.m4a"_s, u"Café Olé!"_s, u"Mira Vale"_s)},
        {"Cyrillic", file(u"06 звезда.mp3"_s, u"Звезда по имени Ночь"_s, u"The Lonely Pilots"_s)},
        {"Korean", file(u"07 밤하늘.wav"_s, u"밤하늘"_s, u"The Lonely Pilots"_s)},
        {"Japanese", file(u"08 さよならの夏.mp3"_s, u"さよならの夏"_s, u"青い森"_s)},
        {"Greek", file(u"09 καλημέρα.flac"_s, u"Καλημέρα"_s, u"Νεφέλη"_s)},
        {"Arabic", file(u"10 حبيبي.m4a"_s, u"حَبِيبِي"_s, u"فرقة النور"_s)},
        {"Hindi", file(u"11 तुम ही हो.mp3"_s, u"तुम ही हो"_s, u"अनुराग"_s)},
    };
    return songs;
}

MusicLibraryCache scriptCache() {
    MusicLibraryCache cache{u"/m"_s, {}, 0, {}};
    for (const ScriptSong& song : scriptLibrary())
        cache.files.append(song.file);
    cache.totalFiles = static_cast<int>(cache.files.size());
    return cache;
}

const char* scriptOf(const MusicLibraryFile& found) {
    for (const ScriptSong& song : scriptLibrary())
        if (song.file == found)
            return song.script;
    return "none";
}

} // namespace

// A request in a non-Latin script finds its own song first and no song of another script, also typed
// without its accents, vowel points or capitals, or one letter off.
TEST(SongMatcherTest, NonLatinRequestsKeepToTheirScript) {
    const MusicLibraryCache cache = scriptCache();
    const MatchIndex index(cache);
    struct Case {
        QString title, artist;
        const char* script;
        double score; // of the song found first
    };
    const Case cases[] = {
        {u"Звезда по имени Ночь"_s, u"The Lonely Pilots"_s, "Cyrillic", 1.0},
        {u"Звзда по имени Ночь"_s, u"The Lonely Pilots"_s, "Cyrillic", 0.4 + (1.0 - 1.0 / 20.0) * 0.6},
        {u"밤하늘"_s, u"The Lonely Pilots"_s, "Korean", 1.0},
        {u"さよならの夏"_s, u"青い森"_s, "Japanese", 1.0},
        {u"ΚΑΛΗΜΕΡΑ"_s, u"Νεφελη"_s, "Greek", 1.0},
        {u"حبيبي"_s, u"فرقة النور"_s, "Arabic", 1.0},
        {u"तुम ही हो"_s, u"अनुराग"_s, "Hindi", 1.0},
    };
    for (const Case& c : cases) {
        const QList<MatchCandidate> found = index.findCandidates(cache, c.title, c.artist, 10, false);
        ASSERT_FALSE(found.isEmpty()) << c.title.toStdString();
        EXPECT_STREQ(scriptOf(found.first().file), c.script) << c.title.toStdString();
        EXPECT_EQ(found.first().score, c.score) << c.title.toStdString();
        for (const MatchCandidate& candidate : found)
            EXPECT_STREQ(scriptOf(candidate.file), c.script)
                << c.title.toStdString() << " got " << candidate.file.title.toStdString();
    }
}

// Latin requests rank the same files with the same scores as before the other scripts counted.
TEST(SongMatcherTest, LatinRequestsRankAsBefore) {
    const MusicLibraryCache cache = scriptCache();
    const MatchIndex index(cache);
    struct Case {
        QString title, artist;
        std::vector<std::pair<QString, double>> ranked; // file name, score
    };
    const Case cases[] = {
        {u"Golden Hour"_s,
         u"Mira Vale"_s,
         {{u"01 golden hour.mp3"_s, 1.0},
          {u"02 golden hours.mp3"_s, 0.94999999999999996},
          {u"03 golden hour radio.mp3"_s, 0.69999999999999996}}},
        {u"Golden Hour (Radio Edit)"_s,
         u"Mira Vale"_s,
         {{u"03 golden hour radio.mp3"_s, 1.0},
          {u"01 golden hour.mp3"_s, 0.69999999999999996},
          {u"02 golden hours.mp3"_s, 0.69999999999999996}}},
        {u"Cafe Ole"_s, u"mira vale"_s, {{u"05 cafe.m4a"_s, 1.0}}},
        {u"Night Drive"_s, u"The Lonely Pilots"_s, {{u"04 night drive.flac"_s, 1.0}}},
        {u"Nite Drive"_s, u"Lonely Pilots"_s, {{u"04 night drive.flac"_s, 0.74224598930481278}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<QString, double>> ranked;
        for (const MatchCandidate& candidate : index.findCandidates(cache, c.title, c.artist, 10, false))
            ranked.emplace_back(candidate.file.fileName, candidate.score);
        EXPECT_EQ(ranked, c.ranked) << c.title.toStdString();
    }
}

// A title mixing a script with Latin words is compared with all its letters, so a shared Latin remnant
// ("feat. Mira", "T", "Remix") never makes two songs one; a kana voicing mark, or the digits of a title
// made of digits, make another song; full-width and half-width spellings, the ideographic space, case
// (the final sigma), the tatweel and Hebrew points fold away; Latin pairs score as they always did.
// Score 0: not a candidate at all. Each pair scores alike pair by pair and in the index.
TEST(SongMatcherTest, MixedScriptPairs) {
    struct Case {
        QString requestTitle, requestArtist, fileTitle, fileArtist;
        double score;
    };
    const Case cases[] = {
        // Words a voicing mark tells apart, and digits: another song, never exact.
        {u"ハート"_s, u"ミク"_s, u"パート"_s, u"ミク"_s, 0.4 + (1.0 - 1.0 / 3.0) * 0.6},
        {u"ダンス"_s, u"ミク"_s, u"タンス"_s, u"ミク"_s, 0.4 + (1.0 - 1.0 / 3.0) * 0.6},
        {u"がっこう"_s, u"ミク"_s, u"かっこう"_s, u"ミク"_s, 0.4 + (1.0 - 1.0 / 4.0) * 0.6},
        {u"Tバック"_s, u"Hana"_s, u"Tパック"_s, u"Hana"_s, 0.4 + (1.0 - 1.0 / 4.0) * 0.6},
        {u"１９８９"_s, u"Hana"_s, u"２０１９"_s, u"Hana"_s, 0},
        // Another song with the same Latin remnant, never exact: with the same artist the titles' own
        // letters decide; with an artist that agrees only in part, no candidate at all.
        {u"밤하늘 (feat. Mira)"_s, u"Hana"_s, u"별 (feat. Mira)"_s, u"Hana"_s,
         0.4 + (1.0 - 3.0 / 13.0) * 0.6},
        {u"Tシャツ"_s, u"Hana"_s, u"Tバック"_s, u"Hana"_s, 0},
        {u"사랑해 Remix"_s, u"Hana"_s, u"안녕 Remix"_s, u"Hana"_s, 0.4 + (1.0 - 3.0 / 9.0) * 0.6},
        {u"밤하늘 (feat. Mira)"_s, u"Hana"_s, u"별 (feat. Mira)"_s, u"Hana & Mira"_s, 0},
        {u"사랑해 Remix"_s, u"Hana"_s, u"안녕 Remix"_s, u"Hana & Mira"_s, 0},
        {u"Golden Hour 夜"_s, u"Mira Vale"_s, u"Golden Hour"_s, u"Mira Vale"_s,
         0.4 + (1.0 - 2.0 / 13.0) * 0.6},
        // The same song.
        {u"밤하늘 (feat. Mira)"_s, u"Hana"_s, u"밤하늘 (Feat. Mira)"_s, u"hana"_s, 1.0},
        {u"사랑해 Remix"_s, u"Hana"_s, u"사랑해 (Remix)"_s, u"Hana"_s, 1.0},
        {u"ＳＵＭＭＥＲ ＮＩＧＨＴ"_s, u"Mira Vale"_s, u"SUMMER NIGHT"_s, u"Mira Vale"_s, 1.0},
        {u"Ｔシャツ"_s, u"Hana"_s, u"Tシャツ"_s, u"Hana"_s, 1.0},
        {u"Tｼｬﾂ"_s, u"ＨＡＮＡ"_s, u"Tシャツ"_s, u"Hana"_s, 1.0},
        {u"ﾊﾞｯｸ"_s, u"Hana"_s, u"バック"_s, u"Hana"_s, 1.0},
        {u"ﾀﾞﾝｽ"_s, u"ミク"_s, u"ダンス"_s, u"ミク"_s, 1.0},
        {u"1989"_s, u"Hana"_s, u"１９８９"_s, u"Hana"_s, 1.0},
        {u"ΕΝΑΣ ΑΓΓΕΛΟΣ"_s, u"Νεφέλη"_s, u"Ένας Άγγελος"_s, u"ΝΕΦΕΛΗ"_s, 1.0},
        {u"ＳＵＭＭＥＲ\u3000ＮＩＧＨＴ"_s, u"Mira Vale"_s, u"Summer Night"_s, u"Mira Vale"_s, 1.0},
        {u"سـلام"_s, u"فيروز"_s, u"سلام"_s, u"فيروز"_s, 1.0},
        {u"夏 ２０２４"_s, u"Hana"_s, u"夏 2024"_s, u"Hana"_s, 1.0},
        {u"שָׁלוֹם"_s, u"הַלֵּל"_s, u"שלום"_s, u"הלל"_s, 1.0},
        {u"בְּרֵאשִׁ֖ית"_s, u"Hana"_s, u"בראשית"_s, u"Hana"_s, 1.0},
        // Latin pairs, as before.
        {u"Café Olé"_s, u"Beyoncé"_s, u"Cafe Ole"_s, u"Beyonce"_s, 1.0},
        {u"Straße"_s, u"Mira Vale"_s, u"Straße"_s, u"Mira Vale"_s, 1.0},
        {u"Straße"_s, u"Mira Vale"_s, u"Strasse"_s, u"Mira Vale"_s, 0.82857142857142851},
        {u"Søren's Song"_s, u"Mira Vale"_s, u"Soren's Song"_s, u"Mira Vale"_s, 0.94545454545454544},
        {u"Æther"_s, u"Łukasz"_s, u"Aether"_s, u"Lukasz"_s, 0.73333333333333339},
        {u"Đorđe Þór"_s, u"Mira Vale"_s, u"Dorde Thor"_s, u"Mira Vale"_s, 0.76000000000000001},
        {u"Golden Hour (feat. Mira)"_s, u"Mira Vale"_s, u"Golden Hour feat. Mira"_s, u"Mira Vale"_s, 1.0},
        {u"Golden Hour (feat. Mira)"_s, u"Mira Vale"_s, u"Golden Hour (ft. Mira)"_s, u"Mira Vale"_s,
         0.94285714285714284},
        {u"Golden Hour (feat. Mira)"_s, u"Mira Vale"_s, u"Golden Hour"_s, u"Mira Vale"_s, 0.7142857142857143},
    };
    for (const Case& c : cases) {
        const std::string name = c.requestTitle.toStdString() + " / " + c.fileTitle.toStdString();
        const double s = score(c.requestTitle, c.requestArtist, c.fileTitle, c.fileArtist);
        if (c.score > 0) {
            EXPECT_EQ(s, c.score) << name;
        } else {
            EXPECT_LT(s, acceptance) << name;
        }
        const MusicLibraryCache cache{u"/m"_s, {}, 1, {file(u"f.mp3"_s, c.fileTitle, c.fileArtist)}};
        const QList<MatchCandidate> found =
            MatchIndex(cache).findCandidates(cache, c.requestTitle, c.requestArtist, 10, false);
        EXPECT_EQ(found.size(), c.score > 0 ? 1 : 0) << name;
        if (c.score > 0 && found.size() == 1) {
            EXPECT_EQ(found.first().score, c.score) << name;
        }
    }
}
