/*
 * Builds the main detail pane: a header with the app icon, titles, the offline badge and sign-in
 * controls, then an update banner, a content slot and a footer. The slot holds one screen at a
 * time. refreshContent chooses it from the app state's sidebar selection and, for an event, from
 * the matching entry in the events list. Screens come from the Screens factory, except All Events
 * and the placeholders. refreshAccount swaps the account menu and the Sign In button when either
 * authentication source changes. Sign-in runs as a coroutine, and a failure is shown in a lazily
 * created Alert whose OK clears the error.
 */
#include "app/DetailView.h"

#include "app/Alert.h"
#include "app/AllEventsView.h"
#include "app/AppIcon.h"
#include "app/DatabaseOfflineBadge.h"
#include "app/Screens.h"
#include "appstate/AppleAuth.h"
#include "appstate/MacAppState.h"
#include "backend/ServiceErrorMessages.h"
#include "platform/errors/ErrorText.h"
#include "platform/log/Log.h"
#include "platform/style/Buttons.h"
#include "platform/style/Colors.h"
#include "platform/style/ContentUnavailableView.h"
#include "platform/style/StyleSheets.h"
#include "platform/style/Symbol.h"
#include "platform/style/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// A strip with a fixed height and a plain fill.
class Strip : public QWidget {
public:
    // The fill is painted directly in paintEvent, so the strip needs no style sheet.
    Strip(int height, QColor fill, QWidget* parent) : QWidget(parent), fill_(std::move(fill)) {
        setFixedHeight(height);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), fill_); }

private:
    QColor fill_;
};

} // namespace

DetailView::DetailView(MacAppState& appState, AppleAuth& appleAuth, const Screens& screens, QWidget* parent)
    : QWidget(parent), appState_(appState), appleAuth_(appleAuth), screens_(screens) {
    using namespace style;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new Strip(80, color::withOpacity(color::grey(), 0.3), this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 0, 20, 0);
    headerRow->setSpacing(16);
    // 60 logical pixels with a 12-pixel corner. The icon label is left out entirely when the
    // resource is missing.
    const QPixmap icon = appIconImage(60, 12, devicePixelRatioF());
    if (!icon.isNull()) {
        auto* iconLabel = new QLabel(header);
        iconLabel->setPixmap(icon);
        iconLabel->setFixedSize(60, 60);
        headerRow->addWidget(iconLabel);
    }
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(
        plainLabel(u"Velmor DJ - Desktop"_s, systemFont(32, QFont::Bold), color::primary(), header));
    titles->addWidget(
        plainLabel(u"Manage and Export Your Event Playlists"_s, TextStyle::Body, color::secondary(), header));
    headerRow->addLayout(titles);
    headerRow->addStretch(1);

    // The database out of reach, beside the sign-in state.
    offlineBadge_ = new DatabaseOfflineBadge(appState_, header);
    headerRow->addWidget(offlineBadge_);

    // Signed in: a menu with "Sign Out". The green dot is drawn in its own colour.
    accountMenu_ = new QToolButton(header);
    accountMenu_->setText(u"Signed In"_s);
    accountMenu_->setFont(textFont(TextStyle::Title2));
    accountMenu_->setIcon(symbolIcon(u"circle.fill"_s, color::signedInMark(), 16));
    accountMenu_->setIconSize(QSize(16, 16));
    accountMenu_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    accountMenu_->setPopupMode(QToolButton::InstantPopup);
    accountMenu_->setCursor(Qt::PointingHandCursor);
    accountMenu_->setStyleSheet(accountButtonSheet());
    auto* menu = new QMenu(accountMenu_);
    QAction* signOut = menu->addAction(u"Sign Out"_s);
    // Only asks AppleAuth to sign out; the menu and button swap happens when refreshAccount is
    // triggered by the signals connected below.
    connect(signOut, &QAction::triggered, this, [this] { appleAuth_.signOut(); });
    accountMenu_->setMenu(menu);
    headerRow->addWidget(accountMenu_);

    signIn_ = new QPushButton(u"Sign In"_s, header);
    signIn_->setIcon(symbolIcon(u"person.circle"_s, color::primary(), 14, signIn_->iconSize().width()));
    signIn_->setFont(textFont(TextStyle::Body));
    signIn_->setAutoDefault(false);
    applyBordered(signIn_);
    connect(signIn_, &QPushButton::clicked, this, &DetailView::signIn);
    headerRow->addWidget(signIn_);
    column->addWidget(header);
    column->addWidget(divider(Qt::Horizontal, this));

    column->addWidget(screens_.updateBanner(this));

    contentSlot_ = new QVBoxLayout;
    contentSlot_->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the content slot all the spare height between the header and the footer.
    column->addLayout(contentSlot_, 1);

    column->addWidget(divider(Qt::Horizontal, this));
    auto* bottom = new Strip(24, color::windowBackground(), this);
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(0, 0, 0, 0);
    bottomRow->addStretch(1);
    bottomRow->addWidget(
        plainLabel(u"Velmor DJ - Desktop"_s, TextStyle::Caption, color::secondary(), bottom));
    bottomRow->addStretch(1);
    column->addWidget(bottom);

    connect(&appState_, &MacAppState::sidebarSelectionChanged, this, &DetailView::refreshContent);
    // A change to the events list can change which event an event selection resolves to. The key
    // comparison in refreshContent skips the rebuild when nothing shown has changed.
    connect(&appState_, &MacAppState::myEventsChanged, this, &DetailView::refreshContent);
    connect(&appState_, &MacAppState::currentUserChanged, this, &DetailView::refreshAccount);
    connect(&appleAuth_, &AppleAuth::userChanged, this, &DetailView::refreshAccount);
    refreshAccount();
    refreshContent();
}

DetailView::ContentKey DetailView::currentKey() const {
    // The event part stays empty unless the selection is an event and an event with that id is in
    // the list.
    ContentKey key{appState_.sidebarSelection(), std::nullopt};
    if (key.selection && key.selection->kind() == SidebarItem::Kind::event) {
        const QList<Event>& events = appState_.myEvents();
        const QString& id = key.selection->eventId();
        auto it = std::find_if(events.begin(), events.end(), [&](const Event& e) { return e.id == id; });
        if (it != events.end()) {
            key.event = *it;
        }
    }
    return key;
}

void DetailView::refreshContent() {
    const ContentKey key = currentKey();
    // When the new key compares equal to the shown one, the current screen is kept, so an
    // unrelated update does not rebuild it and lose its state.
    if (shownKey_ && *shownKey_ == key) {
        return;
    }
    shownKey_ = key;
    if (content_) {
        // Later: the old screen may be running the handler that changed the selection.
        content_->hide();
        content_->deleteLater();
        // Cleared so the new screen takes its place; the old widget is deleted once control
        // returns to the event loop.
        content_ = nullptr;
    }
    using style::ContentUnavailableView;
    QWidget* screen = nullptr;
    if (!key.selection) {
        screen = new ContentUnavailableView(u"music.note.list"_s, u"Welcome to Velmor DJ Host"_s,
                                            u"Select an event from the sidebar or create a new one"_s, this);
    } else {
        switch (key.selection->kind()) {
        case SidebarItem::Kind::event:
            // A selected event whose id is no longer in the list gets the "Event Not Found" page
            // instead of a workspace.
            screen = key.event
                         ? screens_.eventWorkspace(*key.event, this)
                         : new ContentUnavailableView(u"exclamationmark.triangle"_s, u"Event Not Found"_s,
                                                      u"This event may have been deleted."_s, this);
            break;
        case SidebarItem::Kind::allEvents:
            // AllEventsView connects to the app state itself, so it follows later event changes
            // without being recreated here.
            screen = new AllEventsView(appState_, this);
            break;
        case SidebarItem::Kind::top100Global:
            // The flag picks the global chart (true) over the DJ's own (false).
            screen = screens_.topSongs(true, this);
            break;
        case SidebarItem::Kind::top100My:
            screen = screens_.topSongs(false, this);
            break;
        case SidebarItem::Kind::moreCharts:
            screen = screens_.moreCharts(this);
            break;
        case SidebarItem::Kind::settings:
            screen = screens_.preferences(this);
            break;
        }
    }
    content_ = screen;
    contentSlot_->addWidget(screen);
}

void DetailView::refreshAccount() {
    // Counts as signed in if either AppleAuth or the app state holds a user.
    const bool hasUser = appleAuth_.user().has_value() || appState_.currentUser().has_value();
    accountMenu_->setVisible(hasUser);
    signIn_->setVisible(!hasUser);
}

void DetailView::signIn() {
    // The task is not awaited; the sign-in runs on after this returns.
    runSignIn();
}

QCoro::Task<void> DetailView::runSignIn() {
    QPointer<DetailView> self(this);
    // Copied before the suspension, because the view may be destroyed while the sign-in is
    // pending.
    AppleAuth* auth = &appleAuth_;
    std::exception_ptr failure;
    try {
        co_await auth->signInWithApple();
    } catch (...) {
        failure = std::current_exception();
    }
    // Success needs nothing here; the account controls follow the auth signals.
    if (!failure) {
        co_return;
    }
    if (self) {
        // The alert appears only if the view still exists, while the log line below is written
        // either way. The alert gets the user-facing text and the log the full description.
        self->setSignInError(u"Sign in failed: "_s + userFacingMessage(failure));
    }
    logLine(u"❌ Sign in error: "_s + errorDescription(failure));
}

void DetailView::setSignInError(std::optional<QString> message) {
    signInError_ = std::move(message);
    // An empty message removes the alert. It is hidden and deleted later, because this runs from
    // the alert's own okPressed signal.
    if (!signInError_) {
        if (signInAlert_) {
            signInAlert_->hide();
            signInAlert_->deleteLater();
            signInAlert_ = nullptr;
        }
        return;
    }
    // The alert is created once and reused; a later error replaces its message and reopens it.
    if (!signInAlert_) {
        signInAlert_ = new Alert(u"Sign In Error"_s, this);
        connect(signInAlert_, &Alert::okPressed, this, [this] { setSignInError(std::nullopt); });
    }
    signInAlert_->setMessage(*signInError_);
    // open shows the alert window-modal and returns at once rather than blocking for an answer.
    signInAlert_->open();
}

} // namespace velmor
