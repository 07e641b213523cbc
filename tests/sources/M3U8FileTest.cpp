/*
 * Writes small playlist files into a temporary folder and reads them back through the importer. It
 * checks the playlist name, the parsed entries, that each read makes fresh ids, and, for every
 * kind of unreadable input, the error case, its text and the log output. The fixture's write
 * returns a local-file URL, and import runs the asynchronous import to completion. failure turns a
 * thrown import error into a value, so the table-driven cases can compare it field by field.
 */
#include "sources/M3U8ImportError.h"
#include "sources/M3U8PlaylistImporter.h"
#include "tests/sources/support/LogCapture.h"
#include "tests/support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

// Each test gets its own temporary folder, which QTemporaryDir removes with its contents when the
// fixture is destroyed.
class M3U8File : public testing::Test {
protected:
    // Creates or overwrites name inside the temporary folder and returns its file URL. A failed
    // open is recorded as a test failure, but the URL is still returned.
    QUrl write(const QString& name, const QByteArray& bytes) {
        const QString path = QDir(dir_.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(path);
    }
    M3U8PlaylistData import(const QUrl& url) { return test::run(M3U8PlaylistImporter().importPlaylist(url)); }
    // The failure of reading url, as the sheets show it.
    std::optional<M3U8ImportError> failure(const QUrl& url) {
        // Only M3U8ImportError is caught: any other exception escapes and fails the test. A
        // successful read gives nullopt.
        try {
            import(url);
        } catch (const M3U8ImportError& error) {
            return error;
        }
        return std::nullopt;
    }

    // Also holds the folder named like a playlist that FailuresCarryTheirTexts creates.
    QTemporaryDir dir_;
};

} // namespace

// The playlist's name is the file name without its extension; the entries in file order.
TEST_F(M3U8File, ReadsNameAndEntries) {
    // Two entries. The first has an info line with an artist-title separator; the second has
    // Cyrillic info text, checking that UTF-8 is read as such. The same text is written under each
    // file name.
    const QByteArray text =
        "#EXTM3U\n#EXTINF:215,Artist A - Song B\nmusic/one.mp3\n#EXTINF:1,Кино - Кукушка\n"
        "two.mp3\n";
    const struct {
        QString file;
        QString name;
    } cases[] = {{u"Party Mix.m3u8"_s, u"Party Mix"_s},
                 {u"set.m3u"_s, u"set"_s},
                 {u"Ärzte – Live.2024.m3u8"_s, u"Ärzte – Live.2024"_s}};
    for (const auto& c : cases) {
        const M3U8PlaylistData playlist = import(write(c.file, text));
        EXPECT_EQ(playlist.playlistName, c.name);
        // trackCount is checked alongside the entry list so the two must agree.
        EXPECT_EQ(playlist.trackCount, 2);
        ASSERT_EQ(playlist.tracks.size(), 2);
        EXPECT_EQ(playlist.tracks[0].title, u"Song B"_s);
        EXPECT_EQ(playlist.tracks[1].artist, u"Кино"_s);
        EXPECT_EQ(playlist.tracks[1].filePath, u"two.mp3"_s);
    }
}

// A byte-order mark at the start is no part of the first line.
TEST_F(M3U8File, AcceptsAByteOrderMark) {
    // The file also uses CRLF line ends. With no info line, the artist and title come from the
    // path, which is kept whole as the file path.
    const M3U8PlaylistData playlist =
        import(write(u"bom.m3u8"_s, "\xEF\xBB\xBF#EXTM3U\r\nArtist - Song.mp3\r\n"));
    ASSERT_EQ(playlist.tracks.size(), 1);
    EXPECT_EQ(playlist.tracks[0].artist, u"Artist"_s);
    EXPECT_EQ(playlist.tracks[0].filePath, u"Artist - Song.mp3"_s);
}

// Two reads of one file give the same entries with new ids.
TEST_F(M3U8File, EachReadMakesNewIds) {
    const QUrl url = write(u"twice.m3u8"_s, "a.mp3\nb.mp3\n");
    const M3U8PlaylistData first = import(url);
    const M3U8PlaylistData second = import(url);
    ASSERT_EQ(first.tracks.size(), second.tracks.size());
    for (qsizetype i = 0; i < first.tracks.size(); ++i) {
        EXPECT_EQ(first.tracks[i].title, second.tracks[i].title);
        EXPECT_EQ(first.tracks[i].filePath, second.tracks[i].filePath);
        // Titles and paths match while ids differ, so ids are made on each read and never derived
        // from an entry's content.
        EXPECT_NE(first.tracks[i].id, second.tracks[i].id);
    }
}

// What cannot be read fails with the text the sheets show.
TEST_F(M3U8File, FailuresCarryTheirTexts) {
    // A directory carrying a playlist name makes the "a folder" case fail while reading the file,
    // not while parsing it.
    QDir(dir_.path()).mkdir(u"folder.m3u8"_s);
    const struct {
        const char* what;
        QUrl url;
        M3U8ImportError::Case expected;
        QString text; // the whole text, or its start for a file-read failure
    } cases[] = {
        {"empty file", write(u"empty.m3u8"_s, {}), M3U8ImportError::Case::emptyFile,
         u"The M3U8 file is empty."_s},
        {"only a byte-order mark", write(u"bom-only.m3u8"_s, "\xEF\xBB\xBF"),
         M3U8ImportError::Case::emptyFile, u"The M3U8 file is empty."_s},
        {"only the header", write(u"header.m3u8"_s, "#EXTM3U\n"), M3U8ImportError::Case::noTracksFound,
         u"No valid tracks found in the M3U8 file."_s},
        {"only line breaks", write(u"breaks.m3u8"_s, "\n\r\n\n"), M3U8ImportError::Case::noTracksFound,
         u"No valid tracks found in the M3U8 file."_s},
        {"only info lines", write(u"infos.m3u8"_s, "#EXTINF:1,A - B\n#EXTINF:2,C - D\n"),
         M3U8ImportError::Case::noTracksFound, u"No valid tracks found in the M3U8 file."_s},
        {"Latin-1 text", write(u"latin1.m3u8"_s, "#EXTINF:1,Beyonc\xE9 - Caf\xE9\nx.mp3\n"),
         M3U8ImportError::Case::fileReadError, u"Failed to read file: "_s},
        {"a truncated UTF-8 sequence", write(u"cut.m3u8"_s, "x.mp3\n\xE3\x81"),
         M3U8ImportError::Case::fileReadError, u"Failed to read file: "_s},
        {"missing file", QUrl::fromLocalFile(dir_.filePath(u"missing.m3u8"_s)),
         M3U8ImportError::Case::fileReadError, u"Failed to read file: "_s},
        {"a folder", QUrl::fromLocalFile(dir_.filePath(u"folder.m3u8"_s)),
         M3U8ImportError::Case::fileReadError, u"Failed to read file: "_s},
        {"not a local file", QUrl(u"https://example.com/list.m3u8"_s), M3U8ImportError::Case::fileReadError,
         u"Failed to read file: "_s},
    };
    // A fresh log capture per case keeps each case's log lines apart from the others.
    for (const auto& c : cases) {
        test::LogCapture log;
        const std::optional<M3U8ImportError> error = failure(c.url);
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(error->errorCase(), c.expected) << c.what;
        // The localized description is expected to be the very same text as the error description.
        EXPECT_EQ(error->localizedDescription(), error->errorDescription());
        if (c.expected == M3U8ImportError::Case::fileReadError) {
            EXPECT_TRUE(error->errorDescription().startsWith(c.text)) << c.what;
            // A read failure must add its underlying reason. The prefix "Failed to read file: " is
            // 21 characters, so the whole description must be longer than 31.
            EXPECT_GT(error->errorDescription().size(), c.text.size() + 10)
                << c.what << ": no underlying reason";
        } else {
            EXPECT_EQ(error->errorDescription(), c.text) << c.what;
        }
        // The parse logs its count of 0; failures themselves are not logged.
        const QStringList expectedLog = c.expected == M3U8ImportError::Case::noTracksFound
                                            ? QStringList{u"📥 Parsed 0 tracks from M3U8 file"_s}
                                            : QStringList{};
        EXPECT_EQ(log.lines(), expectedLog) << c.what;
    }
}
