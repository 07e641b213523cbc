// The playlist sources' own cost per track: a 10 000-entry M3U8 file read from disk and
// parsed, and a 10 000-track Spotify playlist read over 100 pages from the local stack's
// stand-in (token reused, as within its lifetime; loopback HTTP, JSON decoding, paging).

#include "platform/http/HttpClient.h"
#include "sources/M3U8Parser.h"
#include "sources/SpotifyClientCredentials.h"
#include "sources/SpotifyImportTokenStore.h"
#include "sources/SpotifyPlaylistImporter.h"
#include "sources/Utf8Text.h"
#include "tests/support/DevStack.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <iostream>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

constexpr int m3u8Entries = 10'000;
constexpr int spotifyTracks = 10'000; // 100 pages of 100

// What a DJ program writes: a header, then an info line and a path per entry, with a mix
// of scripts and some entries without info.
QByteArray m3u8File() {
    const QStringList artists{u"Daft Punk"_s, u"Кино"_s, u"YOASOBI"_s, u"Beyoncé"_s, u"Los del Río"_s};
    QString text = u"#EXTM3U\r\n"_s;
    for (int i = 0; i < m3u8Entries; ++i) {
        const QString artist = artists.at(i % artists.size());
        const QString title = u"Track "_s + QString::number(i);
        if (i % 10 != 0)
            text +=
                u"#EXTINF:"_s + QString::number(180 + i % 120) + u',' + artist + u" - "_s + title + u"\r\n"_s;
        text += u"/home/dj/Music/"_s + artist + u'/' + artist + u" - "_s + title + u".mp3\r\n"_s;
    }
    return text.toUtf8();
}

void M3U8FileOf10000Entries(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Wedding.m3u8"_s);
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(m3u8File());
    out.close();
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const std::optional<QString> text = strictUtf8(file.readAll());
        const QList<M3U8Track> tracks = M3U8Parser::parse(*text);
        if (tracks.size() != m3u8Entries)
            state.SkipWithError("the file did not parse whole");
        benchmark::DoNotOptimize(tracks.data());
    }
    state.counters["per_track"] = benchmark::Counter(
        m3u8Entries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Runs a task to its end; what it threw becomes a skipped benchmark.
template <typename T> std::optional<T> settle(benchmark::State& state, QCoro::Task<T> task) {
    auto outcome =
        QCoro::waitFor([](QCoro::Task<T> inner) -> QCoro::Task<std::pair<std::optional<T>, QString>> {
            try {
                T value = co_await inner;
                co_return std::pair<std::optional<T>, QString>{std::move(value), {}};
            } catch (const std::exception& error) {
                co_return std::pair<std::optional<T>, QString>{std::nullopt, QString::fromUtf8(error.what())};
            }
        }(std::move(task)));
    if (!outcome.first)
        state.SkipWithError(outcome.second.toStdString().c_str());
    return outcome.first;
}

void SpotifyReadOf100Pages(benchmark::State& state) {
    const QUrl standIn(u"http://"_s + test::devstack::musicStandInHost());
    config::ServiceConfig hosts;
    hosts.spotifyWebDomain = u"open.spotify.com"_s;
    hosts.spotifyShortLinkDomain = u"spotify.link"_s;
    hosts.spotifyAccountsUrl = standIn;
    hosts.spotifyWebApiUrl = standIn;
    QNetworkAccessManager network;
    http::HttpClient http(network);
    SpotifyImportTokenStore store;
    SpotifyClientCredentials grant(http, store, standIn);
    const SpotifyPlaylistImporter importer(hosts, grant, http);
    const QString playlist = u"velmorGenerated"_s + QString::number(spotifyTracks);
    if (!settle(state, grant.getToken()))
        return;
    for (auto _ : state) {
        const std::optional<SpotifyPlaylistData> read = settle(state, importer.fetchPlaylist(playlist));
        if (!read)
            return;
        if (read->trackCount != spotifyTracks)
            state.SkipWithError("the playlist did not load whole");
    }
    state.counters["per_track"] = benchmark::Counter(
        spotifyTracks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(M3U8FileOf10000Entries)->Unit(benchmark::kMillisecond);
BENCHMARK(SpotifyReadOf100Pages)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The readers' diagnostic lines would drown the table: the table goes to standard
    // error, the diagnostics to nowhere.
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
