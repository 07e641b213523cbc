// The catalog's playlist answers over any bytes: an answer decodes or fails with a
// decoding error, never otherwise; artwork addresses keep no size marker.
// fuzz-sources: sources/AppleMusicPageDecoder.cpp platform/json/JsonObjectReader.cpp
// fuzz-sources: platform/json/StrictJson.cpp platform/errors/DecodingError.cpp
// platform/errors/DomainError.cpp
#include "platform/errors/DecodingError.h"
#include "sources/AppleMusicPageDecoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(const QList<velmor::AppleMusicTrack>& tracks) {
    for (const velmor::AppleMusicTrack& track : tracks) {
        if (track.artworkURL && (track.artworkURL->contains(u"{w}") || track.artworkURL->contains(u"{h}"))) {
            std::fprintf(stderr, "an artwork address still holds a size marker\n");
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const velmor::AppleMusicFirstAnswer answer = velmor::AppleMusicPageDecoder::decodeResponse(body);
        if (answer.tracks)
            check(answer.tracks->tracks);
    } catch (const velmor::DomainError& error) {
        if (error.domain() != velmor::errordomain::decoding)
            std::abort();
    }
    try {
        check(velmor::AppleMusicPageDecoder::decodePaginatedResponse(body).tracks);
    } catch (const velmor::DomainError& error) {
        if (error.domain() != velmor::errordomain::decoding)
            std::abort();
    }
    return 0;
}
