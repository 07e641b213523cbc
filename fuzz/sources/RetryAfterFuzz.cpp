// A service's Retry-After over any bytes (its first line; a second line is the answer's
// Date): read without a fault, it never asks for a wait before now.
// fuzz-sources: sources/RetryAfter.cpp platform/http/HttpRequest.cpp
#include "sources/RetryAfter.h"

#include <QTimeZone>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype end = input.indexOf('\n');
    velmor::http::HttpResponse response;
    response.statusCode = 429;
    response.headers.append({"Retry-After", end < 0 ? input : input.left(end)});
    if (end >= 0)
        response.headers.append({"Date", input.mid(end + 1)});
    const QDateTime now(QDate(2026, 6, 20), QTime(18, 0), QTimeZone::utc());
    const std::optional<qint64> seconds = velmor::retryAfterSeconds(response, now);
    if (seconds && *seconds < 0) {
        std::fprintf(stderr, "a wait before now\n");
        std::abort();
    }
    return 0;
}
