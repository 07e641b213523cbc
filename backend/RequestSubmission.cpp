/*
 * Submits a song request through the "submitRequest" callable function and then reads back one
 * request this device created in the event, ordered by createdAt. Any failure of the call step
 * reaches the caller as a CloudError. Once the call has succeeded, the result is either the stored
 * document parsed or a record built locally from the arguments. The payload always carries the
 * same six keys.
 */
#include "backend/CloudError.h"
#include "backend/FirestoreCalls.h"
#include "backend/FirestoreService.h"
#include "platform/functions/Client.h"

#include <QJsonObject>
#include <QUuid>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// An empty optional becomes an explicit JSON null rather than a missing key, so the payload keeps
// a fixed shape.
QJsonValue textOrNull(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// Always all six keys; an absent note or artwork goes as null.
QJsonObject submissionPayload(const QString& eventId, const QString& title, const QString& artist,
                              const std::optional<QString>& notes, const std::optional<QString>& artworkURL,
                              bool isPlaylistImport) {
    QJsonObject payload;
    payload.insert(u"eventId"_s, eventId);
    payload.insert(u"title"_s, title);
    payload.insert(u"artist"_s, artist);
    payload.insert(u"notes"_s, textOrNull(notes));
    payload.insert(u"artworkURL"_s, textOrNull(artworkURL));
    payload.insert(u"isPlaylistImport"_s, isPlaylistImport);
    return payload;
}

// The fallback record used when the read-back fails or finds nothing. Its id is a fresh upper-case
// UUID without braces, title and artist are trimmed, the time is the current UTC time and all
// counts are zero. An empty note becomes nullopt, while the artwork URL passes through as given.
RequestItem locallyBuiltRequest(const QString& eventId, const QString& title, const QString& artist,
                                const std::optional<QString>& notes,
                                const std::optional<QString>& artworkURL) {
    return RequestItem{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                       eventId,
                       title.trimmed(),
                       artist.trimmed(),
                       notes && !notes->isEmpty() ? notes : std::nullopt,
                       QDateTime::currentDateTimeUtc(),
                       0,
                       0,
                       0,
                       artworkURL};
}

// Rethrows the captured failure only to classify it. A thrown value that is not a std::exception
// is still mapped through fromCallableError, as a generic "Unknown error".
CloudError cloudErrorOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return CloudError::fromCallableError(error);
    } catch (...) {
        return CloudError::fromCallableError(std::runtime_error("Unknown error"));
    }
}

} // namespace

QCoro::Task<RequestItem> FirestoreService::submitRequest(QString eventId, QString title, QString artist,
                                                         std::optional<QString> notes,
                                                         std::optional<QString> artworkURL,
                                                         bool isPlaylistImport) {
    // With no functions client set, this throws a CloudError of kind unknown before anything is
    // sent.
    if (!functions_)
        throw CloudError(CloudError::Kind::unknown, u"Callable functions are not configured."_s);
    const QJsonObject payload =
        submissionPayload(eventId, title, artist, notes, artworkURL, isPlaylistImport);
    // Any exception from starting or awaiting the call is captured here and rethrown below as a
    // CloudError, so callers see only CloudError from the call step.
    std::exception_ptr failure;
    try {
        auto call = functions_->call(u"submitRequest"_s, payload);
        co_await call; // the answer's data is not read
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        throw cloudErrorOf(failure);

    const QString deviceId = deviceId_ ? deviceId_() : QString();
    // The read-back filters on this device's id and keeps a single document in createdAt order.
    auto query = firestore::Query("events/" + eventId.toStdString() + "/requests")
                     .whereEqual("createdByDevice", deviceId.toStdString())
                     .orderBy("createdAt", true)
                     .limit(1);
    auto stored = co_await runQueryOnce(db_, std::move(query));
    // The request is submitted at this point: a failed or empty read-back must not look
    // like a failure (callers would submit it again), so it falls back to a local record.
    if (stored && !stored->documents.empty()) {
        const auto& document = stored->documents.front();
        // The returned record takes its id and fields from the stored document, not from the
        // arguments.
        co_return parseRequest(eventId, QString::fromStdString(document.id), document.data);
    }
    co_return locallyBuiltRequest(eventId, title, artist, notes, artworkURL);
}

} // namespace velmor
