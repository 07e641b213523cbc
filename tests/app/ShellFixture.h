#pragma once

#include "appstate/AppleAuth.h"
#include "appstate/MacAppState.h"
#include "library/MusicLibraryScanner.h"
#include "library/UserPreferences.h"
#include "platform/settings/UserDefaults.h"
#include "tests/appstate/fixtures/StateFixture.h"
#include "tests/support/SessionFixtures.h"

#include <QTemporaryDir>
#include <memory>

namespace velmor::test {

// What the shell's screens stand on, over the test stack: an authentication client, the
// application state in a fresh database project, the Apple sign-in object, and music
// folders and a scanner in a temporary home with no library yet.
struct ShellFixture {
    ShellFixture();
    ~ShellFixture();

    // Signs a new Apple-ID user in and waits until the state reports it.
    void signInApple();

    AuthFixture authFixture;
    StateFixture stateFixture{authFixture.auth};
    std::unique_ptr<MacAppState> state;
    std::unique_ptr<AppleAuth> appleAuth;
    QTemporaryDir home;
    std::unique_ptr<settings::UserDefaults> libraryDefaults;
    std::unique_ptr<UserPreferences> preferences;
    std::unique_ptr<MusicLibraryScanner> scanner;
};

} // namespace velmor::test
