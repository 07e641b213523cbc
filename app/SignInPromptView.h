#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>

class QPushButton;

namespace velmor {

class AppleAuth;

// The compact sign-in prompt of the sidebar: a symbol, one line and the button. A failure
// is only logged.
class SignInPromptView : public QWidget {
    Q_OBJECT
public:
    explicit SignInPromptView(AppleAuth& appleAuth, QWidget* parent = nullptr);

    bool isSigningIn() const { return isSigningIn_; }
    QPushButton* signInButton() const { return button_; }
    void signIn();

private:
    QCoro::Task<void> runSignIn();
    void setIsSigningIn(bool signingIn);

    AppleAuth& appleAuth_;
    bool isSigningIn_ = false;
    QPushButton* button_;
};

} // namespace velmor
