#pragma once

#include "appstate/MacAppState.h"
#include "appstate/SidebarItem.h"
#include "tests/appstate/fixtures/StateFixture.h"
#include "tests/platform/firestore/fixtures/ScriptedListenServer.h"
#include "tests/support/DevStack.h"
#include "tests/support/SessionFixtures.h"

#include <QUuid>
#include <gtest/gtest.h>

namespace velmor::test {

// The full name of an event's document in the project's database.
inline std::string eventDocumentName(const QString& projectId, const QString& id) {
    return "projects/" + projectId.toStdString() + "/databases/(default)/documents/events/" +
           id.toStdString();
}

// A document change bringing an event owned by `uid`, named `name`, to the target.
inline google::firestore::v1::ListenResponse ownedEventChange(const QString& projectId, const QString& uid,
                                                              int target, const QString& id,
                                                              const std::string& name) {
    google::firestore::v1::ListenResponse response;
    auto* document = response.mutable_document_change()->mutable_document();
    document->set_name(eventDocumentName(projectId, id));
    (*document->mutable_fields())["name"].set_string_value(name);
    (*document->mutable_fields())["ownerUid"].set_string_value(uid.toStdString());
    document->mutable_update_time()->set_seconds(1700000000);
    response.mutable_document_change()->add_target_ids(target);
    return response;
}

// Answers the target with events owned by `uid` (id and name each), brought to a consistent point.
inline void answerWithEvents(ScriptedListenServer& server, const QString& projectId, const QString& uid,
                             int target, const std::vector<std::pair<QString, std::string>>& events,
                             std::int64_t readSeconds) {
    namespace v1 = google::firestore::v1;
    server.send(script::targetChange(v1::TargetChange::ADD, {target}));
    for (const auto& [id, name] : events)
        server.send(ownedEventChange(projectId, uid, target, id, name));
    server.send(script::targetChange(v1::TargetChange::CURRENT, {target}, "r" + std::to_string(readSeconds)));
    server.send(script::globalNoChange(readSeconds));
}

// The application state of a signed-in DJ whose events the database's listen stream brings,
// played by a scripted server.
struct ScriptedEventsFixture : testing::Test {
    ScriptedListenServer server;
    AuthFixture authFixture;
    StateFixture stateFixture{authFixture.auth};
    std::unique_ptr<MacAppState> state;
    QString uid;

    ScriptedEventsFixture() {
        stateFixture.firestoreEndpoint = QString::fromStdString(server.endpoint());
        state = stateFixture.makeState();
        const QString subject =
            QStringLiteral("listed-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        uid = run(authFixture.auth->signIn({devstack::unsignedAppleIdToken(subject, {}), {}})).uid;
    }
    std::string documentName(const QString& id) const {
        return eventDocumentName(stateFixture.projectId, id);
    }
    // A document change bringing an event of the DJ, named `name`, to the target.
    google::firestore::v1::ListenResponse ownedEvent(int target, const QString& id,
                                                     const std::string& name = "Fresh Night") const {
        return ownedEventChange(stateFixture.projectId, uid, target, id, name);
    }
    // Answers the target with the DJ's events, brought to a consistent point.
    void accept(int target, const std::vector<std::pair<QString, std::string>>& events,
                std::int64_t readSeconds) {
        answerWithEvents(server, stateFixture.projectId, uid, target, events, readSeconds);
    }
    bool selects(const QString& id) const { return state->sidebarSelection() == SidebarItem::event(id); }
};

} // namespace velmor::test
