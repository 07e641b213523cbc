/*
 * Builds a fixed, repeatable music library for the live-queue bench and saves it where the scanner
 * will load it. makeLiveQueueLibrary seeds its own generator and makes twelve noise covers first.
 * It then adds songs of one to five versions each until exactly `fileCount` files exist, and gives
 * every third file one of those covers. writeLibraryCache wraps the files in a MusicLibraryCache
 * and writes it through QSaveFile, which renames its file into place only on commit.
 */
#include "bench/workspace/LiveQueueLibrary.h"

#include "library/MusicLibraryCache.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace velmor::bench {

namespace {

const QStringList words{u"midnight"_s, u"river"_s,   u"golden"_s, u"echo"_s,   u"storm"_s,   u"dancing"_s,
                        u"velvet"_s,   u"neon"_s,    u"summer"_s, u"shadow"_s, u"harbor"_s,  u"electric"_s,
                        u"crystal"_s,  u"thunder"_s, u"paper"_s,  u"lunar"_s,  u"highway"_s, u"wild"_s};
const QStringList versions{QString(), u" (Live)"_s, u" (Radio Edit)"_s, u" (Extended Mix)"_s,
                           u" (Acoustic)"_s};

// A made-up word, so that two songs' titles never come close enough to match each other.
QString madeUpWord(QRandomGenerator& random) {
    static const QString consonants = u"bdfgklmnprstvz"_s;
    static const QString vowels = u"aeiou"_s;
    QString word;
    // Three consonant–vowel pairs make a six-letter word such as "Bakiru", one of 70³ = 343 000
    // possible words.
    for (int i = 0; i < 3; ++i) {
        word += consonants.at(random.bounded(static_cast<int>(consonants.size())));
        word += vowels.at(random.bounded(static_cast<int>(vowels.size())));
    }
    word[0] = word[0].toUpper();
    return word;
}

QString pick(QRandomGenerator& random) {
    QString word = words.at(random.bounded(static_cast<int>(words.size())));
    word[0] = word[0].toUpper();
    return word;
}

// A JPEG of noise (which compresses poorly) of about `bytes` bytes.
QByteArray coverOfSize(QRandomGenerator& random, qsizetype bytes) {
    // The side grows 15% per try: 160, 185, 213, and so on. Random pixels keep the JPEG size close
    // to proportional to the area.
    int side = 160;
    QByteArray encoded;
    while (true) {
        QImage image(side, side, QImage::Format_RGB32);
        for (int y = 0; y < side; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < side; ++x)
                line[x] = random.generate() | 0xff000000u;
        }
        encoded.clear();
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 85);
        // The 2000-pixel cap ends the loop even when `bytes` is larger than a JPEG of that side
        // can reach.
        if (encoded.size() >= bytes || side > 2000)
            return encoded;
        side = static_cast<int>(side * 1.15) + 1;
    }
}

} // namespace

LiveQueueLibrary makeLiveQueueLibrary(const QString& folder, int fileCount) {
    // A fixed seed, together with the fixed `modified` time below, makes every call return the
    // same library.
    QRandomGenerator random(2512);
    // A handful of covers between 50 and 300 KB, shared out among the files that carry one.
    QList<QByteArray> covers;
    for (int i = 0; i < 12; ++i)
        covers.append(coverOfSize(random, 50'000 + i * 250'000 / 11));

    LiveQueueLibrary library;
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(1'750'000'000, Qt::UTC);
    while (library.files.size() < fileCount) {
        BenchSong song;
        song.title = pick(random) + u' ' + madeUpWord(random) + u' ' + pick(random);
        song.artist = madeUpWord(random) + u' ' + pick(random);
        // The cap keeps the total exactly at `fileCount`. With 10 wanted and 8 made, a draw of 5
        // versions becomes 2. Because v stays below 5, `versions.at(v)` is always in range.
        song.files = std::min(1 + random.bounded(5), fileCount - static_cast<int>(library.files.size()));
        for (int v = 0; v < song.files; ++v) {
            const qsizetype index = library.files.size();
            MusicLibraryFile file;
            file.title = song.title + versions.at(v);
            file.artist = song.artist;
            file.album = song.artist + u" Sessions"_s;
            file.fileName = song.artist + u" - "_s + file.title + u".mp3"_s;
            file.filePath = folder + u'/' + song.artist + u'/' + file.fileName;
            file.id = MusicLibraryFile::makeId(file.filePath);
            file.duration = 150.0 + static_cast<double>(index % 150);
            file.fileSize = 4'000'000 + index * 1000;
            file.lastModified = modified;
            // Files 0, 3, 6, … carry covers 0, 1, 2, …, so file 36 is back at cover 0.
            if (index % 3 == 0)
                file.artworkData = covers.at(index / 3 % covers.size());
            library.files.append(std::move(file));
        }
        library.songs.append(song);
    }
    return library;
}

bool writeLibraryCache(const LiveQueueLibrary& library, const QString& folder, const QString& cachePath) {
    QSaveFile out(cachePath);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const MusicLibraryCache cache{folder, QDateTime::currentDateTimeUtc(), library.files.size(),
                                  library.files};
    // When the write fails, the short-circuit skips commit, and QSaveFile throws its temporary
    // file away instead of replacing `cachePath`.
    return writeMusicLibraryCache(cache, out) && out.commit();
}

} // namespace velmor::bench
