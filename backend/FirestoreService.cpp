#include "backend/FirestoreService.h"

#include "backend/ClientCall.h"
#include "backend/DocumentFields.h"
#include "backend/FirestoreCalls.h"
#include "backend/UniformDraw.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

const QString serviceDomain = u"FirestoreService"_s;
constexpr int maxCodeTries = 5;
constexpr auto codeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr std::uint64_t codeAlphabetSize = 32;

DomainError signInRequired() {
    return DomainError(serviceDomain, 401,
                       u"Authentication required. Please sign in with Apple to create events."_s);
}

std::string eventPath(const QString& eventId) {
    return "events/" + eventId.toStdString();
}

std::string text(const QString& value) {
    return value.toStdString();
}

// The event as the creation read-back sees it: no owner test, and the written name
// when the stored one is unusable.
Event eventFromReadBack(const QString& code, const QString& writtenName,
                        const firestore::DocumentSnapshot& snapshot) {
    const auto& data = snapshot.data;
    return Event{code, textField(data, "name").value_or(writtenName),
                 dateField(data, "createdAt").value_or(QDateTime::currentDateTimeUtc()),
                 boolField(data, "cleanOnly").value_or(false), textField(data, "eventType")};
}

// Documents are built outside the coroutines: g++ 12 miscompiles braced lists holding
// string literals inside a coroutine body.
firestore::MapValue newEventData(const QString& name, bool cleanOnly, const std::optional<QString>& eventType,
                                 const QString& ownerUid) {
    firestore::MapValue data{{"name", text(name)},
                             {"createdAt", firestore::ServerTimestamp{}},
                             {"ownerUid", text(ownerUid)},
                             {"cleanOnly", cleanOnly}};
    if (eventType)
        data.emplace("eventType", text(*eventType));
    return data;
}

firestore::MapValue singleField(const char* key, firestore::Value value) {
    firestore::MapValue data;
    data.emplace(key, std::move(value));
    return data;
}

firestore::Value eventTypeValue(const std::optional<QString>& eventType) {
    if (eventType)
        return firestore::Value(text(*eventType));
    return firestore::Value(firestore::DeleteField{});
}

} // namespace

FirestoreService::FirestoreService(std::shared_ptr<firestore::Client> db,
                                   std::shared_ptr<auth::UserSession> session, DeviceIdProvider deviceId,
                                   std::shared_ptr<functions::Client> functions, RandomSource random)
    : db_(std::move(db)), session_(std::move(session)), deviceId_(std::move(deviceId)),
      functions_(std::move(functions)), random_(random ? std::move(random) : RandomSource(systemRandom64)) {}

FirestoreService::~FirestoreService() = default;

QCoro::Task<firestore::QuerySnapshot> FirestoreService::get(firestore::Query query) {
    auto result = co_await runQueryOnce(db_, std::move(query));
    if (!result)
        throw toDomainError(result.error());
    co_return std::move(result).value();
}

QCoro::Task<std::optional<firestore::DocumentSnapshot>> FirestoreService::get(std::string documentPath) {
    auto result = co_await getDocumentOnce(db_, std::move(documentPath));
    if (!result)
        throw toDomainError(result.error());
    co_return std::optional<firestore::DocumentSnapshot>(std::move(result).value());
}

QCoro::Task<> FirestoreService::setData(std::string documentPath, firestore::MapValue data, bool merge) {
    auto write = merge ? firestore::Write::merge(std::move(documentPath), std::move(data))
                       : firestore::Write::set(std::move(documentPath), std::move(data));
    auto result = co_await commitOnce(db_, std::move(write));
    if (!result)
        throw toDomainError(result.error());
}

QCoro::Task<> FirestoreService::deleteDocument(std::string documentPath) {
    auto result = co_await commitOnce(db_, firestore::Write::remove(std::move(documentPath)));
    if (!result)
        throw toDomainError(result.error());
}

QString FirestoreService::generateEventCode(int length) const {
    QString code;
    code.reserve(std::max(length, 0));
    for (int i = 0; i < length; ++i)
        code.append(QLatin1Char(codeAlphabet[uniformBelow(codeAlphabetSize, random_)]));
    return code;
}

QCoro::Task<Event> FirestoreService::createEvent(QString name, bool cleanOnly,
                                                 std::optional<QString> eventType) {
    const std::optional<auth::User> user = session_ ? session_->currentUser() : std::nullopt;
    if (!user || user->isAnonymous)
        throw signInRequired();
    // An account deleted on another machine keeps its ID token for the hour, and the database
    // takes it: the service is asked first (at most once a minute), and only its answer that
    // the account is gone, which signs the DJ out, stops the creation.
    const bool accountExists = co_await session_->confirmAccount();
    if (!accountExists)
        throw signInRequired();

    const firestore::MapValue data = newEventData(name, cleanOnly, eventType, user->uid);

    // A code is taken when the read finds its document or the create-only write is
    // refused because another host wrote it in between; either way the next code is
    // drawn, so two hosts never overwrite each other's event.
    std::optional<QString> code;
    for (int attempt = 0; attempt < maxCodeTries && !code; ++attempt) {
        const QString candidate = generateEventCode(6);
        auto existing = co_await getDocumentOnce(db_, eventPath(candidate));
        if (!existing)
            throw toDomainError(existing.error());
        if (existing->exists)
            continue;
        auto written = co_await commitOnce(db_, firestore::Write::create(eventPath(candidate), data));
        if (!written) {
            if (written.error().code == firestore::ErrorCode::alreadyExists)
                continue;
            throw toDomainError(written.error());
        }
        code = candidate;
    }
    if (!code)
        throw DomainError(serviceDomain, 1001, u"Could not generate a unique event code."_s);

    // The event is written now: a failed or empty read-back must not report a failure
    // (the DJ would create a duplicate), so it falls back to what was written.
    auto readBack = co_await getDocumentOnce(db_, eventPath(*code));
    if (readBack && readBack->exists)
        co_return eventFromReadBack(*code, name, *readBack);
    co_return Event{*code, name, QDateTime::currentDateTimeUtc(), cleanOnly, eventType};
}

QCoro::Task<> FirestoreService::updateCleanOnly(QString eventId, bool cleanOnly) {
    co_await setData(eventPath(eventId), singleField("cleanOnly", cleanOnly), true);
}

QCoro::Task<> FirestoreService::updateEventType(QString eventId, std::optional<QString> eventType) {
    co_await setData(eventPath(eventId), singleField("eventType", eventTypeValue(eventType)), true);
}

firestore::Write FirestoreService::softDeletion(const QString& eventId,
                                                const std::optional<QString>& formerOwner) {
    firestore::MapValue fields{{"ownerUid", firestore::DeleteField{}}};
    if (formerOwner)
        fields.emplace(formerOwnerField, text(*formerOwner));
    return firestore::Write::update(eventPath(eventId), std::move(fields));
}

QCoro::Task<> FirestoreService::deleteEvent(QString eventId) {
    const std::optional<auth::User> user = session_->currentUser();
    // Built before the call: g++ 12 mishandles temporaries held across a co_await.
    firestore::Write softDeleted = softDeletion(eventId, user ? std::optional(user->uid) : std::nullopt);
    auto result = co_await commitOnce(db_, std::move(softDeleted));
    if (!result)
        throw toDomainError(result.error());
}

QCoro::Task<> FirestoreService::deleteRequest(QString eventId, QString requestId) {
    co_await deleteDocument(eventPath(eventId) + "/requests/" + text(requestId));
}

} // namespace velmor
