#pragma once

#include "tests/workspace/WorkspaceFixtures.h"
#include "workspace/EventDetailView.h"
#include "workspace/EventDetailViewEnvironment.h"
#include "workspace/EventDetailViewModel.h"
#include "workspace/ExportSavePanel.h"
#include "workspace/MatchCacheActor.h"
#include "workspace/UserDefaultsActor.h"

#include <QStringList>
#include <memory>

namespace velmor::test {

// Answers the export's save panel as a test tells it, and remembers the proposed names.
class AnsweringSavePanel final : public ExportSavePanel {
public:
    std::optional<QString> answer;
    QStringList proposedNames;
    std::optional<QString> runModal(const QString& proposedName, QWidget*) override {
        proposedNames.append(proposedName);
        return answer;
    }
};

// A workspace over a real view model, scanner, match cache and saved choices in a
// temporary home, fed by a request feed. The library: "Alpha Storm" by Band (studio and
// live) and "Night Drive" by Crew.
class ScreenFixture {
public:
    explicit ScreenFixture(Event event = test::event(QStringLiteral("K7P2XQ")),
                           const std::function<void(QList<MusicLibraryFile>&)>& adjustFiles = {},
                           FirestoreService* service = nullptr);
    ~ScreenFixture();

    // Sends a list and waits until the queue holds `matches` matches and matching is over.
    bool send(RequestList list, qsizetype matches);
    // The screen, with the fixture's save panel, join page and deletion recorder.
    std::unique_ptr<EventDetailView> makeView(std::function<FirestoreService&()> service = {});

    TemporaryHome home;
    Event event;
    QList<MusicLibraryFile> files;
    std::unique_ptr<TestLibrary> library;
    std::unique_ptr<UserDefaultsActor> savedChoices;
    std::unique_ptr<MatchCacheActor> matchCache;
    AnsweringFilePanel filePanel;
    std::shared_ptr<AnsweringSavePanel> savePanel = std::make_shared<AnsweringSavePanel>();
    RequestFeed feed;
    std::shared_ptr<EventDetailViewModel> viewModel;
    QList<Event> deletedEvents;
};

inline constexpr char16_t joinBase[] = u"https://join.velmor.test";

} // namespace velmor::test
