#include "platform/artwork/ArtworkView.h"
#include "platform/style/Colors.h"
#include "platform/style/ContentUnavailableView.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/TextStart.h"
#include "tests/support/FullDisk.h"
#include "tests/support/MegabyteTexts.h"
#include "tests/support/ShownText.h"
#include "tests/workspace/fixtures/ScreenFixture.h"
#include "workspace/ChoicesNotSavedLine.h"
#include "workspace/EventHeaderView.h"
#include "workspace/FileSelectionRow.h"
#include "workspace/MatchingBanner.h"
#include "workspace/RequestQueueWithMatchesView.h"
#include "workspace/RequestStatus.h"
#include "workspace/RequestWithMatchRow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

// The request's row, scrolled into view: the list builds only the rows near the viewport.
RequestWithMatchRow* rowOf(EventDetailView& view, const QString& id) {
    return view.requestList()->showRow(id);
}

QStringList fileNames(RequestWithMatchRow* row) {
    QStringList names;
    for (FileSelectionRow* file : row->fileRows())
        names.append(file->file().fileName);
    return names;
}

// Three requests: "a" gets the studio take proposed, "b" has no candidate (skipped), "n"
// gets Night Drive proposed.
RequestList threeRequests() {
    return {request(u"a"_s, u"Alpha Storm"_s, u"Band"_s, 5, u"K7P2XQ"_s),
            request(u"b"_s, u"Unknown Song"_s, u"Nobody"_s, 0, u"K7P2XQ"_s, 1),
            request(u"n"_s, u"Night Drive"_s, u"Crew"_s, -3, u"K7P2XQ"_s, 2)};
}

} // namespace

// An event without requests shows "No Requests Yet" with its own join code, never the banner.
TEST(WorkspaceScreen, EmptyEventShowsItsJoinCode) {
    ScreenFixture f;
    auto view = f.makeView();
    view->show();
    ASSERT_TRUE(f.viewModel->isListening());
    ASSERT_TRUE(f.send({}, 0));
    EXPECT_TRUE(view->isShowingEmptyState());
    EXPECT_FALSE(view->isShowingBanner());
    EXPECT_EQ(view->emptyState()->title(), u"No Requests Yet"_s);
    EXPECT_EQ(view->emptyState()->symbol(), u"music.note"_s);
    EXPECT_EQ(view->emptyState()->description(),
              u"Share your event code 'K7P2XQ' for guests to submit song requests"_s);
    EXPECT_EQ(view->header()->requestCountLabel()->text(), u"0 requests"_s);
    EXPECT_TRUE(view->header()->statusLabel()->isHidden());
    EXPECT_FALSE(view->header()->exportButton()->isEnabled());
}

// While 12 requests are matched the banner reads "Matching 3 of 12 songs..." at 3 done, and
// goes as soon as matching ends.
TEST(WorkspaceScreen, BannerCountsTheMatchingInPlainDecimal) {
    ScreenFixture f;
    auto view = f.makeView();
    view->show();
    RequestList twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back(request(u"r%1"_s.arg(i), u"Song %1"_s.arg(i), u"Artist"_s, 12 - i, u"K7P2XQ"_s, i));
    QStringList seen;
    bool bannerShownAtThree = false;
    QObject::connect(f.viewModel.get(), &EventDetailViewModel::matchingProgressChanged, view.get(), [&] {
        seen.append(view->matchingBanner()->text());
        if (f.viewModel->matchingProgress().current == 3)
            bannerShownAtThree = view->isShowingBanner();
    });
    ASSERT_TRUE(f.send(twelve, 12));
    EXPECT_TRUE(seen.contains(u"Matching 3 of 12 songs..."_s)) << seen.join(u" | "_s).toStdString();
    EXPECT_TRUE(bannerShownAtThree);
    EXPECT_FALSE(view->isShowingBanner());
    EXPECT_FALSE(view->isShowingEmptyState());
}

// One row draws no divider; three rows draw two, none after the last; rows follow the queue.
TEST(WorkspaceScreen, OneDividerFewerThanRows) {
    ScreenFixture f;
    auto view = f.makeView();
    view->show();
    ASSERT_TRUE(f.send({request(u"a"_s, u"Alpha Storm"_s, u"Band"_s, 1, u"K7P2XQ"_s)}, 1));
    EXPECT_EQ(view->requestList()->count(), 1);
    EXPECT_EQ(view->requestList()->dividerCount(), 0);
    ASSERT_TRUE(f.send(threeRequests(), 3));
    ASSERT_EQ(view->requestList()->count(), 3);
    EXPECT_EQ(view->requestList()->dividerCount(), 2);
    QStringList positions;
    for (qsizetype i = 0; i < view->requestList()->count(); ++i) {
        RequestWithMatchRow* row = rowOf(*view, view->requestList()->matchAt(i).id);
        positions.append(row->positionLabel()->text() + u' ' + row->match().id);
    }
    EXPECT_EQ(positions, (QStringList{u"#1 a"_s, u"#2 b"_s, u"#3 n"_s}));
    EXPECT_EQ(rowOf(*view, u"n"_s)->scoreLabel()->text(), u"-3"_s);
}

// The status icon follows the first case that holds: skipped, undecided with candidates,
// undecided without, a file.
TEST(WorkspaceScreen, StatusIconPerCase) {
    ScreenFixture f;
    auto view = f.makeView();
    view->show();
    ASSERT_TRUE(f.send(threeRequests(), 3));
    f.viewModel->toggleSkip(u"b"_s); // included again: no file and no candidate
    f.viewModel->toggleSkip(u"n"_s); // skipped
    struct Case {
        QString id;
        QString symbol;
    };
    const QList<Case> before = {{u"a"_s, u"checkmark.circle.fill"_s},
                                {u"b"_s, u"exclamationmark.circle"_s},
                                {u"n"_s, u"forward.fill"_s}};
    for (const Case& c : before)
        EXPECT_EQ(rowOf(*view, c.id)->statusIcon()->symbol(), c.symbol) << c.id.toStdString();
    f.viewModel->toggleSkip(u"n"_s); // included again: candidates, no file
    EXPECT_EQ(rowOf(*view, u"n"_s)->statusIcon()->symbol(), u"circle.dashed"_s);
    EXPECT_EQ(requestStatus(f.viewModel->songMatches()[2]).color, style::color::orange());
    EXPECT_EQ(requestStatus(f.viewModel->songMatches()[1]).color, style::color::red());
}

// The choice section: the selected file with the other candidates, the candidates alone with
// none marked, or the no-match line; a click on a candidate chooses it and collapses the row.
TEST(WorkspaceScreen, ChoiceSectionAndCandidateClick) {
    ScreenFixture f;
    auto view = f.makeView();
    view->resize(1100, 800);
    view->show();
    ASSERT_TRUE(f.send(threeRequests(), 3));

    RequestWithMatchRow* a = rowOf(*view, u"a"_s);
    ASSERT_TRUE(a->isExpanded());
    EXPECT_EQ(a->headings(), (QStringList{u"Selected File:"_s, u"Other Library Matches:"_s}));
    const QList<FileSelectionRow*> aFiles = a->fileRows();
    ASSERT_GE(aFiles.size(), 2);
    EXPECT_TRUE(aFiles[0]->isSelected());
    EXPECT_EQ(aFiles[0]->selectionMark()->symbol(), u"checkmark.circle.fill"_s);
    EXPECT_EQ(aFiles[1]->selectionMark()->symbol(), u"circle"_s);
    EXPECT_EQ(a->skipButton()->text(), u"Skip"_s);
    EXPECT_EQ(a->browseButton()->text(), u"Browse..."_s);

    RequestWithMatchRow* b = rowOf(*view, u"b"_s);
    EXPECT_TRUE(b->headings().isEmpty());
    ASSERT_NE(b->findChild<QLabel*>(u"noMatches"_s), nullptr);
    EXPECT_EQ(b->findChild<QLabel*>(u"noMatches"_s)->text(), u"No matches found in your library"_s);
    EXPECT_EQ(b->skipButton()->text(), u"Include"_s);

    // Skip, then include: candidates listed with none marked.
    QTest::mouseClick(a->skipButton(), Qt::LeftButton);
    EXPECT_EQ(a->skipButton()->text(), u"Include"_s);
    QTest::mouseClick(a->skipButton(), Qt::LeftButton);
    EXPECT_EQ(a->headings(), (QStringList{u"Library Matches:"_s}));
    for (FileSelectionRow* file : a->fileRows())
        EXPECT_FALSE(file->isSelected());

    // Choosing the live take selects it and collapses the row.
    FileSelectionRow* live = nullptr;
    for (FileSelectionRow* file : a->fileRows()) {
        if (file->file().fileName.contains(u"Live"_s))
            live = file;
    }
    ASSERT_NE(live, nullptr);
    QTest::mouseClick(live, Qt::LeftButton);
    EXPECT_FALSE(a->isExpanded());
    EXPECT_EQ(a->detailSection(), nullptr);
    ASSERT_TRUE(f.viewModel->songMatches()[0].selectedFile.has_value());
    EXPECT_EQ(f.viewModel->songMatches()[0].selectedFile->fileName, u"Band - Alpha Storm (Live).mp3"_s);
    QTest::mouseClick(a->expandButton(), Qt::LeftButton);
    ASSERT_TRUE(a->isExpanded());
    EXPECT_EQ(fileNames(a).first(), u"Band - Alpha Storm (Live).mp3"_s);
    EXPECT_FALSE(fileNames(a).mid(1).contains(u"Band - Alpha Storm (Live).mp3"_s));

    // Clicking the header outside its buttons toggles too.
    QWidget* header = a->findChild<QWidget*>(u"requestRowHeader"_s);
    QTest::mouseClick(header, Qt::LeftButton, {}, a->titleLabel()->geometry().center());
    EXPECT_FALSE(a->isExpanded());
}

// A candidate file's name, album and path stay on one line each, at any width the list gives
// the row: whole where it has room, else shortened with "…" (the path in its middle), the whole
// text in the tooltip the row shows over it.
TEST(WorkspaceScreen, CandidateFileTextsFitTheirRow) {
    MusicLibraryFile file;
    file.id = u"f"_s;
    file.fileName = u"Ансамбль — Калинка (Расширенная Танцевальная Версия для Свадьбы) 💃.flac"_s;
    file.filePath = u"/home/dj/Музыка/Свадьбы 2026/Папка с Длинным Названием/"_s + file.fileName;
    file.album = u"Лучшие Хиты Всех Времён и Народов для Любого Праздника, Том 12"_s;
    file.duration = 245.0;
    for (const int width : {380, 3000}) {
        SCOPED_TRACE(width);
        QWidget list; // the list sets its rows' width, whatever they would ask for
        list.resize(width, 200);
        auto* row = new FileSelectionRow(file, true, {}, std::nullopt, nullptr, &list);
        row->setGeometry(0, 0, width, row->sizeHint().height());
        list.show();
        QApplication::processEvents();
        QLabel* album = nullptr;
        for (QLabel* label : row->findChildren<QLabel*>()) {
            if (label->text() == *file.album)
                album = label;
        }
        const struct {
            QLabel* label;
            QString whole;
        } texts[] = {{row->findChild<QLabel*>(u"fileName"_s), file.fileName},
                     {album, *file.album},
                     {row->findChild<QLabel*>(u"filePath"_s), file.filePath}};
        for (const auto& text : texts) {
            expectWholeOrElided(text.label, text.whole, row);
            // Narrow, each is shortened; wide, each is whole.
            EXPECT_EQ(shownText(text.label) == text.whole, width == 3000) << text.whole.toStdString();
        }
        EXPECT_TRUE(shownText(texts[2].label).endsWith(u".flac"_s)) << "the path shortened in its middle";
    }
}

// A candidate file's short values, its length and BPM, are always whole where the window puts
// the workspace beside the sidebar (the window less the sidebar and its divider, 221 wide),
// from the window's minimum 900 up; a long album gives way, shortened with "…".
TEST(WorkspaceScreen, CandidateFileLengthAndBPMAreWhole) {
    ScreenFixture f(test::event(u"K7P2XQ"_s), [](QList<MusicLibraryFile>& files) {
        for (MusicLibraryFile& file : files) {
            file.album = u"Greatest Wedding Anthems of All Time, the Complete Deluxe Anniversary Edition"_s;
            file.duration = 245.0;
            file.bpm = 128;
        }
    });
    auto view = f.makeView();
    view->show();
    ASSERT_TRUE(f.send(threeRequests(), 3));
    // The value beside a pair's label in a candidate row.
    const auto valueOf = [](FileSelectionRow* row, const QString& caption) -> QLabel* {
        for (QLabel* label : row->findChildren<QLabel*>()) {
            if (label->text() != caption)
                continue;
            for (QLabel* value : label->parentWidget()->findChildren<QLabel*>()) {
                if (value != label)
                    return value;
            }
        }
        return nullptr;
    };
    for (const int windowWidth : {900, 1000, 1200, 1440}) {
        SCOPED_TRACE("window " + std::to_string(windowWidth) + " wide");
        view->resize(windowWidth - 221, 700);
        ASSERT_TRUE(waitUntil([&] { return view->width() == windowWidth - 221; }));
        QApplication::processEvents();
        RequestWithMatchRow* a = rowOf(*view, u"a"_s);
        ASSERT_NE(a, nullptr);
        QApplication::processEvents();
        ASSERT_GE(a->fileRows().size(), 2);
        for (FileSelectionRow* row : a->fileRows()) {
            expectWhole(valueOf(row, u"Length:"_s));
            EXPECT_EQ(valueOf(row, u"Length:"_s)->text(), u"4:05"_s);
            expectWhole(valueOf(row, u"BPM:"_s));
            EXPECT_EQ(valueOf(row, u"BPM:"_s)->text(), u"128"_s);
            expectWholeOrElided(valueOf(row, u"Album:"_s), *row->file().album, row);
        }
    }
}

// A guest's title and artist that look like markup show in the row's tool tips as the guest
// wrote them: the title's always, the shortened artist's over it.
TEST(WorkspaceScreen, GuestsMarkupShowsAsWrittenInTheRowsToolTips) {
    const QString artist =
        u"<i>DJ</i> & the <table width=3000> Band"_s + u" featuring everyone"_s.repeated(8);
    const QString titles[] = {u"<b>hi</b>"_s, u"<table width=3000>"_s, u"&lt;b&gt; Song"_s};
    RequestList requests;
    for (int i = 0; i < 3; ++i)
        requests.push_back(request(QString::number(i), titles[i], artist, 3 - i, u"K7P2XQ"_s, i));
    ScreenFixture f;
    auto view = f.makeView();
    view->resize(900, 700);
    view->show();
    ASSERT_TRUE(f.send(requests, 3));
    for (int i = 0; i < 3; ++i) {
        RequestWithMatchRow* row = rowOf(*view, QString::number(i));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(shownText(row->titleLabel()).toStdString(), titles[i].toStdString());
        expectToolTipAsWritten(row->titleLabel(), titles[i]);
        ASSERT_NE(shownText(row->artistLabel()), artist);
        expectToolTipAsWritten(row->artistLabel(), artist);
    }
}

// The header's status line: "1 songs need selection" in orange with Export disabled, then
// "2 matched, 1 skipped - Ready to export" in green with Export enabled.
TEST(WorkspaceScreen, HeaderStatusAndExportReadiness) {
    ScreenFixture f;
    auto view = f.makeView();
    view->show();
    ASSERT_TRUE(f.send(threeRequests(), 3));
    EventHeaderView* header = view->header();
    f.viewModel->toggleSkip(u"n"_s);
    f.viewModel->toggleSkip(u"n"_s); // neither file nor skip
    EXPECT_EQ(header->requestCountLabel()->text(), u"3 requests"_s);
    EXPECT_EQ(header->statusLabel()->text(), u"1 songs need selection"_s);
    EXPECT_EQ(header->statusLabel()->palette().color(QPalette::WindowText), style::color::orange());
    EXPECT_FALSE(header->exportButton()->isEnabled());

    f.viewModel->selectFile(f.files[2], u"n"_s);
    EXPECT_EQ(header->statusLabel()->text(), u"2 matched, 1 skipped - Ready to export"_s);
    EXPECT_EQ(header->statusLabel()->palette().color(QPalette::WindowText), style::color::green());
    EXPECT_TRUE(header->exportButton()->isEnabled());
    QStringList entries;
    for (QAction* action : header->exportButton()->menu()->actions())
        entries.append(action->text());
    EXPECT_EQ(entries, (QStringList{u"CSV Spreadsheet"_s, u"M3U8 Playlist (VirtualDJ)"_s}));
}

// The trash button asks first: "Delete Event" with the event's name; Cancel changes nothing,
// Delete hands the event to the application state once.
TEST(WorkspaceScreen, DeleteConfirmationTexts) {
    ScreenFixture f;
    auto view = f.makeView();
    view->show();
    EventHeaderView* header = view->header();
    EXPECT_EQ(header->deleteButton()->toolTip(), u"Delete event"_s);

    QTest::mouseClick(header->deleteButton(), Qt::LeftButton);
    QMessageBox* dialog = header->deleteConfirmation();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), u"Delete Event"_s);
    EXPECT_EQ(dialog->text(), u"Delete Event"_s);
    EXPECT_EQ(dialog->informativeText(),
              u"Are you sure you want to delete 'Test Party'? The event will be removed "
              u"from your events. This action cannot be undone."_s);
    auto* cancel = dialog->findChild<QPushButton*>(u"cancelDelete"_s);
    auto* remove = dialog->findChild<QPushButton*>(u"confirmDelete"_s);
    ASSERT_TRUE(cancel && remove);
    EXPECT_EQ(cancel->text(), u"Cancel"_s);
    EXPECT_EQ(remove->text(), u"Delete"_s);
    EXPECT_EQ(dialog->buttonRole(remove), QMessageBox::DestructiveRole);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(header->showDeleteConfirmation());
    EXPECT_TRUE(f.deletedEvents.isEmpty());

    QTest::mouseClick(header->deleteButton(), Qt::LeftButton);
    ASSERT_NE(header->deleteConfirmation(), nullptr);
    QTest::mouseClick(header->deleteConfirmation()->findChild<QPushButton*>(u"confirmDelete"_s),
                      Qt::LeftButton);
    EXPECT_FALSE(header->showDeleteConfirmation());
    ASSERT_EQ(f.deletedEvents.size(), 1);
    EXPECT_EQ(f.deletedEvents.first(), f.event);
}

// The export proposes "<name>.<ext>", writes the chosen files, and a failed write shows an
// alert with the error instead of passing silently.
TEST(WorkspaceScreen, ExportWritesOrShowsTheFailure) {
    ScreenFixture f;
    auto view = f.makeView();
    view->show();
    ASSERT_TRUE(f.send(threeRequests(), 3));
    EventHeaderView* header = view->header();
    QTemporaryDir dir;

    f.savePanel->answer = dir.filePath(u"party.m3u8"_s);
    header->exportPlaylist(ExportFormat::m3u8);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(dir.filePath(u"party.m3u8"_s)); }));
    EXPECT_EQ(f.savePanel->proposedNames, QStringList{u"Test Party.m3u8"_s});
    EXPECT_EQ(header->exportAlert(), nullptr);
    QFile written(dir.filePath(u"party.m3u8"_s));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("#EXTM3U\n#EXTINF:200,Band - Alpha Storm\n"));

    // A destination whose parent is a regular file cannot be written.
    QFile blocker(dir.filePath(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    f.savePanel->answer = dir.filePath(u"blocker/party.csv"_s);
    header->exportPlaylist(ExportFormat::csv);
    EXPECT_EQ(header->selectedFormat(), ExportFormat::csv);
    ASSERT_TRUE(waitUntil([&] { return header->exportAlert() != nullptr; }));
    EXPECT_EQ(f.savePanel->proposedNames.last(), u"Test Party.csv"_s);
    EXPECT_EQ(header->exportAlert()->text(), u"Export Failed"_s);
    EXPECT_FALSE(header->exportAlert()->informativeText().isEmpty());

    // A cancelled panel writes nothing and says nothing.
    QMessageBox* alert = header->exportAlert();
    EXPECT_TRUE(alert->isVisible());
    alert->close();
    f.savePanel->answer.reset();
    header->exportPlaylist(ExportFormat::csv);
    pause(std::chrono::milliseconds(50));
    EXPECT_TRUE(header->exportAlert() == nullptr || header->exportAlert() == alert);
    EXPECT_EQ(f.savePanel->proposedNames.size(), 3);
}

// A chosen file whose path holds a line break cannot stand in an M3U8 line: the playlist is
// written without it, and the DJ is told so in the export's alert, which names the file.
TEST(WorkspaceScreen, ExportSaysWhichChosenFileTheM3U8LeftOut) {
    QString broken;
    ScreenFixture f(test::event(u"K7P2XQ"_s), [&](QList<MusicLibraryFile>& files) {
        files[2].filePath = QFileInfo(files[2].filePath).path() + u"/Crew\n- Night Drive.mp3"_s;
        broken = files[2].filePath;
    });
    auto view = f.makeView();
    view->show();
    ASSERT_TRUE(f.send(threeRequests(), 3));
    QTemporaryDir dir;
    f.savePanel->answer = dir.filePath(u"party.m3u8"_s);
    EventHeaderView* header = view->header();
    header->exportPlaylist(ExportFormat::m3u8);
    ASSERT_TRUE(waitUntil([&] { return header->exportAlert() != nullptr; }));
    EXPECT_EQ(header->exportAlert()->text(), u"Export Incomplete"_s);
    EXPECT_EQ(
        header->exportAlert()->informativeText(),
        u"The playlist was written, but 1 chosen file was left out because its path holds a line break: "
        "\u201C"_s +
            QString(broken).replace(u'\n', u"\\n"_s) + u"\u201D."_s);
    QFile written(dir.filePath(u"party.m3u8"_s));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_TRUE(text.contains("Alpha Storm")) << text.toStdString();
    EXPECT_FALSE(text.contains("Night Drive")) << text.toStdString();

    // The CSV holds every chosen file and says nothing.
    header->exportAlert()->close();
    f.savePanel->answer = dir.filePath(u"party.csv"_s);
    header->exportPlaylist(ExportFormat::csv);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(dir.filePath(u"party.csv"_s)); }));
    pause(std::chrono::milliseconds(50));
    EXPECT_TRUE(header->exportAlert() == nullptr || !header->exportAlert()->isVisible());
}

// Leaving the screen stops the listener; showing it again starts a new one.
TEST(WorkspaceScreen, HidingStopsAndShowingStartsListening) {
    ScreenFixture f;
    auto view = f.makeView();
    EXPECT_FALSE(f.viewModel->isListening());
    view->show();
    EXPECT_TRUE(f.viewModel->isListening());
    view->hide();
    EXPECT_FALSE(f.viewModel->isListening());
    view->show();
    EXPECT_TRUE(f.viewModel->isListening());
    view.reset();
    EXPECT_FALSE(f.viewModel->isListening());
}

// Guests' artwork addresses load only over https; other schemes keep the placeholder.
TEST(WorkspaceScreen, ArtworkAddressesAreHttpsOnly) {
    struct Case {
        const char* url;
        bool loadable;
    };
    const Case cases[] = {{"https://img.example/a.jpg", true},   {"http://img.example/a.jpg", false},
                          {"file:///etc/passwd", false},         {"ftp://img.example/a.jpg", false},
                          {"data:image/png;base64,AAAA", false}, {"https:///nohost.png", false}};
    for (const Case& c : cases)
        EXPECT_EQ(isLoadableArtworkURL(QUrl(QString::fromUtf8(c.url))), c.loadable) << c.url;
    EXPECT_FALSE(decodeArtwork(QByteArray("not an image"), 70).has_value());
}

// While the DJ's choices cannot be written (a full disk) the header says so in a line of its
// own above the rest, with the system's reason, whole at the narrowest workspace and at the
// usual one; the line goes once the disk accepts the writes again, without a step of the DJ's.
TEST(WorkspaceScreen, HeaderSaysWhileChoicesCannotBeSaved) {
    ScreenFixture f;
    auto view = f.makeView();
    view->resize(680, 600); // the workspace of the smallest window, beside the sidebar
    view->show();
    ASSERT_TRUE(f.send(threeRequests(), 3));
    f.library->defaults.waitForPendingWrites();
    QCoro::waitFor(f.matchCache->waitForPendingWrites());
    EventHeaderView* header = view->header();
    auto* line = header->findChild<ChoicesNotSavedLine*>();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isHidden());
    const int heightBefore = header->height();

    FullDisk full;
    ASSERT_TRUE(full.refuse());
    f.viewModel->selectFile(f.files[1], u"a"_s);
    f.viewModel->toggleSkip(u"n"_s);
    const bool shown = waitUntil([&] { return line->isVisible(); });
    ASSERT_TRUE(full.accept());
    ASSERT_TRUE(shown);
    EXPECT_EQ(line->text(),
              u"Choices are not being saved: File too large. They are saved as soon as the disk "
              "accepts them again."_s);
    EXPECT_EQ(header->statusLabel()->text().toStdString(), "1 matched, 2 skipped - Ready to export")
        << "as if saved";
    for (const int width : {680, 980}) {
        view->resize(width, 600);
        QApplication::processEvents();
        SCOPED_TRACE(width);
        const auto* sentence = line->findChild<QLabel*>(u"choicesNotSavedText"_s);
        ASSERT_NE(sentence, nullptr);
        EXPECT_GE(sentence->height(), sentence->heightForWidth(sentence->width())) << "every line shown";
        EXPECT_GE(line->geometry().top(), 0);
        EXPECT_LE(line->geometry().right(), header->width());
        EXPECT_LT(line->geometry().bottom(), header->codeLabel()->mapTo(header, QPoint(0, 0)).y())
            << "above the rest";
    }

    EXPECT_TRUE(waitUntil([&] { return line->isHidden(); })) << "gone once the writes succeed";
    view->resize(680, 600);
    QApplication::processEvents();
    EXPECT_EQ(header->height(), heightBefore);
}

// A guest's title of a megabyte, in any script, costs the window no freeze: a vote that
// refreshes its row, the row drawn and its tool tip shown take well under a second together
// (laying the whole title out took seconds, a word without a break over a minute); the row
// shows the title's start shortened with "…", its tool tip a readable start of it.
TEST(WorkspaceScreen, AMegabyteTitleDoesNotFreezeTheWindow) {
    for (const QString& title : megabyteTexts()) {
        SCOPED_TRACE(title.left(16).toStdString());
        ScreenFixture f;
        auto view = f.makeView();
        view->resize(1200, 800);
        view->show();
        ASSERT_TRUE(f.send({request(u"long"_s, title, u"Band"_s, 1, u"K7P2XQ"_s)}, 1));
        RequestWithMatchRow* row = rowOf(*view, u"long"_s);
        ASSERT_NE(row, nullptr);
        view->grab();

        QElapsedTimer taken;
        taken.start();
        f.feed.send({request(u"long"_s, title, u"Band"_s, 2, u"K7P2XQ"_s)});
        ASSERT_TRUE(waitUntil([&] { return row->scoreLabel()->text() == u"2"_s; }));
        view->grab();
        const QString tip = tooltipShown(row->titleLabel(), row->titleLabel());
        EXPECT_LT(taken.elapsed(), 1000);
        EXPECT_FALSE(tip.isEmpty());
        expectStartShortened(row->titleLabel(), title);
    }
}

// Requests whose titles and artists are a megabyte each, in any script, cost the window at
// 900×600 what requests of the starts their rows show cost: their rows' arrival (measured,
// built, laid out and drawn) and each vote that refreshes one of them (the rows drawn again).
// Rows of colour emoji that laid out starts as wide as the screen several times a pass took
// a fifth of a second more each to arrive, and a fifteenth more for each vote; the margins
// are a few times what the window's own noise costs.
TEST(WorkspaceScreen, AMegabyteRequestCostsWhatItsShownStartsCost) {
    constexpr int rows = 3;
    constexpr int votes = 10;
    struct Cost {
        qint64 arrival = 0;
        qint64 votes = 0;
        QString shownTitle;
        QString shownArtist;
    };
    const auto costOf = [](const QString& title, const QString& artist) {
        const auto requests = [&](qint64 firstScore) {
            RequestList list;
            for (int i = 0; i < rows; ++i)
                list.push_back(
                    request(u"long"_s + QString::number(i), title, artist, firstScore + i, u"K7P2XQ"_s));
            return list;
        };
        Cost cost;
        ScreenFixture f;
        auto view = f.makeView();
        view->resize(900, 600);
        view->show();
        view->grab();
        QElapsedTimer taken;
        taken.start();
        EXPECT_TRUE(f.send(requests(1), rows));
        RequestWithMatchRow* row = rowOf(*view, u"long0"_s);
        EXPECT_NE(row, nullptr);
        if (!row)
            return cost;
        view->grab();
        cost.arrival = taken.restart();
        for (int vote = 1; vote <= votes; ++vote) {
            RequestList list = requests(1);
            list[0].score += vote;
            f.feed.send(list);
            const QString score = QString::number(1 + vote);
            EXPECT_TRUE(waitUntil([&] { return row->scoreLabel()->text() == score; }));
            view->grab();
        }
        cost.votes = taken.elapsed();
        cost.shownTitle = shownText(row->titleLabel());
        cost.shownArtist = shownText(row->artistLabel());
        return cost;
    };
    for (const QString& text : megabyteTexts()) {
        SCOPED_TRACE(text.left(16).toStdString());
        // Once before measuring: what the rows show of each, and the fonts loaded.
        const Cost first = costOf(text, text);
        ASSERT_TRUE(first.shownTitle.endsWith(u"…"_s) && first.shownArtist.endsWith(u"…"_s));
        // As long starts as the rows show, and a little more, so they are shortened too.
        const QString titleStart = style::textStart(text, first.shownTitle.size() + 16);
        const QString artistStart = style::textStart(text, first.shownArtist.size() + 16);
        // The faster of two rounds of each.
        const auto fastest = [](const Cost& one, const Cost& other) {
            return Cost{std::min(one.arrival, other.arrival), std::min(one.votes, other.votes)};
        };
        const Cost ofStarts = fastest(costOf(titleStart, artistStart), costOf(titleStart, artistStart));
        const Cost ofWhole = fastest(costOf(text, text), costOf(text, text));
        EXPECT_LT(ofWhole.arrival, ofStarts.arrival + 250)
            << "arrival: the whole texts " << ofWhole.arrival << " ms, their shown starts "
            << ofStarts.arrival << " ms";
        EXPECT_LT(ofWhole.votes, ofStarts.votes + 300)
            << votes << " votes: the whole texts " << ofWhole.votes << " ms, their shown starts "
            << ofStarts.votes << " ms";
    }
}
