#pragma once

#include "backend/RequestItem.h"
#include "backend/TopSong.h"
#include "charts/TopSongMatch.h"
#include "library/ExportFormat.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

namespace velmor {

class ChartSavePanel;
class MusicLibraryScanner;

// The state of the chart export sheet: the chart's songs as they stood when the sheet
// opened, each matched against the DJ's library, the DJ's choice of songs and files, the
// file format, and the outcome of the last export. Songs are addressed by their position
// in songMatches. Writes nothing but the export file and keeps nothing after it is gone.
// Main-thread only.
class TopSongsExportViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<velmor::TopSongMatch> songMatches READ songMatches NOTIFY songMatchesChanged)
    Q_PROPERTY(bool isLoadingMatches READ isLoadingMatches NOTIFY isLoadingMatchesChanged)
    Q_PROPERTY(velmor::ExportFormat selectedFormat READ selectedFormat WRITE setSelectedFormat NOTIFY
                   selectedFormatChanged)
    Q_PROPERTY(bool showExportSuccess READ showExportSuccess WRITE setShowExportSuccess NOTIFY
                   showExportSuccessChanged)
    Q_PROPERTY(
        bool showExportError READ showExportError WRITE setShowExportError NOTIFY showExportErrorChanged)
    Q_PROPERTY(QString exportErrorMessage READ exportErrorMessage NOTIFY exportErrorMessageChanged)

public:
    // Candidates asked of the matcher per song.
    static constexpr qsizetype candidateLimit = 5;

    TopSongsExportViewModel(QList<TopSong> topSongs, MusicLibraryScanner& scanner,
                            std::shared_ptr<ChartSavePanel> savePanel, QObject* parent = nullptr);
    ~TopSongsExportViewModel() override;

    const QList<TopSong>& topSongs() const { return topSongs_; }
    const QList<TopSongMatch>& songMatches() const { return songMatches_; }
    bool isLoadingMatches() const { return isLoadingMatches_; }
    ExportFormat selectedFormat() const { return selectedFormat_; }
    bool showExportSuccess() const { return showExportSuccess_; }
    bool showExportError() const { return showExportError_; }
    const QString& exportErrorMessage() const { return exportErrorMessage_; }

    void setSelectedFormat(ExportFormat format);
    void setShowExportSuccess(bool show);
    void setShowExportError(bool show);

    // Matches every song against the library, after one turn of the event loop, and
    // publishes the whole list at once (never a part of it); a further run starts afresh
    // and drops every choice. The matching itself runs on worker threads, so the window
    // stays responsive; its answers are the matcher's, song by song.
    QCoro::Task<void> loadMatches();

    qsizetype selectedCount() const;
    // True when there are songs and every one is selected.
    bool allSelected() const;
    // Selects every song (unmatched ones too) unless all are selected; then clears them all.
    void toggleSelectAll();
    // The song at that position; a position outside the list changes nothing.
    void setSelected(qsizetype position, bool value);
    // Chooses a candidate of the song at that position and selects the song.
    void selectMatch(qsizetype position, qsizetype candidateIndex);

    // Opens the save panel for the format chosen now, proposing "Top100.m3u8" or
    // "Top100.csv". Once the DJ confirms a destination (and the sheet is still there), the
    // export runs in that same format, even if the picker changed while the panel was open:
    // a file never holds another format than its name and type say.
    void chooseDestination();
    // Writes the file and raises the success or the error alert.
    QCoro::Task<void> exportTo(QString destination, ExportFormat format);

    // The writers: the whole text, then one atomic write. Throw the write's DomainError.
    void exportM3U8(const QString& destination) const;
    void exportCSV(const QString& destination) const;

    // The files' texts, for the selected songs of the list in order.
    static QString m3u8Text(const QList<TopSongMatch>& matches);
    static QString csvText(const QList<TopSongMatch>& matches);

    static QString proposedFileName(ExportFormat format);
    // The request the matcher gets for a chart song.
    static RequestItem matcherRequest(const TopSong& song);
    // A candidate's length as "m:ss" from its whole seconds; none without a duration or for
    // one that is not a finite number of seconds in the 64-bit range.
    static std::optional<QString> durationText(const std::optional<double>& duration);

Q_SIGNALS:
    void songMatchesChanged();
    void isLoadingMatchesChanged();
    void selectedFormatChanged();
    void showExportSuccessChanged();
    void showExportErrorChanged();
    void exportErrorMessageChanged();

private:
    void setSongMatches(QList<TopSongMatch> matches);
    void setIsLoadingMatches(bool loading);
    void setExportErrorMessage(QString message);

    const QList<TopSong> topSongs_;
    MusicLibraryScanner& scanner_;
    std::shared_ptr<ChartSavePanel> savePanel_;
    QList<TopSongMatch> songMatches_;
    bool isLoadingMatches_ = true;
    ExportFormat selectedFormat_ = ExportFormat::m3u8;
    bool showExportSuccess_ = false;
    bool showExportError_ = false;
    QString exportErrorMessage_;
};

} // namespace velmor
