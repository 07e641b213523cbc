/*
 * Shows a compact sign-in prompt and, when its button is pressed, runs AppleAuth's sign-in as a
 * coroutine, with the button disabled until the attempt ends. signIn ignores presses while an
 * attempt is running. runSignIn catches every failure and logs it, then enables the button again
 * only if the view still exists.
 */
#include "app/SignInPromptView.h"

#include "appstate/AppleAuth.h"
#include "platform/errors/ErrorText.h"
#include "platform/log/Log.h"
#include "platform/style/Buttons.h"
#include "platform/style/Colors.h"
#include "platform/style/Symbol.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/Text.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

SignInPromptView::SignInPromptView(AppleAuth& appleAuth, QWidget* parent)
    : QWidget(parent), appleAuth_(appleAuth) {
    using namespace style;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(new SymbolLabel(u"person.circle"_s, color::secondary(), 40, this), 0, Qt::AlignHCenter);
    auto* line =
        plainLabel(u"Sign in to create and manage events"_s, TextStyle::Caption, color::secondary(), this);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    column->addWidget(line);
    button_ = new QPushButton(u"Sign in with Apple"_s, this);
    button_->setIcon(symbolIcon(u"apple.logo"_s, Qt::white, 14, button_->iconSize().width()));
    button_->setAutoDefault(false);
    applyProminent(button_, color::tint());
    connect(button_, &QPushButton::clicked, this, &SignInPromptView::signIn);
    column->addWidget(button_, 0, Qt::AlignHCenter);
}

void SignInPromptView::setIsSigningIn(bool signingIn) {
    isSigningIn_ = signingIn;
    button_->setEnabled(!signingIn);
}

void SignInPromptView::signIn() {
    if (isSigningIn_) {
        return;
    }
    // The task is started and not awaited; it runs on after signIn returns.
    runSignIn();
}

QCoro::Task<void> SignInPromptView::runSignIn() {
    // The view can be deleted while the sign-in awaits, for example when the sidebar rebuilds on
    // sign-in; the guard and the copied auth pointer keep the code after the await off this.
    QPointer<SignInPromptView> self(this);
    AppleAuth* auth = &appleAuth_;
    // Set before the first await, so a second press in the meantime finds the view busy.
    setIsSigningIn(true);
    try {
        co_await auth->signInWithApple();
    } catch (...) {
        logLine(u"❌ Sign in flow error: "_s + errorDescription(std::current_exception()));
    }
    if (self) {
        self->setIsSigningIn(false);
    }
}

} // namespace velmor
