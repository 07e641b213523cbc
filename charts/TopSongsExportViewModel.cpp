/*
 * Builds the export sheet's state. loadMatches turns each chart song into a title and artist slot,
 * matches all slots on the global thread pool against a copy of the library cache, and publishes
 * one TopSongMatch per song. The selection methods copy songMatches_, change the copy and
 * republish it through setSongMatches, which emits only when the list really differs.
 * chooseDestination fixes the format before the save panel opens, and exportTo writes the file,
 * turning a DomainError into the error alert. The text builders are static and read nothing but
 * their argument.
 */
#include "charts/TopSongsExportViewModel.h"

#include "charts/ChartSavePanel.h"
#include "library/MusicLibraryScanner.h"
#include "library/PlaylistText.h"
#include "platform/async/GiveWay.h"
#include "platform/errors/DomainError.h"

#include <QDateTime>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <qcoro/qcorofuture.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// One song's question to the matcher and its answer, filled in on a worker thread.
struct MatchSlot {
    QString title;
    QString artist;
    QList<MusicLibraryFile> found;
};

// Every song's candidates, best first. The library index and the copy of the library
// never change, so the songs are matched on the pool's threads side by side.
QCoro::Task<std::vector<MatchSlot>> matchOnWorkers(std::vector<MatchSlot> slots,
                                                   std::shared_ptr<const matching::MatchIndex> index,
                                                   MusicLibraryCache library) {
    // The slots sit on the heap, held by this coroutine frame, and QtConcurrent::map edits them in
    // place, so the results are already in them once the future finishes.
    auto shared = std::make_shared<std::vector<MatchSlot>>(std::move(slots));
    auto libraryCopy = std::make_shared<const MusicLibraryCache>(std::move(library));
    QFuture<void> done =
        QtConcurrent::map(QThreadPool::globalInstance(), *shared, [index, libraryCopy](MatchSlot& slot) {
            // Each worker writes only its own slot's found list, and the index and the library
            // copy are only read, so no lock is needed; each answer is asked for at most
            // candidateLimit (5) files.
            slot.found = index->findMatches(*libraryCopy, slot.title, slot.artist,
                                            TopSongsExportViewModel::candidateLimit, false);
        });
    // Suspends until every slot is done; the filled vector is then moved out of the shared pointer
    // into the task's result.
    co_await done;
    std::vector<MatchSlot> result = std::move(*shared);
    co_return result;
}

} // namespace

TopSongsExportViewModel::TopSongsExportViewModel(QList<TopSong> topSongs, MusicLibraryScanner& scanner,
                                                 std::shared_ptr<ChartSavePanel> savePanel, QObject* parent)
    : QObject(parent), topSongs_(std::move(topSongs)), scanner_(scanner), savePanel_(std::move(savePanel)) {}

TopSongsExportViewModel::~TopSongsExportViewModel() = default;

// MARK: - Matching

RequestItem TopSongsExportViewModel::matcherRequest(const TopSong& song) {
    // The request has no event id and takes the current UTC time as its creation time; totalVotes
    // fills both score and likeCount, so a song with 42 votes gets score 42, 42 likes and 0
    // dislikes.
    RequestItem request;
    request.id = song.id();
    request.eventId = QString();
    request.title = song.title;
    request.artist = song.artist;
    request.createdAt = QDateTime::currentDateTimeUtc();
    request.score = song.totalVotes;
    request.likeCount = song.totalVotes;
    request.dislikeCount = 0;
    request.artworkURL = song.artworkURL;
    return request;
}

QCoro::Task<void> TopSongsExportViewModel::loadMatches() {
    // self guards every resumption: if the view model is destroyed while suspended in giveWay, the
    // cache wait or the worker run, the coroutine returns without touching a member.
    const QPointer<TopSongsExportViewModel> self(this);
    co_await giveWay();
    if (!self)
        co_return;
    // isLoadingMatches_ starts true, so on a first run this emits nothing; on a further run it
    // brings the loading state back.
    setIsLoadingMatches(true);
    // The songs are matched against the library once its cache file has been read.
    if (scanner_.isLoadingCache()) {
        QCoro::Task<void> loaded = scanner_.whenCacheLoaded();
        co_await loaded;
        if (!self)
            co_return;
    }

    // One slot per song in chart order, so slot i answers topSongs_[i] in the loop below.
    std::vector<MatchSlot> slots;
    slots.reserve(static_cast<std::size_t>(topSongs_.size()));
    for (const TopSong& song : topSongs_) {
        const RequestItem request = matcherRequest(song);
        slots.push_back({request.title, request.artist, {}});
    }
    // Without a library every song stays unmatched.
    if (std::shared_ptr<const matching::MatchIndex> index = scanner_.matchIndex(); index && scanner_.cache())
        slots = co_await matchOnWorkers(std::move(slots), std::move(index), *scanner_.cache());
    if (!self)
        co_return;

    // A song with candidates gets its first one chosen and is selected; for instance songs with 2,
    // 0 and 5 candidates get selectedMatchIndex 0, none, 0 and isSelected true, false, true.
    QList<TopSongMatch> matches;
    matches.reserve(topSongs_.size());
    for (qsizetype i = 0; i < topSongs_.size(); ++i) {
        TopSongMatch match;
        match.id = topSongs_[i].id();
        match.topSong = topSongs_[i];
        match.potentialMatches = std::move(slots[static_cast<std::size_t>(i)].found);
        const bool found = !match.potentialMatches.isEmpty();
        match.selectedMatchIndex = found ? std::optional<qsizetype>(0) : std::nullopt;
        match.isSelected = found;
        matches.append(std::move(match));
    }
    // The list is published before loading is turned off, so a listener of isLoadingMatchesChanged
    // already finds the matches.
    setSongMatches(std::move(matches));
    setIsLoadingMatches(false);
}

// MARK: - Selection

qsizetype TopSongsExportViewModel::selectedCount() const {
    return std::count_if(songMatches_.cbegin(), songMatches_.cend(),
                         [](const TopSongMatch& match) { return match.isSelected; });
}

bool TopSongsExportViewModel::allSelected() const {
    return !songMatches_.isEmpty() && selectedCount() == songMatches_.size();
}

void TopSongsExportViewModel::toggleSelectAll() {
    if (songMatches_.isEmpty())
        return;
    // With 3 of 4 selected, allSelected is false and all four become selected; with 4 of 4
    // selected they all clear.
    const bool value = !allSelected();
    QList<TopSongMatch> matches = songMatches_;
    for (TopSongMatch& match : matches)
        match.isSelected = value;
    setSongMatches(std::move(matches));
}

void TopSongsExportViewModel::setSelected(qsizetype position, bool value) {
    // Returning when the flag already has the value spares the copy and the signal.
    if (position < 0 || position >= songMatches_.size() || songMatches_[position].isSelected == value)
        return;
    QList<TopSongMatch> matches = songMatches_;
    matches[position].isSelected = value;
    setSongMatches(std::move(matches));
}

void TopSongsExportViewModel::selectMatch(qsizetype position, qsizetype candidateIndex) {
    if (position < 0 || position >= songMatches_.size())
        return;
    QList<TopSongMatch> matches = songMatches_;
    matches[position].selectedMatchIndex = candidateIndex;
    // The candidate is published first and the selection second, so a listener can get two
    // songMatchesChanged signals; setSelected adds nothing when the song was already selected.
    setSongMatches(matches);
    setSelected(position, true);
}

// MARK: - Exporting

QString TopSongsExportViewModel::proposedFileName(ExportFormat format) {
    // Any format other than csv proposes the .m3u8 name.
    return format == ExportFormat::csv ? u"Top100.csv"_s : u"Top100.m3u8"_s;
}

void TopSongsExportViewModel::chooseDestination() {
    // The format is fixed here, with the name and type the panel proposes.
    const ExportFormat format = selectedFormat_ == ExportFormat::csv ? ExportFormat::csv : ExportFormat::m3u8;
    const QPointer<TopSongsExportViewModel> self(this);
    // The callback holds a QPointer, not this, because the panel may answer after the view model
    // is gone; a nullopt destination, a panel dismissed without a choice, also writes nothing.
    savePanel_->open(proposedFileName(format), format, [self, format](std::optional<QString> destination) {
        // A sheet closed meanwhile writes nothing.
        if (!self || !destination)
            return;
        self->exportTo(*destination, format);
    });
}

QCoro::Task<void> TopSongsExportViewModel::exportTo(QString destination, ExportFormat format) {
    try {
        // Only DomainError is caught here; the success flag is set only when the writer returned
        // without throwing.
        if (format == ExportFormat::csv)
            exportCSV(destination);
        else
            exportM3U8(destination);
    } catch (const DomainError& error) {
        // The message is set before the flag, so the alert shown on showExportErrorChanged already
        // reads the new text.
        setExportErrorMessage(error.localizedDescription());
        setShowExportError(true);
        co_return;
    }
    setShowExportSuccess(true);
}

void TopSongsExportViewModel::exportM3U8(const QString& destination) const {
    PlaylistText::writeFile(m3u8Text(songMatches_), destination);
}

void TopSongsExportViewModel::exportCSV(const QString& destination) const {
    PlaylistText::writeFile(csvText(songMatches_), destination);
}

QString TopSongsExportViewModel::m3u8Text(const QList<TopSongMatch>& matches) {
    QString text = PlaylistText::m3uHeader();
    for (const TopSongMatch& match : matches) {
        if (!match.isSelected)
            continue;
        // Selected songs without a chosen file are left out.
        if (const std::optional<MusicLibraryFile> file = match.chosenFile())
            text += PlaylistText::m3uEntry(*file);
    }
    return text;
}

QString TopSongsExportViewModel::csvText(const QList<TopSongMatch>& matches) {
    // Seven columns; every row fills all seven, leaving Library Match and Album empty when no file
    // is chosen or the file has no album.
    QString text = u"Rank,Title,Artist,Votes,Requests,Library Match,Album\n"_s;
    // With songs 1 and 3 of the chart selected, the rows carry ranks 1 and 3.
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const TopSongMatch& match = matches[i];
        if (!match.isSelected)
            continue;
        const std::optional<MusicLibraryFile> file = match.chosenFile();
        // The rank is the position in the chart, counting the songs left out.
        text += QString::number(i + 1) % u',' % PlaylistText::csvField(match.topSong.title) % u',' %
                PlaylistText::csvField(match.topSong.artist) % u',' %
                QString::number(match.topSong.totalVotes) % u',' %
                QString::number(match.topSong.requestCount) % u',' %
                (file ? PlaylistText::csvField(file->title) : QString()) % u',' %
                (file && file->album ? PlaylistText::csvField(*file->album) : QString()) % u'\n';
    }
    return text;
}

std::optional<QString> TopSongsExportViewModel::durationText(const std::optional<double>& duration) {
    const std::optional<qint64> seconds = PlaylistText::wholeSeconds(duration);
    if (!seconds)
        return std::nullopt;
    // Whole seconds 245 give "4:05": 245 / 60 is 4, and 245 % 60 is 5, padded to two digits.
    return QString::asprintf("%lld:%02lld", static_cast<long long>(*seconds / 60),
                             static_cast<long long>(*seconds % 60));
}

// MARK: - Published state

void TopSongsExportViewModel::setSongMatches(QList<TopSongMatch> matches) {
    // Every setter here returns on an equal value, so each signal means a real change, and a
    // selection edit that changes nothing publishes nothing.
    if (songMatches_ == matches)
        return;
    songMatches_ = std::move(matches);
    Q_EMIT songMatchesChanged();
}

void TopSongsExportViewModel::setIsLoadingMatches(bool loading) {
    if (isLoadingMatches_ == loading)
        return;
    isLoadingMatches_ = loading;
    Q_EMIT isLoadingMatchesChanged();
}

void TopSongsExportViewModel::setSelectedFormat(ExportFormat format) {
    if (selectedFormat_ == format)
        return;
    selectedFormat_ = format;
    Q_EMIT selectedFormatChanged();
}

void TopSongsExportViewModel::setShowExportSuccess(bool show) {
    if (showExportSuccess_ == show)
        return;
    showExportSuccess_ = show;
    Q_EMIT showExportSuccessChanged();
}

void TopSongsExportViewModel::setShowExportError(bool show) {
    if (showExportError_ == show)
        return;
    showExportError_ = show;
    Q_EMIT showExportErrorChanged();
}

void TopSongsExportViewModel::setExportErrorMessage(QString message) {
    if (exportErrorMessage_ == message)
        return;
    exportErrorMessage_ = std::move(message);
    Q_EMIT exportErrorMessageChanged();
}

} // namespace velmor
