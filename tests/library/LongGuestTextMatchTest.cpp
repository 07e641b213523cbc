#include "AudioFixtures.h"
#include "library/MusicLibraryScanner.h"
#include "library/UserPreferences.h"
#include "platform/settings/UserDefaults.h"
#include "tests/support/MegabyteTexts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using fixtures::AudioKind;

namespace {

// Texts already in their compared form (lower case, single blanks), so that a score can be
// worked out from their lengths.
QString words(const QString& unit, qsizetype length) {
    return unit.repeated(length / unit.size() + 1).left(length).trimmed();
}

const QString latinLong =
    words(u"when the pawn hits the conflicts he thinks like a king what he knows throws the blows "_s, 400);
const QString arabicLong = words(u"يا ليل يا عين حبيبي نور القلب "_s, 300);
const QString japaneseLong = words(u"さよならの夏 青い森の歌 "_s, 300);
const QString artistsLong = words(u"mira vale and the tides with the lonely pilots "_s, 300);
// A title as long as the matcher reads, and one longer.
const QString atTheBound = words(u"golden hour night drive "_s, matching::comparedLength);
const QString beyondTheBound = words(u"dancing in the moonlight "_s, matching::comparedLength + 200);

// The last character another one: one edit.
QString lastChanged(QString text) {
    text.back() = text.back() == u'x' ? u'y' : u'x';
    return text;
}

struct Song {
    const char* fileName;
    AudioKind kind;
    QString title;
    QString artist;
};

// Real tagged files in a music folder, scanned.
class TaggedLibrary {
public:
    TaggedLibrary() {
        const Song songs[] = {
            {"01 golden hour.mp3", AudioKind::mp3, u"Golden Hour"_s, u"Mira Vale"_s},
            {"02 night drive.flac", AudioKind::flac, u"Night Drive"_s, u"The Lonely Pilots"_s},
            {"03 habibi.m4a", AudioKind::m4a, u"حَبِيبِي"_s, u"فرقة النور"_s},
            {"04 bam.wav", AudioKind::wav, u"밤하늘"_s, u"The Lonely Pilots"_s},
            {"05 long latin.mp3", AudioKind::mp3, latinLong, u"Mira Vale"_s},
            {"06 long arabic.flac", AudioKind::flac, arabicLong, u"فرقة النور"_s},
            {"07 long japanese.m4a", AudioKind::m4a, japaneseLong, u"青い森"_s},
            {"08 long artists.mp3", AudioKind::mp3, u"Crowd Anthem"_s, artistsLong},
            {"09 at the bound.flac", AudioKind::flac, atTheBound, u"Mira Vale"_s},
            {"10 beyond the bound.mp3", AudioKind::mp3, beyondTheBound, u"Mira Vale"_s},
        };
        QDir().mkpath(music);
        for (const Song& song : songs) {
            EXPECT_TRUE(
                fixtures::writeTaggedAudio(QFile::encodeName(music + u'/' + QString::fromUtf8(song.fileName)),
                                           song.kind, {song.title, song.artist, {}, {}}));
        }
        QCoro::waitFor(scanner->scanLibrary(music));
    }

    QList<MusicLibraryFile> findMatches(const QString& title, const QString& artist) const {
        RequestItem request;
        request.id = u"r"_s;
        request.title = title;
        request.artist = artist;
        return scanner->findMatches(request, 10, false);
    }

    QTemporaryDir home;
    QString music = home.filePath(u"Music"_s);
    settings::UserDefaults defaults{home.filePath(u"defaults.json"_s)};
    UserPreferences preferences{defaults, home.path()};
    std::unique_ptr<MusicLibraryScanner> scanner =
        std::make_unique<MusicLibraryScanner>(preferences, defaults, home.filePath(u"app"_s));
};

// What the matcher ranks for a request: each file's name and score.
std::vector<std::pair<std::string, double>> ranked(const TaggedLibrary& library, const QString& title,
                                                   const QString& artist) {
    std::vector<std::pair<std::string, double>> result;
    for (const matching::MatchCandidate& candidate :
         library.scanner->matchIndex()->findCandidates(*library.scanner->cache(), title, artist, 10, false))
        result.emplace_back(candidate.file.fileName.toStdString(), candidate.score);
    return result;
}

} // namespace

// A guest's title or artist of a megabyte, in any writing, is matched in well under a second on
// the main thread (normalising one took seconds, in Hangul over a minute), and finds no song of
// this library.
TEST(LongGuestTextMatch, AMegabyteTextIsMatchedWithoutAFreeze) {
    const TaggedLibrary library;
    ASSERT_EQ(library.scanner->cache()->files.size(), 10);
    QStringList texts = test::megabyteTexts();
    // Accented letters and Hangul syllables, which normalising decomposes.
    for (const QString& unit : {u"Café Olé "_s, u"밤하늘 별빛 "_s})
        texts.append(unit.repeated(1'000'000 / unit.size()));
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(16).toStdString());
        QElapsedTimer taken;
        taken.start();
        EXPECT_TRUE(library.findMatches(text, u"Mira Vale"_s).isEmpty());
        EXPECT_LT(taken.elapsed(), 500) << "as a title";
        taken.restart();
        EXPECT_TRUE(library.findMatches(u"Golden Hour"_s, text).isEmpty());
        EXPECT_LT(taken.elapsed(), 500) << "as an artist";
    }
}

// Long titles and artists as real songs carry them (a few hundred characters) rank as the rules
// have them, every character counted, up to the length the matcher reads; a title longer than
// that is told by that start.
TEST(LongGuestTextMatch, LongRealTextsMatchWhole) {
    const TaggedLibrary library;
    const auto oneEditOff = [](const QString& text) { return 1.0 - 1.0 / static_cast<double>(text.size()); };
    struct Case {
        QString title, artist;
        std::vector<std::pair<std::string, double>> ranked; // file name, score
    };
    const Case cases[] = {
        {u"Golden Hour"_s, u"Mira Vale"_s, {{"01 golden hour.mp3", 1.0}}},
        {latinLong, u"Mira Vale"_s, {{"05 long latin.mp3", 1.0}}},
        {latinLong.toUpper(), u"MIRA VALE"_s, {{"05 long latin.mp3", 1.0}}},
        {lastChanged(latinLong), u"Mira Vale"_s, {{"05 long latin.mp3", 0.4 + oneEditOff(latinLong) * 0.6}}},
        {latinLong + u" live"_s,
         u"Mira Vale"_s,
         {{"05 long latin.mp3", 0.4 + (1.0 - 5.0 / static_cast<double>(latinLong.size() + 5)) * 0.6}}},
        {arabicLong, u"فرقة النور"_s, {{"06 long arabic.flac", 1.0}}},
        {u"يَا"_s + arabicLong.mid(2), u"فرقة النور"_s, {{"06 long arabic.flac", 1.0}}},
        {lastChanged(arabicLong),
         u"فرقة النور"_s,
         {{"06 long arabic.flac", 0.4 + oneEditOff(arabicLong) * 0.6}}},
        {japaneseLong, u"青い森"_s, {{"07 long japanese.m4a", 1.0}}},
        {u"ざ"_s + japaneseLong.mid(1),
         u"青い森"_s,
         {{"07 long japanese.m4a", 0.4 + oneEditOff(japaneseLong) * 0.6}}},
        {u"Crowd Anthem"_s, artistsLong, {{"08 long artists.mp3", 1.0}}},
        {u"Crowd Anthem"_s,
         lastChanged(artistsLong),
         {{"08 long artists.mp3", oneEditOff(artistsLong) * 0.4 + 0.6}}},
        {atTheBound, u"Mira Vale"_s, {{"09 at the bound.flac", 1.0}}},
        {lastChanged(atTheBound),
         u"Mira Vale"_s,
         {{"09 at the bound.flac", 0.4 + oneEditOff(atTheBound) * 0.6}}},
        {beyondTheBound, u"Mira Vale"_s, {{"10 beyond the bound.mp3", 1.0}}},
        {lastChanged(beyondTheBound), u"Mira Vale"_s, {{"10 beyond the bound.mp3", 1.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.left(40).toStdString() + " / " + c.artist.left(40).toStdString());
        EXPECT_EQ(ranked(library, c.title, c.artist), c.ranked);
    }
}
