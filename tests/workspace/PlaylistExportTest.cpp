#include "platform/errors/DomainError.h"
#include "workspace/PlaylistExportService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

MusicLibraryFile libraryFile(const QString& title, const QString& artist, const QString& path,
                             std::optional<double> duration, std::optional<QString> album = std::nullopt,
                             std::optional<qint64> bpm = std::nullopt) {
    MusicLibraryFile file;
    file.id = MusicLibraryFile::makeId(path);
    file.filePath = path;
    file.fileName = path.section(u'/', -1);
    file.title = title;
    file.artist = artist;
    file.album = std::move(album);
    file.duration = duration;
    file.bpm = bpm;
    return file;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class PlaylistExport : public testing::Test {
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QTemporaryDir dir;
};

const double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

// The CSV: its header, quoting of comma, quote and line breaks only, empty fields for
// a missing album and BPM, and the duration text ("m:ss", no hours, "Unknown").
TEST_F(PlaylistExport, CsvIsByteExact) {
    const QList<MusicLibraryFile> files = {
        libraryFile(u"Hello, World"_s, u"Artist"_s, u"/music/a.mp3"_s, 245.9, u"Album"_s, 128),
        libraryFile(u"Say \"Hi\""_s, u"  Lead "_s, u"/music/b.mp3"_s, 59.99),
        libraryFile(u"Long Mix"_s, u"DJ"_s, u"/music/Rock, Roll/c.flac"_s, 3725, u""_s),
        libraryFile(u"Line\nBreak"_s, u"Cr\rHere"_s, u"/music/d.mp3"_s, std::nullopt, u"A \"B\", C"_s),
        libraryFile(u"Hour"_s, u"Björk"_s, u"/music/ø€ 🎵.m4a"_s, 3600),
        libraryFile(u"Endless"_s, u"Stream"_s, u"/music/e.wav"_s, notANumber),
    };
    const QString destination = path(u"Party.csv"_s);
    PlaylistExportService::exportCSV(files, destination);
    EXPECT_EQ(readAll(destination), u"Title,Artist,Album,File Path,Duration,BPM\n"
                                    "\"Hello, World\",Artist,Album,/music/a.mp3,4:05,128\n"
                                    "\"Say \"\"Hi\"\"\",  Lead ,,/music/b.mp3,0:59,\n"
                                    "Long Mix,DJ,,\"/music/Rock, Roll/c.flac\",62:05,\n"
                                    "\"Line\nBreak\",\"Cr\rHere\",\"A \"\"B\"\", C\",/music/d.mp3,Unknown,\n"
                                    "Hour,Björk,,/music/ø€ 🎵.m4a,60:00,\n"
                                    "Endless,Stream,,/music/e.wav,Unknown,\n"_s.toUtf8());
}

// Titles and artists come from guests: a text field a spreadsheet would run as a formula (it begins
// with "=", "+", "-", "@", a tab or a carriage return) gets a leading apostrophe, then the usual quoting.
TEST_F(PlaylistExport, CsvGuardsFormulaFields) {
    const QList<MusicLibraryFile> files = {
        libraryFile(u"=HYPERLINK(\"http://x\",\"y\")"_s, u"+1"_s, u"/music/a.mp3"_s, 61, u"@SUM(A1)"_s),
        libraryFile(u"-2"_s, u"\tTab"_s, u"/music/b.mp3"_s, 1, u"\rCr"_s),
        libraryFile(u"a=b"_s, u" -x"_s, u"/music/c.mp3"_s, 2),
    };
    const QString destination = path(u"Guarded.csv"_s);
    PlaylistExportService::exportCSV(files, destination);
    EXPECT_EQ(readAll(destination),
              u"Title,Artist,Album,File Path,Duration,BPM\n"
              "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",'+1,'@SUM(A1),/music/a.mp3,1:01,\n"
              "'-2,'\tTab,\"'\rCr\",/music/b.mp3,0:01,\n"
              "a=b, -x,,/music/c.mp3,0:02,\n"_s.toUtf8());
}

// The M3U8: "#EXTM3U", then "#EXTINF:" with whole seconds (0 when unknown) and
// "artist - title" unescaped, then the path as stored.
TEST_F(PlaylistExport, M3u8IsByteExact) {
    const QList<MusicLibraryFile> files = {
        libraryFile(u"Song"_s, u"A, B"_s, u"/music/a.mp3"_s, 200.7),
        libraryFile(u"X - Y"_s, u"Z"_s, u"/music/ø €.flac"_s, 59.99),
        libraryFile(u"No Length"_s, u"Q"_s, u"relative/c.mp3"_s, std::nullopt),
        libraryFile(u"Hour"_s, u"H"_s, u"/music/h.mp3"_s, 3600),
        libraryFile(u"Endless"_s, u"Stream"_s, u"/music/e.wav"_s, notANumber),
    };
    const QString destination = path(u"Party.m3u8"_s);
    PlaylistExportService::exportM3U8(files, destination);
    EXPECT_EQ(readAll(destination), u"#EXTM3U\n"
                                    "#EXTINF:200,A, B - Song\n/music/a.mp3\n"
                                    "#EXTINF:59,Z - X - Y\n/music/ø €.flac\n"
                                    "#EXTINF:0,Q - No Length\nrelative/c.mp3\n"
                                    "#EXTINF:3600,H - Hour\n/music/h.mp3\n"
                                    "#EXTINF:0,Stream - Endless\n/music/e.wav\n"_s.toUtf8());
}

// Line breaks in a title or artist become blanks, so each entry stays two lines; a file
// whose path holds a line break is left out with a warning.
TEST_F(PlaylistExport, M3u8KeepsEveryEntryOnTwoLines) {
    const QList<MusicLibraryFile> files = {
        libraryFile(u"Two\r\nLines"_s, u"Art\nist"_s, u"/music/a.mp3"_s, 10),
        libraryFile(u"Bad"_s, u"Path"_s, u"/music/b\n#EXTINF:1,Fake - Entry\n/x.mp3"_s, 20),
        libraryFile(u"Bad"_s, u"Cr"_s, u"/music/c\r.mp3"_s, 30),
        libraryFile(u"Old\rMac"_s, u"Last"_s, u"/music/d.mp3"_s, 40),
    };
    const QString destination = path(u"breaks.m3u8"_s);
    testing::internal::CaptureStdout();
    PlaylistExportService::exportM3U8(files, destination);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(readAll(destination), "#EXTM3U\n"
                                    "#EXTINF:10,Art ist - Two Lines\n/music/a.mp3\n"
                                    "#EXTINF:40,Last - Old Mac\n/music/d.mp3\n");
    EXPECT_EQ(QString::fromStdString(log),
              u"⚠️ Left out of the M3U8 playlist, its file path holds a line break: "
              "/music/b\\n#EXTINF:1,Fake - Entry\\n/x.mp3\n"
              "⚠️ Left out of the M3U8 playlist, its file path holds a line break: /music/c\\r.mp3\n"_s);
}

// With nothing chosen the files hold only their first line.
TEST_F(PlaylistExport, EmptyExportsHoldOnlyTheFirstLine) {
    PlaylistExportService::exportCSV({}, path(u"e.csv"_s));
    PlaylistExportService::exportM3U8({}, path(u"e.m3u8"_s));
    EXPECT_EQ(readAll(path(u"e.csv"_s)), "Title,Artist,Album,File Path,Duration,BPM\n");
    EXPECT_EQ(readAll(path(u"e.m3u8"_s)), "#EXTM3U\n");
}

// A file already at the destination is replaced whole, with nothing of it left behind.
TEST_F(PlaylistExport, ExistingFileIsReplacedWhole) {
    const QString destination = path(u"Party.m3u8"_s);
    {
        QFile existing(destination);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write(QByteArray(10000, 'x'));
    }
    PlaylistExportService::exportM3U8({libraryFile(u"S"_s, u"A"_s, u"/a.mp3"_s, 1)}, destination);
    EXPECT_EQ(readAll(destination), "#EXTM3U\n#EXTINF:1,A - S\n/a.mp3\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Party.m3u8"_s});
}

// A destination that cannot be written (its parent is a regular file) fails with an
// error to the caller, logged as "❌ Export failed: ", and leaves no file.
TEST_F(PlaylistExport, UnwritableDestinationReachesTheCaller) {
    const QString notAFolder = path(u"notAFolder"_s);
    {
        QFile file(notAFolder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    for (const ExportFormat format : PlaylistExportService::offeredFormats()) {
        const QString destination = notAFolder % u"/Party."_s % PlaylistExportService::fileExtension(format);
        testing::internal::CaptureStdout();
        std::optional<DomainError> failure;
        try {
            PlaylistExportService::exportPlaylist(format, {libraryFile(u"S"_s, u"A"_s, u"/a.mp3"_s, 1)},
                                                  destination);
        } catch (const DomainError& error) {
            failure = error;
        }
        const QString log = QString::fromStdString(testing::internal::GetCapturedStdout());
        ASSERT_TRUE(failure.has_value());
        EXPECT_FALSE(failure->localizedDescription().isEmpty());
        EXPECT_EQ(log, u"❌ Export failed: "_s % failure->localizedDescription() % u'\n');
    }
    EXPECT_EQ(readAll(notAFolder), "keep");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"notAFolder"_s});
}

// A successful export logs its destination and writes the format's file.
TEST_F(PlaylistExport, SuccessIsLoggedWithThePath) {
    const QString destination = path(u"Smith Wedding.csv"_s);
    testing::internal::CaptureStdout();
    PlaylistExportService::exportPlaylist(ExportFormat::csv, {}, destination);
    EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStdout()),
              u"✅ Exported playlist to: "_s % destination % u'\n');
    EXPECT_EQ(readAll(destination), "Title,Artist,Album,File Path,Duration,BPM\n");
}

// Chosen files follow the queue; a match gives the file it carries, also with the skip flag
// set, a match without a file gives nothing, and a file chosen twice is taken twice.
TEST(PlaylistExportChoice, ChosenFilesInQueueOrder) {
    const MusicLibraryFile a = libraryFile(u"A"_s, u"X"_s, u"/a.mp3"_s, 1);
    const MusicLibraryFile b = libraryFile(u"B"_s, u"X"_s, u"/b.mp3"_s, 2);
    const MusicLibraryFile c = libraryFile(u"C"_s, u"X"_s, u"/c.mp3"_s, 3);
    auto request = [](const QString& id) {
        RequestItem item;
        item.id = id;
        return item;
    };
    const QList<SongMatch> matches = {
        SongMatch(request(u"1"_s), {a, b}),
        SongMatch(request(u"2"_s), {b}, std::nullopt, true),
        SongMatch(request(u"3"_s), {}),
        SongMatch(request(u"4"_s), {c, a}, a),
        SongMatch(u"5"_s, request(u"5"_s), {}, std::nullopt, false),
        SongMatch(request(u"6"_s), {c}),
    };
    EXPECT_EQ(PlaylistExportService::chosenFiles(matches), (QList<MusicLibraryFile>{a, b, a, c}));
}

// The proposed name is the event's name and the extension; "/" and NUL, which no file
// name may hold, become "-".
TEST(PlaylistExportChoice, ProposedFileNames) {
    const struct {
        QString name;
        ExportFormat format;
        QString proposed;
    } cases[] = {
        {u"Smith Wedding"_s, ExportFormat::m3u8, u"Smith Wedding.m3u8"_s},
        {u"Party"_s, ExportFormat::csv, u"Party.csv"_s},
        {u"AC/DC Night/2026"_s, ExportFormat::csv, u"AC-DC Night-2026.csv"_s},
        {u"Nul"_s % QChar(u'\0') % u"Byte"_s, ExportFormat::m3u8, u"Nul-Byte.m3u8"_s},
        {u"  Schön: ..x"_s, ExportFormat::m3u8, u"  Schön: ..x.m3u8"_s},
        {u"Crate"_s, ExportFormat::serato, u"Crate.crate"_s},
        {u"Box"_s, ExportFormat::rekordbox, u"Box.xml"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlaylistExportService::proposedFileName(c.name, c.format), c.proposed);
    }
}

// Only the formats with a writer are offered, CSV first, under their display texts.
TEST(PlaylistExportChoice, OfferedFormats) {
    QStringList texts;
    for (const ExportFormat format : PlaylistExportService::offeredFormats()) {
        texts << rawValue(format);
    }
    EXPECT_EQ(texts, (QStringList{u"CSV Spreadsheet"_s, u"M3U8 Playlist (VirtualDJ)"_s}));
}
