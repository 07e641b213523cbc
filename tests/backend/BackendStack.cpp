/*
 * Builds the backend test setup: Firestore clients for the dev stack or a given endpoint, a
 * service fixture with a user client and an owner client, and blocking helpers for writing,
 * reading and waiting. Clients deliver their callbacks through postToMainThread, so helpers such
 * as putDocument and readDocument turn callback calls into synchronous steps by pumping the Qt
 * event loop in waitUntil, and they must run on the thread that processes those posts. setRules
 * installs security rules through the emulator's REST endpoint, devstackRules reads them from the
 * source tree, and scriptedCodes turns fixed event codes into the random draws the service
 * consumes.
 */
#include "tests/backend/BackendStack.h"

#include "backend/FirestoreCalls.h"
#include "platform/async/MainThread.h"
#include "tests/support/HttpJson.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QThread>
#include <deque>
#include <gtest/gtest.h>

namespace velmor::test {

TestClient makeClient(const QString& projectId, std::function<std::optional<QString>()> token,
                      const QString& endpoint) {
    TestClient result;
    firestore::ClientSettings settings;
    settings.projectId = projectId.toStdString();
    // An empty endpoint falls back to the dev stack host; plain connections are used either way.
    settings.endpoint = (endpoint.isEmpty() ? devstack::firestoreHost() : endpoint).toStdString();
    settings.useTls = false;
    // Results come back as main-thread posts, which is why every wait below has to process events
    // for an outcome to arrive.
    settings.executor = [](std::function<void()> work) { postToMainThread(std::move(work)); };
    // The counter pointer is copied into the token source, so result.tokenRequests keeps counting
    // every token request after result is returned.
    auto counter = result.tokenRequests;
    settings.tokenSource = [token, counter](firestore::TokenCallback callback) {
        ++*counter;
        const auto value = token();
        callback(value ? std::optional<std::string>(value->toStdString()) : std::nullopt);
    };
    result.client = std::make_shared<firestore::Client>(std::move(settings));
    return result;
}

std::shared_ptr<firestore::Client> makeOwnerClient(const QString& projectId) {
    // The owner client always presents the token "owner"; tests use it to seed and read data apart
    // from the signed-in user.
    return makeClient(projectId, [] { return std::optional<QString>(QStringLiteral("owner")); }).client;
}

ServiceFixture::ServiceFixture(FirestoreService::RandomSource random, QString deviceId) {
    // A weak pointer keeps the token source from holding the session alive; once the session is
    // gone, it yields nullopt like a signed-out user.
    std::weak_ptr<EmulatorSession> weakSession = session;
    db = makeClient(projectId, [weakSession]() -> std::optional<QString> {
        auto s = weakSession.lock();
        return s ? s->token() : std::nullopt;
    });
    owner = makeOwnerClient(projectId);
    // The project starts with the rules as they are in the tree, even when the running
    // emulator loaded an older file.
    setRules(projectId, devstackRules());
    service = std::make_unique<FirestoreService>(
        db.client, session, [deviceId] { return deviceId; }, nullptr, std::move(random));
}

void putDocument(firestore::Client& db, const std::string& path, firestore::MapValue data) {
    std::optional<firestore::Result<void>> outcome;
    db.commit({firestore::Write::set(path, std::move(data))},
              [&](firestore::Result<void> r) { outcome = r; });
    // ASSERT here returns from this void helper on a timeout, so outcome is never dereferenced
    // while empty.
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->ok()) << outcome->error().message;
}

firestore::DocumentSnapshot readDocument(firestore::Client& db, const std::string& path) {
    std::optional<firestore::Result<firestore::DocumentSnapshot>> outcome;
    db.getDocument(path,
                   [&](firestore::Result<firestore::DocumentSnapshot> r) { outcome.emplace(std::move(r)); });
    // EXPECT instead of ASSERT because the function returns a value; a missing answer or an error
    // is reported and gives a default snapshot.
    EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    if (!outcome || !outcome->ok()) {
        ADD_FAILURE() << (outcome ? outcome->error().message : std::string("no answer"));
        return {};
    }
    return outcome->value();
}

std::vector<firestore::DocumentSnapshot> readCollection(firestore::Client& db, const std::string& path) {
    std::optional<firestore::Result<firestore::QuerySnapshot>> outcome;
    // A Query built only from the path, with no filters, reads the collection's documents.
    db.runQuery(firestore::Query(path),
                [&](firestore::Result<firestore::QuerySnapshot> r) { outcome.emplace(std::move(r)); });
    EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    if (!outcome || !outcome->ok()) {
        ADD_FAILURE() << (outcome ? outcome->error().message : std::string("no answer"));
        return {};
    }
    return outcome->value().documents;
}

// Checks the predicate at least once, then in each round processes events for up to 10 ms and
// sleeps 1 ms, returning false once more than timeoutMs has passed; a predicate already true
// returns at once without pumping.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Keeps posted work and network callbacks running for ms milliseconds when there is no condition
// to wait for.
void pump(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

firestore::Timestamp timestampAt(const QString& isoUtc) {
    const QDateTime date = QDateTime::fromString(isoUtc, Qt::ISODateWithMs);
    const qint64 ms = date.toMSecsSinceEpoch();
    // Splits milliseconds into seconds and nanoseconds; for example 1500 ms gives seconds 1 and
    // nanos 500000000.
    return firestore::Timestamp{ms / 1000, static_cast<std::int32_t>((ms % 1000) * 1'000'000)};
}

void setRules(const QString& projectId, const QString& rules) {
    const QJsonObject file{{QStringLiteral("name"), QStringLiteral("firestore.rules")},
                           {QStringLiteral("content"), rules}};
    const QJsonObject body{
        {QStringLiteral("rules"), QJsonObject{{QStringLiteral("files"), QJsonArray{file}}}}};
    const auto response = httpCall("PUT",
                                   QUrl(QStringLiteral("http://") + devstack::firestoreHost() +
                                        QStringLiteral("/emulator/v1/projects/") + projectId +
                                        QStringLiteral(":securityRules")),
                                   QJsonDocument(body).toJson(), {{"Content-Type", "application/json"}});
    // A status other than 200 fails the test with the emulator's answer body.
    ASSERT_EQ(response.status, 200) << response.body.toStdString();
}

QString devstackRules() {
    // VELMOR_SOURCE_DIR, when set, replaces the tree path compiled in.
    const QString tree = qEnvironmentVariable("VELMOR_SOURCE_DIR", QStringLiteral(VELMOR_TREE));
    QFile file(tree + QStringLiteral("/devstack/firestore.rules"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return QString::fromUtf8(file.readAll());
}

// Each character of each code becomes its index in the alphabet, queued in order, so codes {"AB"}
// yield draws 0 then 1; once the queue is empty, draws come from the system random generator.
FirestoreService::RandomSource scriptedCodes(std::vector<QString> codes) {
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    auto draws = std::make_shared<std::deque<std::uint64_t>>();
    for (const QString& code : codes) {
        for (QChar c : code)
            draws->push_back(static_cast<std::uint64_t>(alphabet.indexOf(c)));
    }
    return [draws]() -> std::uint64_t {
        if (draws->empty())
            return QRandomGenerator::system()->generate64();
        const std::uint64_t next = draws->front();
        draws->pop_front();
        return next;
    };
}

} // namespace velmor::test
