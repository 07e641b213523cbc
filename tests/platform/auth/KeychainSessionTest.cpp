/*
 * Checks where the keychain-backed session store keeps the signed-in session. Each test gets a
 * private home through environment variables, so files left by the store can be searched
 * afterwards. One test needs a ready keyring. The other points the D-Bus session address at a path
 * with no bus, which makes the keychain unavailable. With a keychain, the session survives a new
 * AuthFixture and sign-out removes it. Without one, the session lives only in the running store's
 * memory, appears in no file under the home, and the logged warning leaves out the refresh token.
 */
#include "platform/auth/KeychainSessionStore.h"
#include "tests/support/SessionFixtures.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

// Each call builds a new store with the same service and key names, so a new instance finds
// whatever an earlier one kept, as after a restart.
std::unique_ptr<auth::KeychainSessionStore> keychainStore() {
    return std::make_unique<auth::KeychainSessionStore>(u"Halvorn.Pelbrook.Mac.tests"_s,
                                                        u"session.identity"_s);
}

// True when some file under the folder holds the text.
bool anyFileContains(const QString& folder, const QByteArray& text) {
    // Hidden and system files are included and subfolders walked, so a token in a dot-file or
    // nested folder would still be found; files that fail to open are skipped.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            return true;
    }
    return false;
}

// A home of its own, so any stray file the session leaves can be found.
struct PrivateHome {
    // Members are built before the constructor body, so dir already has its path when the
    // variables are set.
    PrivateHome() {
        qputenv("HOME", dir.path().toUtf8());
        qputenv("XDG_DATA_HOME", (dir.path() + u"/data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir.path() + u"/config"_s).toUtf8());
    }
    QTemporaryDir dir;
};

} // namespace

// With a keychain the session survives a restart and the user is signed in again at once.
TEST(KeychainSession, SurvivesRestart) {
    PrivateHome home;
    PrivateKeyring keyring;
    // Without a working keyring the test could not tell a kept session from a lost one.
    ASSERT_TRUE(keyring.isReady());
    std::optional<auth::User> user;
    {
        AuthFixture first(keychainStore());
        user = run(first.auth->signInAnonymously());
    }
    AuthFixture restarted(keychainStore());
    // A new client starts signed out until restoreSession reads the store.
    EXPECT_FALSE(restarted.auth->currentUser());
    run(restarted.auth->restoreSession());
    EXPECT_EQ(restarted.auth->currentUser(), user);
    EXPECT_TRUE(run(restarted.auth->idToken(false))) << "the kept refresh token still works";

    restarted.auth->signOut();
    // signOut is not awaited, so the flush makes the removal reach the keychain before a new store
    // reads it.
    run(restarted.auth->flushSessionStore());
    AuthFixture afterSignOut(keychainStore());
    run(afterSignOut.auth->restoreSession());
    EXPECT_FALSE(afterSignOut.auth->currentUser()) << "sign-out removes the kept session";
}

// Without a keychain service the session lives in memory only, never in a plain file.
TEST(KeychainSession, WithoutKeychainMemoryOnly) {
    PrivateHome home;
    // The old address is saved here and put back at the end of the test.
    const QByteArray previous = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.dir.path().toUtf8() + "/no-bus");

    StdoutCapture out;
    std::optional<auth::User> user;
    QString refreshProbe;
    {
        auto store = keychainStore();
        // The raw pointer keeps access to the store after the fixture takes ownership; it is used
        // only inside this block, while first is alive.
        auth::KeychainSessionStore* raw = store.get();
        AuthFixture first(std::move(store));
        user = run(first.auth->signInAnonymously());
        run(first.auth->flushSessionStore());
        EXPECT_FALSE(raw->keychainAvailable());
        EXPECT_EQ(first.auth->currentUser(), user) << "the running program stays signed in";
        auto reloaded = run(raw->load());
        ASSERT_TRUE(reloaded) << "held in memory for this run";
        // The refresh token read back from memory becomes the text searched for in files and
        // output below.
        refreshProbe = QJsonDocument::fromJson(*reloaded).object().value(u"refreshToken"_s).toString();
    }
    AuthFixture restarted(keychainStore());
    run(restarted.auth->restoreSession());
    EXPECT_FALSE(restarted.auth->currentUser()) << "the DJ signs in again after a restart";
    EXPECT_TRUE(out.text().contains(u"⚠️ Keychain unavailable"_s));
    ASSERT_FALSE(refreshProbe.isEmpty());
    // Nothing under the private home may contain the token.
    EXPECT_FALSE(anyFileContains(home.dir.path(), refreshProbe.toUtf8()));
    EXPECT_FALSE(out.text().contains(refreshProbe)) << "no token in the log";
    qputenv("DBUS_SESSION_BUS_ADDRESS", previous);
}
