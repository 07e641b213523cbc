/*
 * Header lookup and replacement for requests and responses, with header names compared without
 * case in all three methods.
 */
#include "platform/http/HttpRequest.h"

namespace velmor::http {

HttpRequest& HttpRequest::withHeader(QByteArray name, QByteArray value) {
    // Drops every earlier header with this name, whatever its case, so the new value is the only
    // one and is sent last.
    headers.removeIf(
        [&](const auto& header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({std::move(name), std::move(value)});
    return *this;
}

bool HttpRequest::hasHeader(QByteArrayView name) const {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& header) {
        return QByteArrayView(header.first).compare(name, Qt::CaseInsensitive) == 0;
    });
}

std::optional<QByteArray> HttpResponse::header(QByteArrayView name) const {
    // Only the first match counts; later duplicates are ignored.
    for (const auto& [key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

} // namespace velmor::http
