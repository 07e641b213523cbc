// The playlist file's text rules over any bytes: what is UTF-8 parses without a fault, and
// every entry it gives holds its path line and a fresh id.
// fuzz-sources: sources/M3U8Parser.cpp sources/Utf8Text.cpp
#include "sources/M3U8Parser.h"
#include "sources/Utf8Text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<QString> text =
        velmor::strictUtf8(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!text)
        return 0;
    const QList<velmor::M3U8Track> tracks = velmor::M3U8Parser::parse(*text);
    if (tracks.size() > text->size()) {
        std::fprintf(stderr, "more entries than characters\n");
        std::abort();
    }
    for (const velmor::M3U8Track& track : tracks) {
        if (track.id.size() != 36 || !track.filePath || track.filePath->isEmpty() ||
            track.filePath->startsWith(u'#')) {
            std::fprintf(stderr, "an entry without its id or path line\n");
            std::abort();
        }
    }
    return 0;
}
