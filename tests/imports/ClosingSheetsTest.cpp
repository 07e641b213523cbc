#include "imports/AddTracksFromAppleMusicSheet.h"
#include "imports/AddTracksFromM3U8Sheet.h"
#include "imports/AddTracksFromSpotifySheet.h"
#include "imports/PlaylistFileViewModel.h"
#include "imports/PlaylistLinkViewModel.h"
#include "platform/style/BusyButton.h"
#include "tests/imports/fixtures/SheetFixture.h"
#include "tests/sources/support/LogCapture.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace velmor;
using namespace velmor::test;

namespace {

// The process's network as the readers use it, telling the test of each request it sends
// and, for the one it watches, when that request's reply is done with (its reader has
// handled the answer and gone on).
class WatchedNetwork : public QNetworkAccessManager {
public:
    std::function<bool(const QUrl&)> watched = [](const QUrl&) { return false; };
    std::function<void()> whenSent = [] {};
    QList<QUrl> sent;
    bool watchedDone = false;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override {
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, data);
        sent.append(request.url());
        if (watched(request.url())) {
            QObject::connect(reply, &QObject::destroyed, [this] { watchedDone = true; });
            whenSent();
        }
        return reply;
    }
};

// A file panel only its sheet holds: it tells whether it was still there once the sheet
// was gone, and when it goes.
class SheetOwnedPanel final : public PlaylistFilePanel {
public:
    SheetOwnedPanel(bool& alive, std::function<std::optional<QUrl>()> whileOpen)
        : alive_(alive), whileOpen_(std::move(whileOpen)) {}
    ~SheetOwnedPanel() override { alive_ = false; }
    std::optional<QUrl> runModal(const QString&, const QString&) override {
        // A copy: what the dialog does may end the panel's owner.
        const auto whileOpen = whileOpen_;
        return whileOpen();
    }

private:
    bool& alive_;
    std::function<std::optional<QUrl>()> whileOpen_;
};

} // namespace

// However the sheet closes while importing (its title bar, the window it opens over
// closing, the sheet destroyed with its workspace), the run stops at its next step and
// submits nothing more; nothing it does on its way out reaches the sheet.
TEST(ClosingSheets, ClosingInAnyWayEndsTheImport) {
    const struct {
        const char* way;
        std::function<void(QWidget& host, QPointer<AddTracksFromAppleMusicSheet> sheet)> close;
    } cases[] = {
        {"title bar", [](QWidget&, QPointer<AddTracksFromAppleMusicSheet> sheet) { sheet->close(); }},
        {"host window closed", [](QWidget& host, QPointer<AddTracksFromAppleMusicSheet>) { host.close(); }},
        {"workspace rebuilt",
         [](QWidget&, QPointer<AddTracksFromAppleMusicSheet> sheet) { delete sheet.data(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        SheetFixture f;
        QWidget host;
        host.resize(900, 700);
        host.show();
        QPointer<AddTracksFromAppleMusicSheet> sheet =
            new AddTracksFromAppleMusicSheet(f.stack.event, f.services(), &host);
        sheet->open();
        PlaylistImportViewModel& model = sheet->model();
        sheet->linkModel().setPlaylistURL(appleMusicLink(4));
        sheet->linkModel().loadPlaylist();
        ASSERT_TRUE(waitUntil([&] { return model.playlistData().has_value(); }, 20s));

        LogCapture log;
        QObject::connect(&model, &PlaylistImportViewModel::importProgressChanged, &host, [&] {
            // Closed in the pause after the first track, once the model has signalled.
            QTimer::singleShot(0, &host, [&, sheet] { c.close(host, sheet); });
        });
        sheet->importButton()->click();
        ASSERT_TRUE(
            waitUntil([&] { return log.linesSoFar().contains(u"⚠️ Import cancelled by user"_s); }, 20s));
        EXPECT_TRUE(!sheet || !sheet->isVisible());
        EXPECT_EQ(f.stack.receivedCalls().size(), 1);
        EXPECT_FALSE(
            log.linesSoFar().contains(u"📤 Submitting track 2/4: 'Generated Song 2' by Generated Artist 2"_s));
        delete sheet.data();
    }
}

// Escape is the cancel button's key too: it stops a run, and closes the idle sheet.
TEST(ClosingSheets, EscapeCancelsThenCloses) {
    SheetFixture f;
    AddTracksFromAppleMusicSheet sheet(f.stack.event, f.services());
    sheet.show();
    PlaylistImportViewModel& model = sheet.model();
    sheet.linkModel().setPlaylistURL(appleMusicLink(3));
    sheet.linkModel().loadPlaylist();
    ASSERT_TRUE(waitUntil([&] { return model.playlistData().has_value(); }, 20s));
    model.startImport();
    QTest::keyClick(sheet.linkField(), Qt::Key_Escape);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(model.errorMessage(), u"Import cancelled"_s);
    QTest::keyClick(sheet.linkField(), Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
}

// A load still running when the sheet closes is dropped: its answer, when it comes, changes
// nothing of the closed sheet, and one whose sheet is gone touches nothing.
TEST(ClosingSheets, LoadStillRunningIsDropped) {
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "sheet destroyed" : "sheet closed");
        SheetFixture f;
        f.standIn.script({slowAppleMusicPlaylist(u"pl.slow"_s, u"Slow Set"_s, {u"Late"_s}, 300)});
        QPointer<AddTracksFromAppleMusicSheet> sheet =
            new AddTracksFromAppleMusicSheet(f.stack.event, f.services());
        sheet->show();
        PlaylistImportViewModel& model = sheet->model();
        int changes = 0;
        QObject::connect(&model, &PlaylistImportViewModel::playlistDataChanged, [&] { ++changes; });
        QObject::connect(&model, &PlaylistImportViewModel::errorMessageChanged, [&] { ++changes; });

        LogCapture log;
        sheet->linkModel().setPlaylistURL(u"https://music.apple.com/us/playlist/slow/pl.slow"_s);
        sheet->linkModel().loadPlaylist();
        ASSERT_TRUE(model.isLoading());
        if (destroyed)
            delete sheet.data();
        else
            sheet->reject();
        // The reader finishes its work; the sheet hears nothing of it.
        ASSERT_TRUE(waitUntil([&] { return log.linesSoFar().contains(u"✅ Total tracks loaded: 1"_s); }, 20s));
        QCoreApplication::processEvents();
        EXPECT_EQ(changes, 0);
        if (sheet) {
            EXPECT_FALSE(sheet->model().playlistData());
            delete sheet.data();
        }
    }
}

// A long playlist still loading when its sheet closes is read no further: once the page in
// flight is answered, no other page is asked for (Apple Music and Spotify alike).
TEST(ClosingSheets, LoadStopsPagingWhenItsSheetCloses) {
    const struct {
        const char* way;
        bool spotify;
        bool destroyed;
    } cases[] = {{"Apple Music sheet closed", false, false}, {"Spotify sheet destroyed", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        SheetFixture f;
        WatchedNetwork network;
        PlaylistSources sources{network, f.standIn.config()};
        const AddTracksServices services{f.stack.serviceAccess(), &sources, f.panel, nullptr};
        QPointer<PlaylistLinkSheet> sheet;
        if (c.spotify)
            sheet = new AddTracksFromSpotifySheet(f.stack.event, services);
        else
            sheet = new AddTracksFromAppleMusicSheet(f.stack.event, services);
        sheet->show();
        // Five pages; the sheet closes as the second is asked for.
        network.watched = [](const QUrl& url) { return url.query().contains(u"offset=100"_s); };
        network.whenSent = [&] {
            if (c.destroyed)
                sheet->deleteLater();
            else
                sheet->reject();
        };

        auto log = std::make_optional<LogCapture>();
        sheet->linkModel().setPlaylistURL(c.spotify ? spotifyLink(450) : appleMusicLink(450));
        sheet->linkModel().loadPlaylist();
        const bool answered = waitUntil([&] { return network.watchedDone; }, 20s);
        QCoreApplication::processEvents();
        const QStringList lines = log->lines();
        log.reset();
        ASSERT_TRUE(answered);
        EXPECT_FALSE(lines.contains(u"📥 Fetching page 3 of tracks..."_s));
        const auto offsets = [](const auto& targets) {
            QStringList asked;
            for (const auto& target : targets)
                if (target.contains(u"offset="_s))
                    asked.append(target);
            return asked;
        };
        QStringList sent;
        for (const QUrl& url : network.sent)
            sent.append(url.toString());
        EXPECT_EQ(offsets(sent).size(), 1) << offsets(sent).join(u", "_s).toStdString();
        QStringList received;
        for (const RecordedRequest& request : f.standIn.requests())
            received.append(request.target);
        EXPECT_EQ(offsets(received).size(), 1) << offsets(received).join(u", "_s).toStdString();
        delete sheet.data();
    }
}

// The workspace rebuilt while the file panel is open: the sheet goes, its panel stays until
// the dialog returns, and the file the DJ then picked is dropped with the sheet.
TEST(ClosingSheets, FilePanelOutlivesItsSheetUntilItReturns) {
    SheetFixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"set.m3u8"_s);
    ASSERT_TRUE(writeM3U8(path, 3));
    bool panelAlive = true;
    bool aliveWhenAnswering = false;
    QPointer<AddTracksFromM3U8Sheet> sheet;
    auto panel = std::make_shared<SheetOwnedPanel>(panelAlive, [&]() -> std::optional<QUrl> {
        delete sheet.data();
        aliveWhenAnswering = panelAlive;
        return QUrl::fromLocalFile(path);
    });
    sheet = new AddTracksFromM3U8Sheet(f.stack.event, {f.stack.serviceAccess(), &f.sources, panel, nullptr});
    panel.reset();
    sheet->show();

    auto log = std::make_optional<LogCapture>();
    sheet->fileModel().chooseFile();
    QCoreApplication::processEvents();
    const QStringList lines = log->lines();
    log.reset();
    EXPECT_FALSE(sheet);
    EXPECT_TRUE(aliveWhenAnswering);
    EXPECT_FALSE(panelAlive);
    EXPECT_TRUE(lines.isEmpty()) << lines.join(u"\n"_s).toStdString();
}
