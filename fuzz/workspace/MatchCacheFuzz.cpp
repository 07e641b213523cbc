// The match cache file's reader: a file read from the disk a few bytes at a time reads as
// its text does whole in memory; whatever it accepts writes back readable, and what it
// wrote once reads back and writes again unchanged.
// fuzz-sources: workspace/MatchCacheActorJson.cpp library/MusicLibraryFile.cpp library/ArtworkData.cpp
// fuzz-sources: library/Base64Text.cpp platform/files/OpenFile.cpp
// fuzz-sources: platform/json/StrictJson.cpp platform/json/JsonSalvage.cpp platform/json/JsonText.cpp
// fuzz-sources: workspace/LiftedArtwork.cpp workspace/MatchCacheFileText.cpp
// fuzz-libraries: QCoro6::Core
#include "workspace/LiftedArtwork.h"
#include "workspace/MatchCacheActor.h"

#include <QRegularExpression>
#include <QTemporaryFile>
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

// Where the parser stopped is told in the text it read, whose marks differ from one reading
// to the next.
QStringList withoutOffsets(QStringList faults) {
    static const QRegularExpression offset(u" at \\d+\\)"_s);
    for (QString& fault : faults)
        fault.replace(offset, u")"_s);
    return faults;
}

void readsAsWhole(const QByteArray& input, const std::optional<MatchCacheActor::Entry>& whole,
                  const QStringList& wholeFaults) {
    // Made once, removed when the run ends.
    static QTemporaryFile file;
    if (!(file.isOpen() || file.open()) || !file.resize(0) || !file.seek(0) ||
        file.write(input) != input.size() || !file.flush())
        fail("the input cannot be written to a file");
    const QString path = file.fileName();
    const std::optional<velmor::LiftedArtwork> lifted =
        velmor::LiftedArtwork::read(path, 1 + input.size() % 61);
    if (!lifted)
        fail("the file cannot be read");
    QStringList faults;
    const std::optional<MatchCacheActor::Entry> read = MatchCacheActor::decodeCacheFile(*lifted, &faults);
    if (withoutOffsets(faults) != withoutOffsets(wholeFaults))
        fail("read in pieces, the file has other faults:", faults);
    if (read.has_value() != whole.has_value() ||
        (read && (read->requestIds != whole->requestIds || read->matches != whole->matches ||
                  read->cleanOnly != whole->cleanOnly)))
        fail("read in pieces, the file reads otherwise");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList wholeFaults;
    const std::optional<MatchCacheActor::Entry> entry = MatchCacheActor::decodeCacheFile(input, &wholeFaults);
    readsAsWhole(input, entry, wholeFaults);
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
