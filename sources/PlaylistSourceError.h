#pragma once

#include "platform/errors/DomainError.h"

namespace velmor {

// What the error values of the playlist sources share: a fixed user text per case (the
// file-read and network cases add the underlying error's description), which is both
// the error's errorDescription and its localized description. Each source's type names
// its own domain and cases (the code is the case); thrown by value, caught as that type
// or as DomainError, whose description the sheets show.
class PlaylistSourceError : public DomainError {
public:
    const QString& errorDescription() const { return localizedDescription(); }

protected:
    PlaylistSourceError(const QString& domain, int errorCase, QString text)
        : DomainError(domain, errorCase, std::move(text)) {}
};

} // namespace velmor
