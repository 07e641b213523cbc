/*
 * Builds decoding-domain errors that quote where and how a document failed to decode, for the
 * caller to throw.
 */
#include "platform/errors/DecodingError.h"

using namespace Qt::StringLiterals;

namespace velmor {

DomainError missingValue(const QString& codingPath) {
    // For the path "tracks.items[3].track.name" the text ends in: missing:
    // "tracks.items[3].track.name".
    return DomainError(errordomain::decoding, decodingerror::valueNotFound,
                       u"The data couldn't be read because it is missing: \""_s + codingPath + u"\"."_s);
}

DomainError typeMismatch(const QString& codingPath, const QString& expected) {
    // Shares the dataCorrupted code with corruptedData; only the text names the expected type.
    return DomainError(errordomain::decoding, decodingerror::dataCorrupted,
                       u"The data couldn't be read because it isn't in the correct format: \""_s +
                           codingPath + u"\" is not "_s + expected + u'.');
}

DomainError corruptedData(const QString& detail) {
    return DomainError(errordomain::decoding, decodingerror::dataCorrupted,
                       u"The data couldn't be read because it isn't in the correct format: "_s + detail +
                           u'.');
}

} // namespace velmor
