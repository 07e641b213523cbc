/*
 * Keeps exactly one face in a stacked layout, the sign-in screen or the signed-in layout, and
 * swaps it whenever the state's signed-in flag changes. The faces are held through QPointers,
 * which also go null once a face is deleted. The first show event schedules bringing the first
 * application window to the front.
 */
#include "app/MainWindowView.h"

#include "app/SignInRequiredView.h"
#include "app/SignedInLayout.h"
#include "appstate/MacAppState.h"
#include "platform/log/Log.h"

#include <QStackedLayout>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace velmor {

MainWindowView::MainWindowView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), deps_(std::move(dependencies)) {
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    connect(&deps_.appState, &MacAppState::isSignedInChanged, this, &MainWindowView::showFace);
    showFace();
}

void MainWindowView::showFace() {
    const bool signedIn = deps_.appState.isSignedIn();
    // The face already matches the flag, so a repeated signal rebuilds nothing.
    if (signedIn && signedIn_) {
        return;
    }
    if (!signedIn && signIn_) {
        return;
    }
    // Later, not now: the face being replaced may be running the code that got us here.
    for (QWidget* old : {static_cast<QWidget*>(signIn_.data()), static_cast<QWidget*>(signedIn_.data())}) {
        if (old) {
            stack_->removeWidget(old);
            // Hidden at once, so the old face is not seen before deleteLater removes it.
            old->hide();
            old->deleteLater();
        }
    }
    // Cleared by hand, since the QPointers only go null when the deferred deletion happens.
    signIn_ = nullptr;
    signedIn_ = nullptr;
    if (signedIn) {
        signedIn_ = new SignedInLayout(deps_.appState, deps_.appleAuth, deps_.preferences, deps_.scanner,
                                       deps_.screens, this);
        stack_->addWidget(signedIn_);
        stack_->setCurrentWidget(signedIn_);
    } else {
        signIn_ = new SignInRequiredView(deps_.appleAuth, deps_.siteUrl, this);
        stack_->addWidget(signIn_);
        stack_->setCurrentWidget(signIn_);
    }
}

void MainWindowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    activateWindowOnAppear();
}

void MainWindowView::activateWindowOnAppear() {
    if (hasActivated_) {
        return;
    }
    // Set before the timer is started, so a later show event, after the window was hidden,
    // schedules nothing.
    hasActivated_ = true;
    // After the current layout pass, so the window exists by then.
    WindowList windows = deps_.windows;
    QTimer::singleShot(0, this, [windows] {
        const QList<QWindow*> list = windows();
        // With no window there is only a log line, and since the flag is already set, no later
        // show retries.
        if (list.isEmpty()) {
            logLine(u"⚠️ No window found when the main content appeared"_s);
            return;
        }
        QWindow* window = list.first();
        makeKeyAndOrderFront(window);
        activateApplication(window);
        logLine(u"🪟 Window activated when the main content appeared: "_s + window->title());
    });
}

} // namespace velmor
