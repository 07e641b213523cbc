#include "appstate/AppleAuth.h"
#include "appstate/MacAppState.h"
#include "backend/CloudError.h"
#include "backend/FirestoreService.h"
#include "platform/functions/Client.h"
#include "tests/appstate/fixtures/StateFixture.h"
#include "tests/platform/functions/LoopbackHttpServer.h"
#include "tests/support/CallableFixtures.h"
#include "tests/support/DevStack.h"
#include "tests/support/HttpJson.h"
#include "tests/support/SessionFixtures.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace velmor;
using namespace velmor::test;

namespace {

const QString authenticationRequired = u"Authentication required. Please sign in again."_s;

// The authentication service on loopback: the Apple sign-in hands out an ID token of the
// given lifetime (one the database emulator accepts), and every refresh after it gets the
// given answer (by default a refusal, as from a service out of reach).
struct LoopbackAuthService {
    explicit LoopbackAuthService(int lifetimeSecs, int refreshStatus = 503,
                                 QByteArray refreshError = "UNAVAILABLE") {
        const QString base = u"http://"_s + QString::fromLatin1(server.host());
        auth = std::make_shared<auth::AuthClient>(
            auth::AuthEndpoints{QUrl(base + u"/identitytoolkit.googleapis.com"_s),
                                QUrl(base + u"/securetoken.googleapis.com"_s), u"test-key"_s},
            network, nullptr);
        const QJsonObject answer{{u"localId"_s, uid},
                                 {u"idToken"_s, heldToken},
                                 {u"refreshToken"_s, u"refresh-1"_s},
                                 {u"expiresIn"_s, QString::number(lifetimeSecs)}};
        server.answer(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
        run(auth->signIn({u"apple-id-token"_s, {}}));
        server.answer(refreshStatus, R"({"error":{"code":)" + QByteArray::number(refreshStatus) +
                                         R"(,"message":")" + refreshError + R"("}})");
    }
    int refreshesAsked() const {
        return static_cast<int>(std::count_if(server.requests().begin(), server.requests().end(),
                                              [](const auto& r) { return r.path.contains("/v1/token"); }));
    }

    QString uid = u"held-"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QString heldToken = devstack::unsignedIdToken(uid);
    LoopbackHttpServer server;
    QNetworkAccessManager network;
    std::shared_ptr<auth::AuthClient> auth;
};

// The events the database holds in the project, read as its owner.
int eventCount(const QString& projectId) {
    const QUrl url(u"http://"_s + devstack::firestoreHost() + u"/v1/projects/"_s + projectId +
                   u"/databases/(default)/documents/events"_s);
    const HttpResponse response = httpCall("GET", url, {}, devstack::asOwner);
    EXPECT_EQ(response.status, 200) << response.body.toStdString();
    return static_cast<int>(response.json().object().value(u"documents"_s).toArray().size());
}

// The localized description of the error the task throws (what the screens show), or
// nothing when it succeeds.
std::optional<QString> failureOf(QCoro::Task<Event> task) {
    try {
        run(std::move(task));
    } catch (const DomainError& error) {
        return error.localizedDescription();
    }
    return std::nullopt;
}

} // namespace

// The refresh of a signed-in DJ's token is refused (the service out of reach in the token's
// last minutes): while the token has minutes left, the callable and the database get the held
// token and work; past its expiry, neither call is sent, and both fail with the
// authentication message, never with the database's refusal of a stranger.
TEST(SessionLapse, RefusedRefreshHandsOutTheHeldTokenUntilItExpires) {
    struct Case {
        int lifetimeSecs;
        bool expired;
    };
    for (const Case c : {Case{240, false}, Case{1, true}}) {
        SCOPED_TRACE(c.lifetimeSecs);
        LoopbackAuthService service(c.lifetimeSecs);
        if (c.expired)
            pause(1500ms);
        StateFixture st(service.auth);
        const auto state = st.makeState();
        LoopbackHttpServer function;
        const functions::Client callable(
            service.network, {u"demo-held"_s, u"us-central1"_s, QString::fromLatin1(function.host())},
            service.auth);

        if (!c.expired) {
            runCall(callable.call(u"submitRequest"_s, QJsonObject{}));
            ASSERT_EQ(function.requests().size(), 1u);
            EXPECT_EQ(function.requests().front().headers.value("authorization"),
                      "Bearer " + service.heldToken.toUtf8());
            const Event created = run(state->firestoreService().createEvent(u"Held"_s, false, std::nullopt));
            EXPECT_FALSE(created.id.isEmpty());
            EXPECT_EQ(eventCount(st.projectId), 1);
            EXPECT_GE(service.refreshesAsked(), 1) << "a token in its last minutes is refreshed first";
            continue;
        }
        const DomainError error = callError(callable.call(u"submitRequest"_s, QJsonObject{}));
        EXPECT_EQ(error.code(), 16);
        EXPECT_EQ(error.userInfo().value(u"code"_s).toString(), u"unauthenticated"_s);
        EXPECT_EQ(error.localizedDescription(), authenticationRequired);
        EXPECT_TRUE(function.requests().empty()) << "nothing goes out without a token";

        // What the new-event import shows behind "Failed to import playlist: ".
        EXPECT_EQ(failureOf(state->firestoreService().createEvent(u"Lapsed"_s, false, std::nullopt)),
                  authenticationRequired);
        EXPECT_EQ(eventCount(st.projectId), 0);
        EXPECT_TRUE(service.auth->currentUser()) << "a service out of reach signs nobody out";
    }
}

// The DJ's account is deleted elsewhere while the program holds a token of the hour: the
// callable refuses it, the next call renews it, the service answers that the user is gone,
// and the DJ is signed out with the reason, once; no event is created after the refusal.
TEST(SessionLapse, DeletedAccountIsSignedOutAtTheNextCall) {
    AuthFixture f;
    const QString subject = u"gone-"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    run(f.auth->signIn({devstack::unsignedAppleIdToken(subject, {}), {}}));
    StateFixture st(f.auth);
    st.functionsHost = devstack::functionsHost();
    const auto state = st.makeState();
    AppleAuth::Services services;
    services.auth = f.auth.get();
    AppleAuth appleAuth({}, std::move(services));
    int messages = 0;
    QObject::connect(&appleAuth, &AppleAuth::signOutMessageChanged, [&] { ++messages; });
    ASSERT_TRUE(waitUntil([&] { return state->isSignedIn(); }));

    const std::optional<QString> token = run(f.auth->idToken(false));
    ASSERT_TRUE(token);
    devstack::deleteUser(*token);

    try {
        run(state->firestoreService().submitRequest(u"GONE42"_s, u"Song"_s, u"Artist"_s, std::nullopt,
                                                    std::nullopt, true));
        FAIL() << "the callable should refuse the deleted user's token";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.kind(), CloudError::Kind::unauthenticated);
    }

    run(state->createEvent(u"After deletion"_s, false, std::nullopt));
    EXPECT_TRUE(state->errorMessage());
    EXPECT_EQ(eventCount(st.projectId), 0);
    EXPECT_FALSE(f.auth->currentUser());
    ASSERT_TRUE(waitUntil([&] { return !state->isSignedIn(); }));
    EXPECT_EQ(messages, 1);
    const std::optional<QString> message = appleAuth.takeSignOutMessage();
    EXPECT_EQ(message, u"Signed out: Your session has expired. Please sign in again."_s);
    EXPECT_FALSE(appleAuth.takeSignOutMessage()) << "shown once";
    EXPECT_FALSE(appleAuth.user());
}

// After the callable refused the token, the next call renews it first; the service's answer
// that the user is gone, disabled or its session over signs the DJ out with the reason, and
// that call is not sent.
TEST(SessionLapse, RefusedTokenIsRenewedAndAGoneUserSignedOut) {
    struct Case {
        QByteArray serviceError;
        QString message;
    };
    const Case cases[] = {
        {"USER_NOT_FOUND", u"Signed out: Account not found. Please sign in again."_s},
        {"USER_DISABLED", u"Signed out: This account has been disabled. Please contact support."_s},
        {"TOKEN_EXPIRED", u"Signed out: Your session has expired. Please sign in again."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serviceError.toStdString());
        LoopbackAuthService service(3600, 400, c.serviceError);
        AppleAuth::Services services;
        services.auth = service.auth.get();
        AppleAuth appleAuth({}, std::move(services));
        LoopbackHttpServer function;
        function.answer(401,
                        R"({"error":{"status":"UNAUTHENTICATED","message":"The ID token is not valid."}})");
        const functions::Client callable(
            service.network, {u"demo-gone"_s, u"us-central1"_s, QString::fromLatin1(function.host())},
            service.auth);

        EXPECT_EQ(callError(callable.call(u"submitRequest"_s, QJsonObject{})).localizedDescription(),
                  u"The ID token is not valid."_s);
        EXPECT_EQ(service.refreshesAsked(), 0) << "a token of the hour is used as it is";
        EXPECT_EQ(callError(callable.call(u"submitRequest"_s, QJsonObject{})).localizedDescription(),
                  authenticationRequired);
        EXPECT_EQ(service.refreshesAsked(), 1);
        EXPECT_EQ(function.requests().size(), 1u) << "the call after the refusal is not sent";
        EXPECT_FALSE(service.auth->currentUser());
        EXPECT_EQ(appleAuth.takeSignOutMessage(), c.message);
    }
}

// Before a new event is written, the service is asked whether the account still exists (a
// forced renewal of the ID token, at most once a minute): its answer that the account is gone
// signs the DJ out with the reason and nothing is written; a service that fails otherwise or
// does not answer holds nobody up, and the event is written with the token held.
TEST(SessionLapse, NewEventAsksFirstWhetherTheAccountStillExists) {
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        bool silent;
        std::optional<QString> signOutMessage; // none: the event is written
    };
    const auto refusal = [](const char* error) -> QByteArray {
        return QByteArray(R"({"error":{"code":400,"message":")") + error + R"("}})";
    };
    const Case cases[] = {
        {"deleted", 400, refusal("USER_NOT_FOUND"), false,
         u"Signed out: Account not found. Please sign in again."_s},
        {"disabled", 400, refusal("USER_DISABLED"), false,
         u"Signed out: This account has been disabled. Please contact support."_s},
        {"session revoked", 400, refusal("INVALID_REFRESH_TOKEN"), false,
         u"Signed out: Your session has expired. Please sign in again."_s},
        {"renewed", 200, {}, false, std::nullopt},
        {"service failing", 503, R"({"error":{"code":503,"message":"UNAVAILABLE"}})", false, std::nullopt},
        {"no answer", 200, {}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackAuthService service(3600);
        // Renewed: a new token of the same user.
        const QByteArray renewed = R"({"id_token":")" + devstack::unsignedIdToken(service.uid).toUtf8() +
                                   R"(","refresh_token":"refresh-1","expires_in":"3600"})";
        service.server.answer(c.status, c.status == 200 && !c.silent ? renewed : c.body);
        service.server.setSilent(c.silent);
        AppleAuth::Services services;
        services.auth = service.auth.get();
        AppleAuth appleAuth({}, std::move(services));
        StateFixture st(service.auth);
        const auto state = st.makeState();
        ASSERT_TRUE(waitUntil([&] { return state->isSignedIn(); }));

        run(state->createEvent(u"Checked"_s, false, std::nullopt));
        EXPECT_EQ(service.refreshesAsked(), 1);
        if (c.signOutMessage) {
            EXPECT_EQ(eventCount(st.projectId), 0);
            EXPECT_FALSE(service.auth->currentUser());
            EXPECT_EQ(appleAuth.takeSignOutMessage(), *c.signOutMessage);
            EXPECT_TRUE(waitUntil([&] { return !state->isSignedIn(); }));
            continue;
        }
        EXPECT_FALSE(state->errorMessage()) << state->errorMessage()->toStdString();
        EXPECT_EQ(eventCount(st.projectId), 1);
        EXPECT_TRUE(service.auth->currentUser());
        EXPECT_FALSE(appleAuth.takeSignOutMessage());
        // Within the minute the next event is written without asking again.
        run(state->createEvent(u"Checked again"_s, false, std::nullopt));
        EXPECT_EQ(service.refreshesAsked(), 1);
        EXPECT_EQ(eventCount(st.projectId), 2);
    }
}
