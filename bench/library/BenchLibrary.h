#pragma once

#include "library/MusicLibraryFile.h"

#include <QRandomGenerator>
#include <QString>

// The generated library the library benchmarks run on: tagged mp3, flac, m4a and wav files
// in crates of 200, a third of them with 50–300 KB of artwork, and the texts they carry.
namespace velmor::bench {

QString phrase(QRandomGenerator& random, int minWords, int maxWords);
QString artistName(int index);
QString titleFor(int index);

// Writes `count` files below `folder` unless a finished library of that size is there.
void generateLibrary(const QString& folder, int count);

// A library record with the generated texts and no artwork, for the matcher.
MusicLibraryFile syntheticFile(int index);

} // namespace velmor::bench
