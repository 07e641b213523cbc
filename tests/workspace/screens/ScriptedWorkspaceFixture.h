/*
 * Builds a workspace screen for event K7P2XQ whose database client listens, without TLS, to a
 * scripted server that answers only when a test sends something. The constructor chains the
 * settings into a client, a service, a screen fixture and a shown view; the destructor drops the
 * view and then the fixture before the service and server go.
 */
#pragma once

#include "backend/FirestoreService.h"
#include "platform/async/MainThread.h"
#include "platform/firestore/Client.h"
#include "tests/platform/firestore/fixtures/ScriptedListenServer.h"
#include "tests/workspace/fixtures/ScreenFixture.h"
#include "workspace/EventHeaderView.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace velmor::test {

// A workspace listening through the real database client to a scripted server that answers
// only when the test says so.
struct ScriptedWorkspaceFixture : testing::Test {
    ScriptedListenServer server;
    std::unique_ptr<FirestoreService> service;
    std::unique_ptr<ScreenFixture> fixture;
    std::unique_ptr<EventDetailView> view;

    ScriptedWorkspaceFixture() {
        firestore::ClientSettings settings;
        settings.projectId = "demo-scripted";
        settings.endpoint = server.endpoint();
        settings.useTls = false;
        // Runs all client work on the main thread, where the widgets live.
        settings.executor = [](std::function<void()> work) { postToMainThread(std::move(work)); };
        settings.tokenSource = [](firestore::TokenCallback callback) {
            // Hands over a fixed token later, on the main thread, rather than inside the call.
            postToMainThread([callback = std::move(callback)] { callback(std::string("tok")); });
        };
        service = std::make_unique<FirestoreService>(std::make_shared<firestore::Client>(std::move(settings)),
                                                     nullptr, [] { return QStringLiteral("device"); });
        fixture = std::make_unique<ScreenFixture>(test::event(QStringLiteral("K7P2XQ")), nullptr,
                                                  service.get(), true);
        view = fixture->makeView();
        // Showing the view starts its listener, so a listen request reaches the server from here
        // on.
        view->show();
    }
    ~ScriptedWorkspaceFixture() override {
        // The view comes from the fixture, so it is released first.
        view.reset();
        fixture.reset();
    }

    QString countText() const { return view->header()->requestCountLabel()->text(); }
    // The full name of one of the event's requests.
    static std::string requestName(const std::string& id) {
        // Must agree with the project id and event code set in the constructor.
        return "projects/demo-scripted/databases/(default)/documents/events/K7P2XQ/requests/" + id;
    }
};

} // namespace velmor::test
