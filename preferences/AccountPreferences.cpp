/*
 * Builds the "Account" page from whoever is signed in and builds its whole form anew whenever the
 * Apple sign-in or the authentication service reports a user change. It mirrors the process-wide
 * AccountDeletion's state through that object's signals: the "Delete Account" button is disabled
 * while a deletion runs, and a failure shows in an "Error" alert. The confirmation's "Delete"
 * hands the work to AccountDeletion, which runs on its own. Sign-in and sign-out both go through
 * AppleAuth.
 */
#include "preferences/AccountPreferences.h"

#include "appstate/AppleAuth.h"
#include "platform/auth/AuthClient.h"
#include "platform/style/Buttons.h"
#include "platform/style/Colors.h"
#include "platform/style/DeleteConfirmation.h"
#include "platform/style/StyleSheets.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/Text.h"
#include "preferences/AccountDeletion.h"
#include "preferences/FormSection.h"
#include "preferences/GroupedForm.h"
#include "preferences/PageAlert.h"
#include "preferences/WideButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// The sign-in's failures and cancels are not this page's to show.
QCoro::Task<void> signInIgnoringFailures(QPointer<AppleAuth> appleAuth) {
    // Every exception from the sign-in, a cancel included, is dropped here; signIn starts this
    // task without awaiting it.
    try {
        co_await appleAuth->signInWithApple();
    } catch (...) {
    }
}

} // namespace

AccountPreferences::AccountPreferences(AppleAuth& appleAuth, auth::AuthClient& auth,
                                       AccountDeletion& deletion, QWidget* parent)
    : QWidget(parent), appleAuth_(appleAuth), auth_(auth), deletion_(deletion) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    // Either source changing its user rebuilds the page, so it follows whichever of the two
    // changed.
    connect(&appleAuth_, &AppleAuth::userChanged, this, &AccountPreferences::rebuild);
    connect(&auth_, &auth::AuthClient::userChanged, this, &AccountPreferences::rebuild);
    connect(&deletion_, &AccountDeletion::isDeletingChanged, this, &AccountPreferences::refreshDeleting);
    connect(&deletion_, &AccountDeletion::deleteErrorChanged, this, &AccountPreferences::refreshError);
    rebuild();
    // A failure left by a deletion that an earlier page started is shown as soon as this page
    // opens.
    refreshError();
}

std::optional<auth::User> AccountPreferences::displayedUser() const {
    // The Apple sign-in's user takes precedence; the authentication service's current user is
    // shown only without one.
    if (appleAuth_.user())
        return appleAuth_.user();
    return auth_.currentUser();
}

void AccountPreferences::rebuild() {
    using namespace style;
    // deleteLater instead of delete keeps the old form's widgets alive until control returns to
    // the event loop, so a slot still running from one of its buttons does not run on a destroyed
    // object.
    if (form_) {
        form_->hide();
        form_->deleteLater();
    }
    form_ = new GroupedForm(this);
    layout()->addWidget(form_);
    QWidget* body = form_->body();
    form_->addSection(plainLabel(u"Account"_s, TextStyle::Title, color::primary(), body, QFont::Bold));

    const std::optional<auth::User> user = displayedUser();
    // Without a user the page ends after the sign-in section, so there are no account rows and no
    // "Delete Account".
    if (!user) {
        auto* signedOut = new FormSection(body);
        signedOut->addRow(
            plainLabel(u"You are not signed in"_s, TextStyle::Title3, color::secondary(), body));
        signIn_ = new WideButton(u"Sign in with Apple"_s, u"apple.logo"_s, color::primary(), body);
        applyBordered(signIn_);
        connect(signIn_, &QPushButton::clicked, this, &AccountPreferences::signIn);
        signedOut->addRow(signIn_);
        form_->addSection(signedOut);
        return;
    }

    auto* account = new FormSection(body);
    auto* status = new QWidget(body);
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->addWidget(new SymbolLabel(u"circle.fill"_s, color::green(), 10, status));
    statusRow->addWidget(FormSection::valueLabel(u"Signed In"_s, status));
    account->addLabeledRow(u"Status"_s, status);
    userId_ = FormSection::valueLabel(user->uid, body);
    userId_->setFont(monospaced(textFont(TextStyle::Callout)));
    account->addLabeledRow(u"User ID"_s, userId_);
    if (!user->email.isEmpty()) {
        email_ = FormSection::valueLabel(user->email, body);
        account->addLabeledRow(u"Email"_s, email_);
    }
    signOut_ = new WideButton(u"Sign Out"_s, {}, {}, body);
    applyBordered(signOut_);
    style::setButtonTextColor(signOut_, style::color::red());
    // A rebuild while a sign-out is under way keeps the new button disabled too.
    signOut_->setEnabled(!isSigningOut_);
    connect(signOut_, &QPushButton::clicked, this, &AccountPreferences::signOut);
    account->addRow(signOut_);
    form_->addSection(account);

    auto* danger =
        new FormSection(body, u"Danger Zone"_s,
                        u"Deleting your account permanently removes it together with all your events "
                        u"and their requests. This cannot be undone."_s);
    delete_ = new WideButton(u"Delete Account"_s, u"exclamationmark.triangle.fill"_s, color::red(), body);
    applyBordered(delete_);
    style::setButtonTextColor(delete_, style::color::red());
    connect(delete_, &QPushButton::clicked, this, [this] { setShowDeleteConfirmation(true); });
    danger->addRow(delete_);
    form_->addSection(danger);
    // The new "Delete Account" button takes on the current deletion state at once, not only at the
    // next isDeletingChanged.
    refreshDeleting();
}

void AccountPreferences::refreshDeleting() {
    if (delete_)
        delete_->setEnabled(!deletion_.isDeleting());
}

void AccountPreferences::signOut() {
    isSigningOut_ = true;
    if (signOut_)
        signOut_->setEnabled(false);
    // appleAuth_.signOut() may lead to this page being destroyed before it returns; the guard then
    // stops any use of its members.
    QPointer<AccountPreferences> self(this);
    appleAuth_.signOut();
    if (!self)
        return;
    isSigningOut_ = false;
    if (signOut_)
        signOut_->setEnabled(true);
}

void AccountPreferences::signIn() {
    signInIgnoringFailures(QPointer<AppleAuth>(&appleAuth_));
}

void AccountPreferences::setShowDeleteConfirmation(bool show) {
    // At most one confirmation is open at a time; a second request to show it does nothing.
    if (show == showDeleteConfirmation())
        return;
    if (!show) {
        confirmation_->close();
        return;
    }
    const style::DeleteConfirmation confirmation(
        this, u"Delete Account"_s,
        u"Are you sure you want to permanently delete your account?\n\nThis will "
        u"permanently delete all your events and requests. This action cannot be undone."_s);
    QMessageBox* dialog = confirmation.box;
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QMessageBox::buttonClicked, this,
            [this, remove = confirmation.remove](QAbstractButton* button) {
                if (button == remove)
                    deleteAccount();
            });
    confirmation_ = dialog;
    dialog->open();
}

void AccountPreferences::deleteAccount() {
    // Runs on by itself: the page may close while it does.
    deletion_.deleteAccount();
}

void AccountPreferences::refreshError() {
    const std::optional<QString>& error = deletion_.deleteError();
    if (!error) {
        // An error cleared from any page closes this page's alert without sending dismissed again.
        if (errorAlert_)
            errorAlert_->closeQuietly();
        return;
    }
    // An alert that is already open takes the new message instead of a second alert being stacked
    // on it.
    if (errorAlert_) {
        errorAlert_->setMessage(*error);
        return;
    }
    errorAlert_ = new PageAlert(u"Error"_s, *error, this);
    // Dismissing clears the shared error, and deleteErrorChanged then closes the same alert on
    // every other account page.
    connect(errorAlert_, &PageAlert::dismissed, this, [this] { deletion_.clearError(); });
    errorAlert_->open();
}

} // namespace velmor
