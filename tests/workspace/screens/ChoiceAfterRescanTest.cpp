/*
 * Runs a full workspace on real tagged audio files to check that a file browsed for a request with
 * no library match stays the chosen file after a rescan empties the match caches. It writes two
 * MP3s into the temporary music folder, scans them, and sends a two-request list through the
 * fixture. It then picks a file through the answering open panel, rescans, and sends the list
 * again with a new score so the requests are matched afresh. Last, it checks the row, the header
 * status and both exported playlists, waiting on the event loop wherever the work runs
 * asynchronously.
 */
#include "AudioFixtures.h"
#include "platform/style/SymbolLabel.h"
#include "tests/workspace/fixtures/ScreenFixture.h"
#include "workspace/EventHeaderView.h"
#include "workspace/FileSelectionRow.h"
#include "workspace/RequestQueueWithMatchesView.h"
#include "workspace/RequestWithMatchRow.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

// An unreadable file yields an empty string, so a failed read shows up as a failed comparison
// instead of aborting the test.
QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The save panel's answer must be set before exporting, so the header writes to this path; if the
// file never appears, the empty string makes the caller's checks fail.
QString exported(EventHeaderView& header, AnsweringSavePanel& panel, ExportFormat format,
                 const QString& path) {
    panel.answer = path;
    header.exportPlaylist(format);
    return waitUntil([&] { return QFile::exists(path); }) ? readText(path) : QString();
}

} // namespace

// On real files: a file browsed for a request the library has no match for is the DJ's pick,
// and stays it after a rescan has emptied the match caches: the next list shows it as the
// selected file, the header counts it matched, and both playlists hold it.
TEST(ChoiceAfterRescan, BrowsedFileForAnUnmatchedRequestIsStillChosen) {
    ScreenFixture f;
    const QString music = f.home.musicFolder();
    const QString alpha = music + u"/Band - Alpha Storm.mp3"_s;
    const QString quiet = music + u"/Somebody - Quiet Corner.mp3"_s;
    // Neither file is tagged "Unknown Song" by "Harbor Lights", so request "u" has no candidates,
    // while "Alpha Storm" by "Band" matches request "a".
    ASSERT_TRUE(fixtures::writeTaggedAudio(QFile::encodeName(alpha), fixtures::AudioKind::mp3,
                                           {u"Alpha Storm"_s, u"Band"_s, {}, {}}));
    ASSERT_TRUE(fixtures::writeTaggedAudio(QFile::encodeName(quiet), fixtures::AudioKind::mp3,
                                           {u"Quiet Corner"_s, u"Somebody Else"_s, {}, {}}));
    // As the application wires it: a completed scan empties every match cache.
    MusicLibraryScanner& scanner = f.library->scanner;
    MatchCacheActor* matchCache = f.matchCache.get();
    scanner.setScanCompletedHandler([matchCache] { return matchCache->clearAll(); });
    QCoro::waitFor(scanner.scanLibrary(music));
    ASSERT_EQ(scanner.cache()->files.size(), 2);

    auto view = f.makeView();
    view->resize(1100, 800);
    view->show();
    const auto requests = [](qint64 unmatchedScore) {
        return RequestList{
            request(u"a"_s, u"Alpha Storm"_s, u"Band"_s, 5, u"K7P2XQ"_s),
            request(u"u"_s, u"Unknown Song"_s, u"Harbor Lights"_s, unmatchedScore, u"K7P2XQ"_s, 1)};
    };
    ASSERT_TRUE(f.send(requests(1), 2));
    RequestWithMatchRow* row = view->requestList()->showRow(u"u"_s);
    ASSERT_NE(row->findChild<QLabel*>(u"noMatches"_s), nullptr);

    f.filePanel.answer = {true, quiet};
    QTest::mouseClick(row->browseButton(), Qt::LeftButton);
    // The pick counts as saved once the selections stored under savedSelectionsKey are non-empty;
    // rescanning earlier would not test that a saved choice outlives the cache clearing.
    ASSERT_TRUE(waitUntil(
        [&] { return !f.savedChoices->loadSelections(QString::fromUtf16(savedSelectionsKey)).isEmpty(); }));

    QCoro::waitFor(scanner.scanLibrary(music));
    // The libraryChanged flag shows that the completed rescan reached this event's cache entry.
    ASSERT_TRUE(QCoro::waitFor(matchCache->cachedEntry(f.event.id)).value().libraryChanged);
    // A vote lifts the request to the top: the list is matched afresh.
    f.feed.send(requests(9));
    ASSERT_TRUE(waitUntil([&] {
        const QList<SongMatch>& matches = f.viewModel->songMatches();
        // With score 9 against 5, "u" is now first; waiting until it leads and matching has
        // stopped means the row below reflects the matching done after the rescan.
        return !matches.isEmpty() && matches[0].id == u"u"_s && !f.viewModel->isMatching();
    }));

    row = view->requestList()->showRow(u"u"_s);
    EXPECT_EQ(row->headings(), QStringList{u"Selected File:"_s});
    ASSERT_EQ(row->fileRows().size(), 1);
    EXPECT_EQ(row->fileRows()[0]->file().filePath, quiet);
    EXPECT_EQ(row->statusIcon()->symbol(), u"checkmark.circle.fill"_s);
    EXPECT_EQ(row->skipButton()->text(), u"Skip"_s);
    EventHeaderView* header = view->header();
    // "a" counts through its library match and "u" through the browsed pick, giving 2 matched.
    EXPECT_EQ(header->statusLabel()->text(), u"2 matched, 0 skipped - Ready to export"_s);

    QTemporaryDir dir;
    const QStringList m3u8 =
        exported(*header, *f.savePanel, ExportFormat::m3u8, dir.filePath(u"party.m3u8"_s))
            .split(u'\n', Qt::SkipEmptyParts);
    // Lines starting with '#' are playlist directives; the remaining paths follow queue order, so
    // quiet (score 9) comes before alpha (score 5).
    QStringList paths;
    for (const QString& line : m3u8) {
        if (!line.startsWith(u'#'))
            paths.append(line);
    }
    EXPECT_EQ(paths, (QStringList{quiet, alpha}));
    const QStringList csv = exported(*header, *f.savePanel, ExportFormat::csv, dir.filePath(u"party.csv"_s))
                                .split(u'\n', Qt::SkipEmptyParts);
    // One header line plus one line per request; the empty field between artist and path is
    // expected in both rows.
    ASSERT_EQ(csv.size(), 3);
    EXPECT_TRUE(csv[1].startsWith(u"Quiet Corner,Somebody Else,,"_s + quiet + u',')) << csv[1].toStdString();
    EXPECT_TRUE(csv[2].startsWith(u"Alpha Storm,Band,,"_s + alpha + u',')) << csv[2].toStdString();
}
