#include "tests/app/ShellFixture.h"

#include "tests/support/DevStack.h"

#include <QDir>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace velmor::test {

ShellFixture::ShellFixture() {
    // The stack's own project: the database emulator reads the sign-in claims the rules
    // check only from tokens issued for its project. Events are per owner, so cases that
    // run at the same time do not see each other's.
    stateFixture.projectId = devstack::projectId();
    state = stateFixture.makeState();
    appleAuth =
        std::make_unique<AppleAuth>(AppleAuth::Settings{}, AppleAuth::Services{authFixture.auth.get()});
    QDir(home.path()).mkpath(u"home"_s);
    libraryDefaults = std::make_unique<settings::UserDefaults>(home.filePath(u"library-defaults.json"_s));
    preferences = std::make_unique<UserPreferences>(*libraryDefaults, home.filePath(u"home"_s));
    scanner = std::make_unique<MusicLibraryScanner>(*preferences, *libraryDefaults, home.filePath(u"app"_s));
}

ShellFixture::~ShellFixture() = default;

void ShellFixture::signInApple() {
    const QString subject = u"shell-"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    run(authFixture.auth->signIn({devstack::unsignedAppleIdToken(subject, {}), {}}));
    ASSERT_TRUE(waitUntil([this] { return state->isSignedIn(); }));
}

} // namespace velmor::test
