#pragma once

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QLabel;
class QPushButton;

namespace velmor {

class AppleAuth;
namespace style {
class Spinner;
}

// The full-window sign-in screen shown while no Apple-ID user is signed in. Keeps its own
// busy flag and error line; a success needs nothing here (the window switches when the
// application state reports the signed-in user).
class SignInRequiredView : public QWidget {
    Q_OBJECT
public:
    SignInRequiredView(AppleAuth& appleAuth, QUrl siteUrl, QWidget* parent = nullptr);

    bool isSigningIn() const { return isSigningIn_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    QPushButton* signInButton() const { return button_; }
    // Shown while signing in: ends the waiting sign-in (a browser tab closed without
    // finishing would otherwise hold the screen until the sign-in times out).
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* buttonText() const { return buttonText_; }
    QLabel* errorLine() const { return error_; }

    // The button's action: starts the sign-in and returns at once.
    void signIn();
    // The cancel button's action: the screen returns to its start, with no error line.
    void cancelSignIn();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The screen's own spacing where the window is high enough for it, a tighter one where
    // it is not, so that every part stays whole and apart.
    void fitToHeight();
    void applySpacing(bool tight);
    QCoro::Task<void> runSignIn();
    void setIsSigningIn(bool signingIn);
    void setErrorMessage(std::optional<QString> message);
    void showSignOutMessage();

    AppleAuth& appleAuth_;
    QBoxLayout* column_;
    QBoxLayout* header_;
    QBoxLayout* cardColumn_;
    QBoxLayout* privacy_;
    QLabel* icon_ = nullptr;
    QLabel* footer_;
    bool tight_ = false;
    bool isSigningIn_ = false;
    bool cancelledByDJ_ = false;
    std::optional<QString> errorMessage_;
    QPushButton* button_;
    QPushButton* cancel_;
    QLabel* appleIcon_;
    style::Spinner* spinner_;
    QLabel* buttonText_;
    QLabel* error_;
};

} // namespace velmor
