/*
 * Produces the generated library's texts and files deterministically: a fixed 400-word vocabulary
 * built once from a seeded generator, phrases drawn from it, and artist names and titles seeded by
 * their index, so the same index yields the same text in every thread and every process.
 * generateLibrary writes tagged audio files from those texts on four threads, and syntheticFile
 * builds matcher records from the same titles without touching the disk.
 */
#include "BenchLibrary.h"

#include "AudioFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace velmor::bench {

namespace {

const QStringList vocabulary = [] {
    QStringList words;
    const char* syllables[] = {"ka", "lo", "mi",   "ra",   "ve",   "to",    "su",   "na", "el",
                               "do", "ri", "an",   "qu",   "zy",   "bo",    "te",   "li", "mo",
                               "sa", "ne", "gold", "hour", "love", "night", "fire", "sky"};
    // A fixed seed, so the vocabulary is the same in every run and every process.
    QRandomGenerator random(7);
    for (int i = 0; i < 400; ++i) {
        QString word;
        const int parts = 1 + random.bounded(3);
        for (int p = 0; p < parts; ++p)
            word += QString::fromLatin1(syllables[random.bounded(26)]);
        words.append(word);
    }
    return words;
}();

} // namespace

QString phrase(QRandomGenerator& random, int minWords, int maxWords) {
    QStringList parts;
    // bounded(n) is in [0, n), so phrase(random, 1, 3) draws 0–2 and yields 1 to 3 words. Each
    // word has at least one syllable, so capitalizing its first letter is in range.
    const int count = minWords + random.bounded(maxWords - minWords + 1);
    for (int i = 0; i < count; ++i) {
        QString word = vocabulary.at(random.bounded(vocabulary.size()));
        word[0] = word[0].toUpper();
        parts.append(word);
    }
    return parts.join(u' ');
}

QString artistName(int index) {
    // A fresh generator per call, seeded from the index, makes the name independent of the thread
    // or the order it is asked in.
    QRandomGenerator random(static_cast<quint32>(index * 7919 + 1));
    return phrase(random, 1, 3);
}

QString titleFor(int index) {
    QRandomGenerator random(static_cast<quint32>(index * 104729 + 3));
    QString title = phrase(random, 1, 4);
    // An index divisible by both, such as 0 or 391, gets both suffixes in this order.
    if (index % 17 == 0)
        title += u" (Radio Edit)"_s;
    if (index % 23 == 0)
        title += u" (Explicit)"_s;
    return title;
}

void generateLibrary(const QString& folder, int count) {
    // One marker per size, created only after every worker has finished, so an interrupted run
    // writes the whole library again.
    const QString marker = folder + u"/.complete-"_s + QString::number(count);
    if (QFile::exists(marker))
        return;
    std::printf("Generating %d files in %s ...\n", count, qPrintable(folder));
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    const int threads = 4; // a one-off: leaves the machine to the others
    std::atomic<int> next{0};
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back(QThread::create([&] {
            const char* extensions[] = {"mp3", "flac", "m4a", "wav"};
            const fixtures::AudioKind kinds[] = {fixtures::AudioKind::mp3, fixtures::AudioKind::flac,
                                                 fixtures::AudioKind::m4a, fixtures::AudioKind::wav};
            // The shared atomic counter hands each index to exactly one worker; a worker stops at
            // the first index at or past count.
            for (int i = next++; i < count; i = next++) {
                // For example, index 12345 becomes "Crate 061/12345 Träck.flac", since 12345 / 200
                // = 61 and 12345 % 4 = 1.
                const QString sub = folder + QString::asprintf("/Crate %03d", i / 200);
                QDir().mkpath(sub);
                fixtures::Tags tags{
                    titleFor(i), artistName(i % 2500), u"Album "_s + QString::number(i % 700), {}};
                if (i % 3 == 0)
                    tags.artwork = fixtures::artworkBytes(50 * 1024 + (i * 7919) % (250 * 1024), i);
                const QString path = sub + QString::asprintf("/%05d Träck.%s", i, extensions[i % 4]);
                fixtures::writeTaggedAudio(QFile::encodeName(path), kinds[i % 4], tags, 1.0);
            }
        }));
        workers.back()->start();
    }
    for (auto& worker : workers)
        worker->wait();
    QFile(marker).open(QIODevice::WriteOnly);
    std::printf("Generated in %.1f s\n", timer.elapsed() / 1000.0);
}

MusicLibraryFile syntheticFile(int index) {
    MusicLibraryFile file;
    file.filePath = QString::asprintf("/music/Crate %03d/%05d.mp3", index / 200, index);
    file.id = MusicLibraryFile::makeId(file.filePath);
    // These records use their own path layout and an artist from index % 5000, so they do not
    // describe the files generateLibrary writes.
    file.fileName = QString::asprintf("%05d %s.mp3", index, qPrintable(titleFor(index)));
    file.title = titleFor(index);
    file.artist = artistName(index % 5000);
    if (index % 5 == 0)
        file.album = u"Album "_s + QString::number(index % 900);
    return file;
}

} // namespace velmor::bench
