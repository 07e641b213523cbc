/*
 * Turns failed Qt network replies into URL-loading domain errors. urlCode maps a reply error to a
 * URL-loading code and describe gives that code its sentence. transportError decides whether a
 * finished reply failed below HTTP at all, leaving HTTP error statuses for the caller to read from
 * the reply.
 */
#include "platform/errors/NetworkError.h"

using namespace Qt::StringLiterals;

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
    // Both session-level failures read as offline (-1009).
    case QNetworkReply::NetworkSessionFailedError:
        return urlerror::notConnectedToInternet;
    case QNetworkReply::TooManyRedirectsError:
        return urlerror::httpTooManyRedirects;
    case QNetworkReply::ProtocolUnknownError:
        return urlerror::unsupportedURL;
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
        return urlerror::badServerResponse;
    // Every other Qt error, the HTTP-status ones included, becomes urlerror::unknown (-1), whose
    // text then comes from the fallback.
    default:
        return urlerror::unknown;
    }
}

QString describe(int code) {
    // An empty result marks a code without a text of its own, which urlError replaces with its
    // fallback.
    switch (code) {
    case urlerror::cancelled:
        return u"The request was cancelled."_s;
    case urlerror::badURL:
        return u"The address is not a valid web address."_s;
    case urlerror::timedOut:
        return u"The request timed out."_s;
    case urlerror::unsupportedURL:
        return u"The address is not a web address the program can load."_s;
    case urlerror::cannotFindHost:
    case urlerror::dnsLookupFailed:
        return u"A server with the specified name could not be found."_s;
    case urlerror::cannotConnectToHost:
        return u"Could not connect to the server."_s;
    case urlerror::networkConnectionLost:
        return u"The network connection was lost."_s;
    case urlerror::httpTooManyRedirects:
        return u"The server redirected too many times."_s;
    case urlerror::notConnectedToInternet:
        return u"The Internet connection appears to be offline."_s;
    case urlerror::badServerResponse:
        return u"The server sent a response the program cannot read."_s;
    case urlerror::secureConnectionFailed:
        return u"A secure connection to the server could not be made."_s;
    default:
        return {};
    }
}

// Failures below HTTP: the connection, a proxy, or an answer that breaks the protocol.
// The others stand for a status the server sent (400 reads as an invalid operation) and
// arrive with that status.
bool isBelowHttp(QNetworkReply::NetworkError error) {
    // Qt numbers connection errors from 1 and proxy errors from 101, content, protocol and server
    // errors from 201 up. Below 200 is thus the connection or a proxy, and 0 is NoError.
    const int value = int(error);
    return (value > 0 && value < 200) || error == QNetworkReply::ProtocolUnknownError ||
           error == QNetworkReply::ProtocolFailure;
}

} // namespace

// urlError(-1001) reads "The request timed out."; urlError(-1, "Host closed") keeps "Host closed";
// urlError(-1) reads "An unknown network error occurred.".
DomainError urlError(int code, const QString& fallback) {
    QString description = describe(code);
    if (description.isEmpty())
        description = fallback.isEmpty() ? u"An unknown network error occurred."_s : fallback;
    return DomainError(errordomain::network, code, description);
}

std::optional<DomainError> transportError(const QNetworkReply& reply) {
    const auto error = reply.error();
    // A redirect the request did not follow is no failure: its answer is the response.
    if (error == QNetworkReply::NoError || error == QNetworkReply::InsecureRedirectError)
        return std::nullopt;
    const bool hasStatus = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    // A status attribute means the server answered. A 404 with its status returns nothing, while
    // RemoteHostClosedError after the status line still gives -1005.
    if (hasStatus && !isBelowHttp(error))
        return std::nullopt;
    // Qt's errorString is the fallback for codes describe has no sentence for.
    return urlError(urlCode(error), reply.errorString());
}

} // namespace velmor
