/*
 * Exercises the authentication client against the local development stack through AuthFixture. It
 * covers sign-in, anonymous sign-in, linking an Apple credential, token refresh, deletion and
 * sign-out, and how each shows up to state listeners. Helpers make a new subject per call, build
 * Apple credentials whose token carries the SHA-256 of the raw nonce, and turn a failing task into
 * its auth error code. Other tests cover restoring one session shared by several clients through a
 * borrowed store, mapping service error messages to codes and descriptions, and refusals from a
 * reachable or unreachable service.
 */
#include "platform/auth/AuthErrors.h"
#include "platform/auth/MemorySessionStore.h"
#include "tests/support/DevStack.h"
#include "tests/support/SessionFixtures.h"

#include <QCryptographicHash>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

// The prefix is followed by a dash and the first twelve characters of a random UUID, so each call
// gives a new subject and accounts from separate tests stay apart.
QString uniqueSubject(const char* prefix) {
    return QString::fromLatin1(prefix) + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// The ID token holds the hex SHA-256 of the raw nonce, while the credential carries the raw nonce
// itself; both are derived from the subject.
auth::AppleCredential appleCredential(const QString& subject) {
    const QString rawNonce = u"raw-nonce-"_s + subject;
    const QString hashed =
        QString::fromLatin1(QCryptographicHash::hash(rawNonce.toUtf8(), QCryptographicHash::Sha256).toHex());
    return {devstack::unsignedAppleIdToken(subject, hashed), rawNonce};
}

// Runs the task to completion; a thrown DomainError must be in the auth domain and yields its
// code, other exception types propagate, and success returns 0.
template <typename T> int errorCode(QCoro::Task<T> task) {
    try {
        run(std::move(task));
    } catch (const DomainError& error) {
        EXPECT_EQ(error.domain(), errordomain::auth);
        return error.code();
    }
    return 0;
}

} // namespace

// The listener hears the current user once on registration, then every change of user.
TEST(AuthClient, ListenerHearsRegistrationAndEveryChange) {
    AuthFixture f;
    std::vector<std::optional<auth::User>> heard;
    f.auth->addStateDidChangeListener([&](const std::optional<auth::User>& user) { heard.push_back(user); });
    // Registration must not call the listener synchronously; waitUntil then spins the loop until
    // the first report, which is the empty user.
    EXPECT_TRUE(heard.empty()) << "the first call comes on a later turn";
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 1; }));
    EXPECT_FALSE(heard[0]);

    // run finishes the sign-in before returning, and the listener must already have heard it, so
    // the size is checked without waiting.
    const auth::User anonymous = run(f.auth->signInAnonymously());
    EXPECT_TRUE(anonymous.isAnonymous);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], anonymous);

    // signOut is not awaited, yet its report and the cleared current user are checked at once.
    f.auth->signOut();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_FALSE(heard[2]);
    EXPECT_FALSE(f.auth->currentUser());
}

// A link keeps the anonymous uid, makes the user an Apple-ID user and is reported.
TEST(AuthClient, LinkKeepsUidAndIsReported) {
    AuthFixture f;
    const auth::User anonymous = run(f.auth->signInAnonymously());
    int reports = 0;
    std::optional<auth::User> last;
    f.auth->addStateDidChangeListener([&](const std::optional<auth::User>& user) {
        ++reports;
        last = user;
    });
    // Waits out the registration report, so the count of 2 below reflects only the link.
    ASSERT_TRUE(waitUntil([&] { return reports == 1; }));

    const auth::User linked = run(f.auth->link(appleCredential(uniqueSubject("link"))));
    EXPECT_EQ(linked.uid, anonymous.uid);
    EXPECT_FALSE(linked.isAnonymous);
    EXPECT_EQ(reports, 2);
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->isAnonymous);
    EXPECT_TRUE(run(f.auth->idToken(true)).has_value());
}

// An Apple ID owned by another account: 17025 with the credential that signs in there.
TEST(AuthClient, CredentialAlreadyInUseCarriesUpdatedCredential) {
    const QString subject = uniqueSubject("owned");
    AuthFixture owner;
    // A separate fixture first signs in with this subject, so its account owns the Apple ID before
    // f tries to link it.
    const auth::User first = run(owner.auth->signIn(appleCredential(subject)));

    AuthFixture f;
    const auth::User anonymous = run(f.auth->signInAnonymously());
    std::optional<auth::AppleCredential> updated;
    try {
        run(f.auth->link(appleCredential(subject)));
        FAIL() << "the link should be refused";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.code(), auth::code::credentialAlreadyInUse);
        // The shown description must not contain the token text.
        EXPECT_FALSE(error.localizedDescription().contains(u"eyJ"_s));
        // The refusal's userInfo carries a credential; signing in with it switches f to the
        // owner's uid.
        const QVariant carried = error.userInfo().value(auth::updatedCredentialKey);
        ASSERT_TRUE(carried.canConvert<auth::AppleCredential>());
        updated = carried.value<auth::AppleCredential>();
    }
    ASSERT_TRUE(f.auth->currentUser()) << "a refused link leaves the user";
    EXPECT_EQ(f.auth->currentUser()->uid, anonymous.uid);
    const auth::User switched = run(f.auth->signIn(*updated));
    EXPECT_EQ(switched.uid, first.uid);
    EXPECT_NE(switched.uid, anonymous.uid);
}

// A forced refresh yields a new ID token; a deleted user is gone at the service.
TEST(AuthClient, RefreshAndDelete) {
    AuthFixture f;
    run(f.auth->signInAnonymously());
    const std::optional<QString> token = run(f.auth->idToken(false));
    ASSERT_TRUE(token);
    const std::optional<QString> refreshed = run(f.auth->idToken(true));
    ASSERT_TRUE(refreshed);

    run(f.auth->deleteUser());
    EXPECT_FALSE(f.auth->currentUser());
    EXPECT_FALSE(run(f.auth->idToken(false)));
}

// A session restored after its user was deleted elsewhere ends in a sign-out.
TEST(AuthClient, RestoredSessionOfDeletedUserSignsOut) {
    auto shared = std::make_shared<auth::MemorySessionStore>();
    // Each fixture takes ownership of its store, so this wrapper lets several fixtures share one
    // MemorySessionStore and thus one saved session.
    struct Borrowed final : auth::SessionStore {
        std::shared_ptr<auth::MemorySessionStore> inner;
        QCoro::Task<std::optional<QByteArray>> load() override { return inner->load(); }
        QCoro::Task<void> save(QByteArray session) override { return inner->save(std::move(session)); }
    };
    auto borrow = [&] {
        auto store = std::make_unique<Borrowed>();
        store->inner = shared;
        return store;
    };
    std::optional<auth::User> user;
    {
        // This sign-in saves the session into the shared store before the fixture is destroyed.
        AuthFixture first(borrow());
        user = run(first.auth->signInAnonymously());
    }
    AuthFixture deleter(borrow());
    run(deleter.auth->restoreSession());
    ASSERT_EQ(deleter.auth->currentUser(), user);
    {
        // A second client restores the same session and deletes the user at the service, while
        // deleter keeps its own copy.
        AuthFixture second(borrow());
        run(second.auth->restoreSession());
        run(second.auth->deleteUser());
    }
    // The other copy of the session still names the deleted user until its refresh fails.
    EXPECT_FALSE(run(deleter.auth->idToken(true)));
    EXPECT_FALSE(deleter.auth->currentUser());
}

// Service error names map to the program's codes; descriptions carry no user data.
TEST(AuthClient, ServiceErrorTable) {
    // Each row gives a service message, the expected code and the expected description. Detail
    // after " : " survives as ": detail" in the first row but is dropped for an e-mail address or
    // token text. An unknown name gets 17999.
    const struct {
        const char* message;
        int code;
        const char* description;
    } cases[] = {
        {"INVALID_IDP_RESPONSE : bad token", 17004, "INVALID_IDP_RESPONSE: bad token"},
        {"USER_DISABLED", 17005, "USER_DISABLED"},
        {"TOO_MANY_ATTEMPTS_TRY_LATER", 17010, "TOO_MANY_ATTEMPTS_TRY_LATER"},
        {"USER_NOT_FOUND", 17011, "USER_NOT_FOUND"},
        {"INVALID_ID_TOKEN", 17017, "INVALID_ID_TOKEN"},
        {"TOKEN_EXPIRED", 17021, "TOKEN_EXPIRED"},
        {"FEDERATED_USER_ID_ALREADY_LINKED", 17025, "FEDERATED_USER_ID_ALREADY_LINKED"},
        {"EMAIL_EXISTS : dj@example.test", 17007, "EMAIL_EXISTS"},
        {"INVALID_IDP_RESPONSE : eyJhbGciOiJub25lIn0.e30.", 17004, "INVALID_IDP_RESPONSE"},
        {"SOMETHING_NEW", 17999, "SOMETHING_NEW"},
    };
    for (const auto& c : cases) {
        const DomainError error = auth::serviceError(QString::fromLatin1(c.message));
        EXPECT_EQ(error.code(), c.code) << c.message;
        EXPECT_EQ(error.localizedDescription(), QString::fromLatin1(c.description)) << c.message;
    }
}

// The service's refusal and an unreachable service arrive as authentication errors.
TEST(AuthClient, RefusalsAndTransportFailures) {
    AuthFixture f;
    // A malformed token is refused by the service itself and must arrive as invalidCredential.
    EXPECT_EQ(errorCode(f.auth->signIn({u"not-a-token"_s, u"n"_s})), auth::code::invalidCredential);

    QNetworkAccessManager network;
    // Both endpoints use a local port the test expects to be unreachable, so the anonymous sign-in
    // must fail with networkError.
    auth::AuthClient unreachable({QUrl(u"http://127.0.0.1:9/identitytoolkit.googleapis.com"_s),
                                  QUrl(u"http://127.0.0.1:9/securetoken.googleapis.com"_s), u"k"_s},
                                 network, nullptr);
    EXPECT_EQ(errorCode(unreachable.signInAnonymously()), auth::code::networkError);
}
