#include "charts/ChartSavePanel.h"
#include "charts/TopSongsExportViewModel.h"
#include "tests/appstate/fixtures/StateFixture.h"
#include "tests/charts/fixtures/ChartsStack.h"
#include "tests/support/SessionFixtures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

TopSongMatch match(const TopSong& song, QList<MusicLibraryFile> candidates, bool selected,
                   std::optional<qsizetype> chosen = 0) {
    TopSongMatch m;
    m.id = song.id();
    m.topSong = song;
    m.potentialMatches = std::move(candidates);
    m.selectedMatchIndex = m.potentialMatches.isEmpty() ? std::nullopt : chosen;
    m.isSelected = selected;
    return m;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Answers the save panel when the test says so, remembering what it was asked.
class HeldSavePanel final : public ChartSavePanel {
public:
    QString proposedName;
    std::optional<ExportFormat> format;
    Completion completion;
    void open(const QString& name, ExportFormat panelFormat, Completion done) override {
        proposedName = name;
        format = panelFormat;
        completion = std::move(done);
    }
};

const MusicLibraryFile golden =
    chartLibraryFile(u"/music/Golden Hour.mp3"_s, u"Golden Hour"_s, u"Mira Vale"_s, u"Tides"_s, 215.9);
const MusicLibraryFile goldenRadio =
    chartLibraryFile(u"/music/Golden Hour (Radio Edit).mp3"_s, u"Golden Hour (Radio Edit)"_s, u"Mira Vale"_s,
                     std::nullopt, 190.2);

} // namespace

// The M3U8 file: "#EXTM3U", then for every selected song with a chosen file its info line (whole
// seconds, truncated; 0 without a usable duration) and its path as stored; nothing else.
TEST(ChartExportFiles, M3u8IsByteExact) {
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TopSong a = chartSong(u"Golden Hour"_s, u"Mira Vale"_s, 9);
    const auto file = [](const QString& path, const QString& title, const QString& artist,
                         std::optional<double> duration) {
        return chartLibraryFile(path, title, artist, std::nullopt, duration);
    };
    const struct {
        const char* what;
        QList<TopSongMatch> matches;
        QString text;
    } cases[] = {
        {"only unmatched songs selected", {match(a, {}, true), match(a, {}, true)}, u"#EXTM3U\n"_s},
        {"215.9 s",
         {match(a, {golden}, true)},
         u"#EXTM3U\n#EXTINF:215,Mira Vale - Golden Hour\n/music/Golden Hour.mp3\n"_s},
        {"no, infinite, NaN and out-of-range durations",
         {match(a, {file(u"/a.mp3"_s, u"A"_s, u"X"_s, std::nullopt)}, true),
          match(a, {file(u"/b.mp3"_s, u"B"_s, u"X"_s, infinity)}, true),
          match(a, {file(u"/c.mp3"_s, u"C"_s, u"X"_s, nan)}, true),
          match(a, {file(u"/d.mp3"_s, u"D"_s, u"X"_s, 1e300)}, true),
          match(a, {file(u"/e.mp3"_s, u"E"_s, u"X"_s, -1e300)}, true)},
         u"#EXTM3U\n#EXTINF:0,X - A\n/a.mp3\n#EXTINF:0,X - B\n/b.mp3\n#EXTINF:0,X - C\n/c.mp3\n"
         "#EXTINF:0,X - D\n/d.mp3\n#EXTINF:0,X - E\n/e.mp3\n"_s},
        {"the second candidate chosen; unselected and invalid choices left out",
         {match(a, {golden, goldenRadio}, true, 1), match(a, {golden}, false), match(a, {golden}, true, 7)},
         u"#EXTM3U\n#EXTINF:190,Mira Vale - Golden Hour (Radio Edit)\n/music/Golden Hour (Radio Edit).mp3\n"_s},
        {"names unescaped, line breaks of tags as blanks, a path with a line break left out",
         {match(a, {file(u"/m/x, \"y\".mp3"_s, u"Say \"Hi\", - now"_s, u"A, B"_s, 61)}, true),
          match(a, {file(u"/m/z.mp3"_s, u"Two\r\nLines"_s, u"Art\nist"_s, 2)}, true),
          match(a, {file(u"/m/bad\n#EXTINF:1,Fake\n/x.mp3"_s, u"Bad"_s, u"Path"_s, 3)}, true)},
         u"#EXTM3U\n#EXTINF:61,A, B - Say \"Hi\", - now\n/m/x, \"y\".mp3\n#EXTINF:2,Art ist - Two Lines\n/m/z.mp3\n"_s},
    };
    testing::internal::CaptureStdout(); // the left-out path's warning
    for (const auto& c : cases)
        EXPECT_EQ(TopSongsExportViewModel::m3u8Text(c.matches), c.text) << c.what;
    testing::internal::GetCapturedStdout();
}

// The CSV file: the header, one line per selected song with its chart position as rank (gaps where
// songs are left out), text fields quoted when they hold a comma, quote, LF or CR, numbers never
// quoted, empty match fields without a chosen file, and a leading apostrophe on text a spreadsheet
// would run as a formula.
TEST(ChartExportFiles, CsvIsByteExact) {
    const QString header = u"Rank,Title,Artist,Votes,Requests,Library Match,Album\n"_s;
    const struct {
        const char* what;
        QList<TopSongMatch> matches;
        QString lines;
    } cases[] = {
        {"ranks with gaps, \"Unknown Album\" as an empty field, no chosen file",
         {match(chartSong(u"Golden Hour"_s, u"Mira Vale"_s, 12, 3), {golden}, true),
          match(chartSong(u"Skipped"_s, u"Nobody"_s, 8), {golden}, false),
          match(chartSong(u"Radio"_s, u"Mira Vale"_s, 5, 1), {goldenRadio}, true),
          match(chartSong(u"Unmatched"_s, u"Someone"_s, -5, 2), {}, true)},
         u"1,Golden Hour,Mira Vale,12,3,Golden Hour,Tides\n"
         "3,Radio,Mira Vale,5,1,Golden Hour (Radio Edit),\n"
         "4,Unmatched,Someone,-5,2,,\n"_s},
        {"quoted fields",
         {match(chartSong(u"Hello, World"_s, u"Say \"Hi\""_s, 1), {}, true),
          match(chartSong(u"Line\nBreak"_s, u"Cr\rHere"_s, 1),
                {chartLibraryFile(u"/x.mp3"_s, u"A, \"B\""_s, u"X"_s, u"C\nD"_s)}, true)},
         u"1,\"Hello, World\",\"Say \"\"Hi\"\"\",1,1,,\n"
         "2,\"Line\nBreak\",\"Cr\rHere\",1,1,\"A, \"\"B\"\"\",\"C\nD\"\n"_s},
        {"the formula guard",
         {match(chartSong(u"=HYPERLINK(\"x\")"_s, u"+1"_s, -3), {}, true),
          match(chartSong(u"-2"_s, u"@SUM(A1)"_s, 0),
                {chartLibraryFile(u"/x.mp3"_s, u"\tTab"_s, u"X"_s, u"\rCr"_s)}, true),
          match(chartSong(u"a=b"_s, u" -x"_s, 1), {}, true)},
         u"1,\"'=HYPERLINK(\"\"x\"\")\",'+1,-3,1,,\n"
         "2,'-2,'@SUM(A1),0,1,'\tTab,\"'\rCr\"\n"
         "3,a=b, -x,1,1,,\n"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TopSongsExportViewModel::csvText(c.matches), header + c.lines) << c.what;
    EXPECT_EQ(TopSongsExportViewModel::csvText({}), header);
}

// Writing: the whole file replaced in one step, success raised; a folder in the way (its parent
// is a file) raises "Export Error" with the write's description and writes nothing.
TEST(ChartExportFiles, WritesReplaceAndFailuresAreShown) {
    QTemporaryDir dir;
    ChartLibrary library(QList<MusicLibraryFile>{golden});
    TopSongsExportViewModel model({chartSong(u"Golden Hour"_s, u"Mira Vale"_s, 4)}, *library.scanner,
                                  std::make_shared<HeldSavePanel>());
    run(model.loadMatches());
    const QString destination = dir.filePath(u"Top100.m3u8"_s);
    {
        QFile existing(destination);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write(QByteArray(5000, 'x'));
    }
    run(model.exportTo(destination, ExportFormat::m3u8));
    EXPECT_TRUE(model.showExportSuccess());
    EXPECT_FALSE(model.showExportError());
    EXPECT_EQ(readAll(destination), "#EXTM3U\n#EXTINF:215,Mira Vale - Golden Hour\n/music/Golden Hour.mp3\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Top100.m3u8"_s});

    model.setShowExportSuccess(false);
    const QString blocked = dir.filePath(u"Top100.m3u8/Top100.csv"_s); // the parent is a file
    run(model.exportTo(blocked, ExportFormat::csv));
    EXPECT_FALSE(model.showExportSuccess());
    EXPECT_TRUE(model.showExportError());
    EXPECT_TRUE(model.exportErrorMessage().contains(u"Top100.csv"_s))
        << model.exportErrorMessage().toStdString();
    EXPECT_EQ(readAll(destination), "#EXTM3U\n#EXTINF:215,Mira Vale - Golden Hour\n/music/Golden Hour.mp3\n");
}

// The file gets the format the panel was opened for, with its proposed name, even when the picker
// changes while the panel is open; a cancelled panel or a closed sheet writes nothing.
TEST(ChartExportFiles, FormatIsFixedWhenThePanelOpens) {
    QTemporaryDir dir;
    ChartLibrary library(QList<MusicLibraryFile>{golden});
    auto panel = std::make_shared<HeldSavePanel>();
    auto model = std::make_unique<TopSongsExportViewModel>(
        QList<TopSong>{chartSong(u"Golden Hour"_s, u"Mira Vale"_s, 4)}, *library.scanner, panel);
    run(model->loadMatches());

    model->chooseDestination();
    EXPECT_EQ(panel->proposedName, u"Top100.m3u8"_s);
    EXPECT_EQ(panel->format, ExportFormat::m3u8);
    model->setSelectedFormat(ExportFormat::csv); // while the panel is open
    panel->completion(dir.filePath(u"Top100.m3u8"_s));
    ASSERT_TRUE(waitUntil([&] { return model->showExportSuccess(); }));
    EXPECT_TRUE(readAll(dir.filePath(u"Top100.m3u8"_s)).startsWith("#EXTM3U\n"));

    model->chooseDestination();
    EXPECT_EQ(panel->proposedName, u"Top100.csv"_s);
    EXPECT_EQ(panel->format, ExportFormat::csv);
    panel->completion(std::nullopt);
    model->chooseDestination();
    model.reset(); // the sheet closed while its panel is open
    panel->completion(dir.filePath(u"late.csv"_s));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Top100.m3u8"_s});
}

// Matching: every song gets the matcher's own answer (limit 5, clean versions neither preferred nor
// required); matched songs start selected on their best file, unmatched ones unselected.
TEST(ChartExportMatching, MatchesAreTheMatchersAnswers) {
    QList<MusicLibraryFile> files = {golden, goldenRadio,
                                     chartLibraryFile(u"/music/Golden Hour (Explicit).mp3"_s,
                                                      u"Golden Hour"_s, u"Mira Vale"_s, u"Explicit"_s)};
    for (int i = 0; i < 6; ++i)
        files.append(chartLibraryFile(u"/music/Dup %1.mp3"_s.arg(i), u"Night Drive"_s, u"Lumen"_s));
    ChartLibrary library(files);
    const QList<TopSong> chart = {chartSong(u"Golden Hour"_s, u"Mira Vale"_s, 9),
                                  chartSong(u"Night Drive"_s, u"Lumen"_s, 7),
                                  chartSong(u"Nothing Alike"_s, u"Nobody"_s, 5)};
    TopSongsExportViewModel model(chart, *library.scanner, std::make_shared<HeldSavePanel>());
    EXPECT_TRUE(model.isLoadingMatches());
    run(model.loadMatches());
    EXPECT_FALSE(model.isLoadingMatches());
    ASSERT_EQ(model.songMatches().size(), 3);
    for (qsizetype i = 0; i < chart.size(); ++i) {
        const TopSongMatch& m = model.songMatches()[i];
        EXPECT_EQ(m.potentialMatches,
                  library.scanner->findMatches(TopSongsExportViewModel::matcherRequest(chart[i]), 5, false));
        EXPECT_EQ(m.topSong, chart[i]);
        EXPECT_EQ(m.id, chart[i].id());
    }
    EXPECT_EQ(model.songMatches()[0].potentialMatches.size(), 3); // the explicit version stays in
    EXPECT_EQ(model.songMatches()[1].potentialMatches.size(), 5);
    EXPECT_TRUE(model.songMatches()[2].potentialMatches.isEmpty());
    EXPECT_EQ(model.songMatches()[0].selectedMatchIndex, 0);
    EXPECT_EQ(model.songMatches()[2].selectedMatchIndex, std::nullopt);
    EXPECT_EQ(model.selectedCount(), 2);
    EXPECT_FALSE(model.allSelected());

    ChartLibrary none(std::nullopt);
    TopSongsExportViewModel unmatched(chart, *none.scanner, std::make_shared<HeldSavePanel>());
    run(unmatched.loadMatches());
    ASSERT_EQ(unmatched.songMatches().size(), 3);
    EXPECT_EQ(unmatched.selectedCount(), 0);
}

// Songs are addressed by position: two chart songs with the same lower-cased title and artist keep
// separate selections and files. Choosing a candidate selects the song; unticking keeps the choice.
TEST(ChartExportMatching, SelectionByPosition) {
    ChartLibrary library(QList<MusicLibraryFile>{golden, goldenRadio});
    TopSongsExportViewModel model({chartSong(u"Golden Hour"_s, u"Mira Vale"_s, 9),
                                   chartSong(u"golden hour"_s, u"MIRA VALE"_s, 3),
                                   chartSong(u"Nothing Alike"_s, u"Nobody"_s, 1)},
                                  *library.scanner, std::make_shared<HeldSavePanel>());
    run(model.loadMatches());
    ASSERT_EQ(model.songMatches()[0].id, model.songMatches()[1].id);

    model.setSelected(1, false);
    model.selectMatch(1, 1);
    EXPECT_TRUE(model.songMatches()[0].isSelected);
    EXPECT_EQ(model.songMatches()[0].selectedMatchIndex, 0);
    EXPECT_TRUE(model.songMatches()[1].isSelected);
    EXPECT_EQ(model.songMatches()[1].selectedMatchIndex, 1);
    model.setSelected(1, false);
    EXPECT_EQ(model.songMatches()[1].selectedMatchIndex, 1);
    model.setSelected(1, true);
    EXPECT_EQ(TopSongsExportViewModel::m3u8Text(model.songMatches()),
              u"#EXTM3U\n#EXTINF:215,Mira Vale - Golden Hour\n/music/Golden Hour.mp3\n"
              "#EXTINF:190,Mira Vale - Golden Hour (Radio Edit)\n/music/Golden Hour (Radio Edit).mp3\n"_s);
    model.setSelected(9, true); // no such position
    model.selectMatch(-1, 0);

    EXPECT_FALSE(model.allSelected());
    model.toggleSelectAll(); // selects the unmatched song too
    EXPECT_EQ(model.selectedCount(), 3);
    EXPECT_TRUE(model.allSelected());
    model.toggleSelectAll();
    EXPECT_EQ(model.selectedCount(), 0);
    EXPECT_EQ(model.songMatches()[1].selectedMatchIndex, 1);

    TopSongsExportViewModel empty({}, *library.scanner, std::make_shared<HeldSavePanel>());
    run(empty.loadMatches());
    empty.toggleSelectAll();
    EXPECT_EQ(empty.selectedCount(), 0);
    EXPECT_FALSE(empty.allSelected());
}

// A candidate's length as "m:ss" from whole seconds; no text without a usable duration.
TEST(ChartExportMatching, DurationTexts) {
    EXPECT_EQ(TopSongsExportViewModel::durationText(215.9), u"3:35"_s);
    EXPECT_EQ(TopSongsExportViewModel::durationText(59.99), u"0:59"_s);
    EXPECT_EQ(TopSongsExportViewModel::durationText(3725), u"62:05"_s);
    EXPECT_EQ(TopSongsExportViewModel::durationText(std::nullopt), std::nullopt);
    EXPECT_EQ(TopSongsExportViewModel::durationText(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(TopSongsExportViewModel::durationText(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(TopSongsExportViewModel::durationText(1e19), std::nullopt);
}

namespace {

// The file dialog on screen, once there is one.
QFileDialog* shownFileDialog() {
    QFileDialog* dialog = nullptr;
    waitUntil([&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<QFileDialog*>(window); found && found->isVisible())
                dialog = found;
        return dialog != nullptr;
    });
    return dialog;
}

} // namespace

// The real save panel: a window of its own in save mode, restricted to the format's file type and
// proposing its name; it answers once, with the confirmed path or nothing.
TEST(ChartExportPanel, SavePanelOfTheFormat) {
    QTemporaryDir dir;
    QtChartSavePanel panel;
    for (const ExportFormat format : {ExportFormat::csv, ExportFormat::m3u8}) {
        std::vector<std::optional<QString>> answers;
        panel.open(TopSongsExportViewModel::proposedFileName(format), format,
                   [&](std::optional<QString> destination) { answers.push_back(std::move(destination)); });
        QFileDialog* dialog = shownFileDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->parentWidget(), nullptr);
        EXPECT_FALSE(dialog->isModal());
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        const QString pattern = format == ExportFormat::csv ? u"*.csv"_s : u"*.m3u8"_s;
        EXPECT_TRUE(dialog->nameFilters().join(u' ').contains(pattern))
            << dialog->nameFilters().join(u'|').toStdString();
        dialog->setDirectory(dir.path());
        dialog->selectFile(dir.filePath(TopSongsExportViewModel::proposedFileName(format)));
        static_cast<QDialog*>(dialog)->accept();
        ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], dir.filePath(TopSongsExportViewModel::proposedFileName(format)));
    }
    std::vector<std::optional<QString>> answers;
    panel.open(u"Top100.csv"_s, ExportFormat::csv, [&](std::optional<QString> d) { answers.push_back(d); });
    QFileDialog* dialog = shownFileDialog();
    ASSERT_TRUE(dialog);
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, (std::vector<std::optional<QString>>{std::nullopt}));
}
