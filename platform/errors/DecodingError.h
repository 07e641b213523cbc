#pragma once

#include "platform/errors/DomainError.h"

namespace velmor {

namespace errordomain {
inline const QString decoding = QStringLiteral("NSCocoaErrorDomain"); // data that does not decode
} // namespace errordomain

// Why a document did not decode, as codes of the decoding domain.
namespace decodingerror {
constexpr int dataCorrupted = 4864; // not the expected kind of document, or a value of another type
constexpr int valueNotFound = 4865; // a required key missing or null
} // namespace decodingerror

// A decoding failure whose description names where the document went wrong, as the
// coding path of keys and indexes ("tracks.items[3].track.name"), and how.
DomainError missingValue(const QString& codingPath);
DomainError typeMismatch(const QString& codingPath, const QString& expected);
DomainError corruptedData(const QString& detail);

} // namespace velmor
