// The match cache file's reader: whatever it accepts writes back readable, and what it
// wrote once reads back and writes again unchanged.
// fuzz-sources: workspace/MatchCacheActorJson.cpp library/MusicLibraryFile.cpp library/ArtworkData.cpp
// fuzz-sources: library/Base64Text.cpp platform/files/MappedFile.cpp
// fuzz-sources: platform/json/StrictJson.cpp platform/json/JsonSalvage.cpp platform/json/JsonText.cpp
// fuzz-sources: workspace/LiftedArtwork.cpp workspace/MatchCacheFileText.cpp
// fuzz-libraries: QCoro6::Core
#include "workspace/MatchCacheActor.h"

#include <QTimeZone>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;
using velmor::MatchCacheActor;

namespace {

const QDateTime cachedAt(QDate(2025, 6, 14), QTime(21, 5, 9), QTimeZone::utc());

QByteArray written(const MatchCacheActor::Entry& entry) {
    return MatchCacheActor::encodeCacheFile(u"ABC123"_s, entry, cachedAt);
}

[[noreturn]] void fail(const char* what, const QStringList& faults = {}) {
    std::fprintf(stderr, "%s %s\n", what, qPrintable(faults.join(u"; "_s)));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<MatchCacheActor::Entry> entry = MatchCacheActor::decodeCacheFile(input);
    if (!entry)
        return 0;
    QStringList faults;
    const std::optional<MatchCacheActor::Entry> reread =
        MatchCacheActor::decodeCacheFile(written(*entry), &faults);
    if (!reread || !faults.isEmpty())
        fail("what was kept does not read back:", faults);
    // The first write may have replaced text that has no UTF-8 form; from then on it is stable.
    const QByteArray settled = written(*reread);
    const std::optional<MatchCacheActor::Entry> again = MatchCacheActor::decodeCacheFile(settled, &faults);
    if (!again || !faults.isEmpty() || written(*again) != settled)
        fail("a written file does not read back the same:", faults);
    return 0;
}
