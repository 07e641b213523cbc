#pragma once

#include "platform/auth/UserSession.h"
#include "preferences/PageAlert.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <optional>

namespace velmor {

class AccountDeletion;
class AppleAuth;
class GroupedForm;

namespace auth {
class AuthClient;
}

// The "Account" page: who is signed in (the Apple sign-in's user, else the authentication
// service's current one, an anonymous user included), "Sign Out", and the account's
// deletion behind a confirmation; "Sign in with Apple" when there is no user at all. The
// deletion's running and failed state is the process-wide AccountDeletion's, which every
// account page shows: "Delete Account" is disabled while it runs, its failure is shown
// in the "Error" alert wherever the page is, and it goes on when the page closes.
class AccountPreferences : public QWidget {
    Q_OBJECT
public:
    AccountPreferences(AppleAuth& appleAuth, auth::AuthClient& auth, AccountDeletion& deletion,
                       QWidget* parent = nullptr);

    std::optional<auth::User> displayedUser() const;

    // The "Sign Out" button's action.
    void signOut();
    bool isSigningOut() const { return isSigningOut_; }
    // "Delete Account": opens the confirmation; its "Delete" starts the deletion.
    void setShowDeleteConfirmation(bool show);
    bool showDeleteConfirmation() const { return confirmation_ != nullptr; }
    // The confirmation's "Delete".
    void deleteAccount();
    // "Sign in with Apple": failures and cancels are left without a message here.
    void signIn();

    QPushButton* signOutButton() const { return signOut_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* signInButton() const { return signIn_; }
    QLabel* userIdLabel() const { return userId_; }
    QLabel* emailLabel() const { return email_; }
    QMessageBox* deleteConfirmation() const { return confirmation_; }
    PageAlert* errorAlert() const { return errorAlert_; }

private:
    void rebuild();
    void refreshDeleting();
    void refreshError();

    AppleAuth& appleAuth_;
    auth::AuthClient& auth_;
    AccountDeletion& deletion_;
    bool isSigningOut_ = false;
    QPointer<GroupedForm> form_;
    QPointer<QPushButton> signOut_;
    QPointer<QPushButton> delete_;
    QPointer<QPushButton> signIn_;
    QPointer<QLabel> userId_;
    QPointer<QLabel> email_;
    QPointer<QMessageBox> confirmation_;
    QPointer<PageAlert> errorAlert_;
};

} // namespace velmor
