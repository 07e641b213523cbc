// The Web API's playlist pages over any bytes: a page decodes or fails with a decoding
// error, never otherwise; a decoded page accounts for every item.
// fuzz-sources: sources/SpotifyPageDecoder.cpp platform/json/JsonObjectReader.cpp
// fuzz-sources: platform/json/StrictJson.cpp platform/errors/DecodingError.cpp
// platform/errors/DomainError.cpp
#include "platform/errors/DecodingError.h"
#include "sources/SpotifyPageDecoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(const velmor::SpotifyTrackPage& page) {
    if (page.tracks.size() + page.nullCount != page.itemCount) {
        std::fprintf(stderr, "items neither read nor counted as skipped\n");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        check(velmor::SpotifyPageDecoder::decodeResponse(body).page);
    } catch (const velmor::DomainError& error) {
        if (error.domain() != velmor::errordomain::decoding)
            std::abort();
    }
    try {
        check(velmor::SpotifyPageDecoder::decodePaginatedResponse(body));
    } catch (const velmor::DomainError& error) {
        if (error.domain() != velmor::errordomain::decoding)
            std::abort();
    }
    return 0;
}
