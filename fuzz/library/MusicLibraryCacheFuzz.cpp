// The library cache file's reader on arbitrary text: it never crashes, the in-memory reading
// and the file's, a few bytes at a time, agree, and a file it accepts whole is written back
// as a file that reads back whole and equal.
// fuzz-sources: library/MusicLibraryCacheReader.cpp library/MusicLibraryCache.cpp
// fuzz-sources: library/MusicLibraryCacheText.cpp library/MusicLibraryFile.cpp library/ArtworkData.cpp
// fuzz-sources: library/Base64Text.cpp platform/files/OpenFile.cpp platform/json/StrictJson.cpp
// fuzz-sources: platform/json/JsonText.cpp
// fuzz-sources: platform/async/BackgroundPriority.cpp
// fuzz-libraries: Qt6::Concurrent
#include "library/MusicLibraryCache.h"
#include "library/MusicLibraryCacheReader.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

using namespace velmor;

namespace {

// The same bytes as a file: in memory, named through the process's descriptors.
MusicLibraryCacheReading readAsFile(const QByteArray& bytes) {
    const int descriptor = ::memfd_create("MusicLibraryCache.json", MFD_CLOEXEC);
    if (descriptor < 0)
        std::abort();
    if (::write(descriptor, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size())
        std::abort();
    MusicLibraryCacheReading reading = readMusicLibraryCacheFile(
        QStringLiteral("/proc/self/fd/") + QString::number(descriptor), nullptr, 1 + bytes.size() % 61);
    ::close(descriptor);
    return reading;
}

// Names the property that broke, so a crash file says what to look at.
void require(bool condition, int line) {
    if (condition)
        return;
    std::fprintf(stderr, "property broken at line %u\n", static_cast<unsigned>(line));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const MusicLibraryCacheReading inMemory = decodeMusicLibraryCache(bytes);
    const MusicLibraryCacheReading file = readAsFile(bytes);
    require(inMemory.damaged == file.damaged, __LINE__);
    require(inMemory.fault == file.fault, __LINE__);
    require(inMemory.cache.has_value() == file.cache.has_value(), __LINE__);
    if (inMemory.cache)
        require(inMemory.cache->files == file.cache->files, __LINE__);
    if (inMemory.damaged || !inMemory.cache)
        return 0;
    const std::optional<QByteArray> written = encodeMusicLibraryCache(*inMemory.cache);
    if (!written)
        return 0; // a duration JSON cannot hold: never written
    const MusicLibraryCacheReading back = decodeMusicLibraryCache(*written);
    require(!back.damaged && back.cache, __LINE__);
    require(back.cache->files == inMemory.cache->files, __LINE__);
    require(back.cache->libraryPath == inMemory.cache->libraryPath, __LINE__);
    require(back.cache->totalFiles == inMemory.cache->totalFiles, __LINE__);
    require(back.cache->lastScanned == inMemory.cache->lastScanned, __LINE__);
    return 0;
}
