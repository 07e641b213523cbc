#pragma once

#include "sources/PlaylistSourceError.h"

namespace velmor {

// The failures that a web playlist reader makes itself; transport, token and decoding
// failures pass through it unchanged. Service names the service in the texts and the
// domain: static QString name() ("Apple Music") and static QString domain().
template <typename Service> class WebPlaylistImportError : public PlaylistSourceError {
public:
    enum class Case { networkError, invalidURL, missingPlaylistID, invalidResponse, unauthorized };

    // Declared for callers that wrap a failure; the readers themselves never make it.
    static WebPlaylistImportError networkError(const DomainError& underlying) {
        return {Case::networkError, QStringLiteral("Network error: ") + underlying.localizedDescription()};
    }
    static WebPlaylistImportError invalidURL() {
        return {Case::invalidURL, QStringLiteral("Invalid ") + Service::name() +
                                      QStringLiteral(" URL. Please paste a valid playlist link.")};
    }
    static WebPlaylistImportError missingPlaylistID() {
        return {Case::missingPlaylistID, QStringLiteral("Could not extract playlist ID from URL.")};
    }
    static WebPlaylistImportError invalidResponse() {
        return {Case::invalidResponse,
                QStringLiteral("Invalid response from ") + Service::name() + QStringLiteral(" API.")};
    }
    static WebPlaylistImportError unauthorized() {
        return {Case::unauthorized, QStringLiteral("Authorization failed. Please try again.")};
    }

    static QString domain() { return Service::domain(); }
    Case errorCase() const { return Case(code()); }
    bool operator==(const WebPlaylistImportError& other) const { return errorCase() == other.errorCase(); }

private:
    WebPlaylistImportError(Case errorCase, QString text)
        : PlaylistSourceError(Service::domain(), int(errorCase), std::move(text)) {}
};

} // namespace velmor
