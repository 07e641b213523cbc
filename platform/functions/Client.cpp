/*
 * Calls HTTPS callable functions. call hands the shared, immutable Context to the coroutine
 * perform, which builds the URL, adds bearer, attestation and device headers, posts the arguments
 * as JSON under its own deadline, and turns the outcome into the "result" value or a thrown
 * DomainError. Time-outs, transport failures and a missing HTTP status become network-domain
 * errors; HTTP statuses and error bodies become functions-domain errors through resultOf. The
 * coroutine holds its own shared_ptr to the Context, so settings and providers stay alive while it
 * is suspended.
 */
#include "platform/functions/Client.h"

#include "platform/errors/AuthenticationRequired.h"
#include "platform/errors/NetworkError.h"
#include "platform/functions/Status.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>

using namespace Qt::StringLiterals;

namespace velmor::functions {

struct Client::Context {
    // Turns null if the manager is destroyed; perform checks it after its awaits, just before
    // posting.
    QPointer<QNetworkAccessManager> network;
    Settings settings;
    std::shared_ptr<auth::UserSession> session;
    std::shared_ptr<AttestationTokenProvider> attestation;
    DeviceIdProvider deviceId;
};

namespace {

// Lets ReplyPtr release the reply through the event loop with deleteLater instead of deleting it
// directly.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

DomainError functionsError(int code, const QString& message, const QJsonValue& details = {}) {
    // Readable when the service sent no message: "NOT FOUND", "INTERNAL".
    const QString description = message.isEmpty() ? status::name(code).replace(u'_', u' ') : message;
    QVariantMap userInfo{{u"NSLocalizedDescription"_s, description}, {u"code"_s, status::codeText(code)}};
    // Only string details are kept; object or array details are dropped from userInfo.
    if (details.isString())
        userInfo.insert(u"details"_s, details.toString());
    return DomainError(errordomain::functions, code, description, userInfo);
}

// The result of a finished HTTP exchange, or the error its body or status stands for.
QJsonValue resultOf(int httpStatus, const QByteArray& body) {
    // The HTTP status gives the starting code; a known status name in the error body overrides it,
    // so a body naming a non-OK status fails the call even with HTTP 200.
    int code = status::fromHttpStatus(httpStatus);
    QString message;
    QJsonValue details;

    // A body that is not JSON parses to an empty document: the HTTP status alone decides, and a
    // success status then fails at the object check below.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue error = document.object().value(u"error"_s);
    if (error.isObject()) {
        const QJsonObject fields = error.toObject();
        const QJsonValue statusName = fields.value(u"status"_s);
        if (statusName.isString()) {
            // A status the protocol does not know is the service misbehaving.
            const auto named = status::fromName(statusName.toString());
            if (!named)
                throw functionsError(status::internal, {});
            code = *named;
        }
        message = fields.value(u"message"_s).toString();
        details = fields.value(u"details"_s);
    }
    if (code != status::ok)
        throw functionsError(code, message, details);

    if (!document.isObject())
        throw functionsError(status::internal, u"Response is not a valid JSON object."_s);
    const QJsonObject answer = document.object();
    // When both keys are present, "result" wins.
    if (answer.contains(u"result"_s))
        return answer.value(u"result"_s);
    // Older servers answered with "data".
    if (answer.contains(u"data"_s))
        return answer.value(u"data"_s);
    throw functionsError(status::internal, u"Response is missing data field."_s);
}

QUrl functionUrl(const Settings& settings, const QString& name) {
    if (!settings.emulatorHost.isEmpty()) {
        return QUrl(u"http://"_s + settings.emulatorHost + u'/' + settings.projectId + u'/' +
                    settings.region + u'/' + name);
    }
    return QUrl(u"https://"_s + settings.region + u'-' + settings.projectId + u".cloudfunctions.net/"_s +
                name);
}

} // namespace

QCoro::Task<QJsonValue> Client::perform(std::shared_ptr<const Context> context, QString name,
                                        QJsonValue data) {
    QNetworkRequest request(functionUrl(context->settings, name));
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    const auto timeout = context->settings.timeout;
    // The call's own deadline below ends it; the manager's idle time-out must not come first.
    if (timeout.count() > 0)
        request.setTransferTimeout(static_cast<int>(timeout.count()) + 1000);

    QString bearer;
    if (context->session) {
        const bool signedIn = context->session->currentUser().has_value();
        // Whether a user is signed in is read before awaiting the token; with no user, a missing
        // token simply sends the call without an Authorization header.
        const std::optional<QString> token = co_await context->session->idToken();
        if (token && !token->isEmpty())
            bearer = *token;
        else if (signedIn)
            // Sent without a token, the call would meet the function's refusal of a stranger.
            throw functionsError(status::unauthenticated, QString::fromUtf8(authenticationRequiredMessage));
        if (!bearer.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    }
    if (context->attestation) {
        // A missing or empty attestation token only omits the header; the call still goes out.
        const std::optional<QString> token = co_await context->attestation->attestationToken();
        if (token && !token->isEmpty())
            request.setRawHeader("X-Firebase-AppCheck", token->toUtf8());
    }
    if (context->deviceId) {
        const QString device = context->deviceId();
        if (!device.isEmpty())
            request.setRawHeader(deviceIdHeader, device.toUtf8());
    }

    if (!context->network)
        throw DomainError(errordomain::network, urlerror::unknown, u"The network is not available."_s);
    // The arguments always travel wrapped, e.g. {"data":{"x":1}}, in compact form.
    const QByteArray body = QJsonDocument(QJsonObject{{u"data"_s, data}}).toJson(QJsonDocument::Compact);
    ReplyPtr reply(context->network->post(request, body));

    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    // Aborting finishes the reply with an error, which resumes the co_await below; timedOut then
    // separates this case from other transport failures. Tying the connection to the reply ends it
    // with the reply.
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&timedOut, raw = reply.get()] {
        timedOut = true;
        raw->abort();
    });
    if (timeout.count() > 0)
        deadline.start(timeout);

    QNetworkReply* raw = reply.get();
    co_await raw;
    // Stopped right after completion so the timer cannot fire and abort a reply that is already
    // being read.
    deadline.stop();

    if (timedOut)
        throw DomainError(errordomain::network, urlerror::timedOut, u"The request timed out."_s);
    if (auto failure = transportError(*reply))
        throw *failure;
    const QVariant httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply with no status attribute never got an HTTP answer, so there is no body to interpret.
    if (!httpStatus.isValid())
        throw DomainError(errordomain::network, urlerror::badServerResponse,
                          u"The server gave no HTTP answer."_s);
    try {
        co_return resultOf(httpStatus.toInt(), reply->readAll());
    } catch (const DomainError& error) {
        // The token was refused (the user deleted or disabled meanwhile): the next call renews it.
        if (error.code() == status::unauthenticated && !bearer.isEmpty() && context->session)
            context->session->tokenRejected(bearer);
        throw;
    }
}

// The Context is built once and never changed; the manager is held by QPointer rather than owned.
Client::Client(QNetworkAccessManager& network, Settings settings, std::shared_ptr<auth::UserSession> session,
               std::shared_ptr<AttestationTokenProvider> attestation, DeviceIdProvider deviceId)
    : context_(std::make_shared<const Context>(Context{&network, std::move(settings), std::move(session),
                                                       std::move(attestation), std::move(deviceId)})) {}

QUrl Client::url(const QString& name) const {
    return functionUrl(context_->settings, name);
}

QCoro::Task<QJsonValue> Client::call(QString name, QJsonValue data) const {
    // Passes a copy of the shared_ptr, so the running call keeps the Context even if this Client
    // is destroyed.
    return perform(context_, std::move(name), std::move(data));
}

} // namespace velmor::functions
