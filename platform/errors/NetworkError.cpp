#include "platform/errors/NetworkError.h"

namespace velmor {

namespace {

int urlCode(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return urlerror::cannotConnectToHost;
    case QNetworkReply::RemoteHostClosedError:
        return urlerror::networkConnectionLost;
    case QNetworkReply::HostNotFoundError:
        return urlerror::cannotFindHost;
    case QNetworkReply::TimeoutError:
        return urlerror::timedOut;
    case QNetworkReply::OperationCanceledError:
        return urlerror::cancelled;
    case QNetworkReply::SslHandshakeFailedError:
        return urlerror::secureConnectionFailed;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return urlerror::notConnectedToInternet;
    case QNetworkReply::ProtocolUnknownError:
        return urlerror::unsupportedURL;
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
        return urlerror::badServerResponse;
    default:
        return urlerror::unknown;
    }
}

} // namespace

std::optional<DomainError> transportError(const QNetworkReply& reply) {
    const auto error = reply.error();
    if (error == QNetworkReply::NoError)
        return std::nullopt;
    // HTTP status errors (4xx/5xx) carry a body the caller reads; they are not transport failures.
    if (reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return std::nullopt;
    return DomainError(errordomain::network, urlCode(error), reply.errorString());
}

} // namespace velmor
