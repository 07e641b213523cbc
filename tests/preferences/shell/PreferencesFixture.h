#pragma once

#include "appstate/AppleAuth.h"
#include "appstate/MacAppState.h"
#include "preferences/PreferencesServices.h"
#include "tests/appstate/fixtures/StateFixture.h"
#include "tests/preferences/MusicLibraryFixture.h"
#include "tests/support/SessionFixtures.h"

#include <memory>

namespace velmor::test {

// The preferences over the test stack as the composition root builds them: the
// application state, the Apple sign-in, a folder store and scanner of their own, and the
// preferences' shared objects installed for the shell's screens. The version document
// is the stack's site stand-in's; no check runs by itself.
struct PreferencesFixture {
    // stackProject: the database is the stack's own project, where the rules read the
    // sign-in claims of the Authentication emulator's tokens (events can be created).
    explicit PreferencesFixture(bool stackProject = false);
    ~PreferencesFixture();

    AuthFixture authFixture;
    StateFixture stateFixture{authFixture.auth};
    std::unique_ptr<MacAppState> state;
    std::unique_ptr<AppleAuth> appleAuth;
    MusicLibraryFixture library;
    QList<QUrl> opened;
    std::unique_ptr<PreferencesServices> services;
};

} // namespace velmor::test
