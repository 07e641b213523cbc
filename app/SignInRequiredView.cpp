/*
 * Draws the full sign-in screen over a diagonal gradient: the app icon and title, then a card with
 * the Apple sign-in button, a Cancel button, an error line and the privacy link, and the site name
 * as a footer. Pressing the button runs AppleAuth's sign-in as a coroutine. While it runs, a
 * spinner replaces the icon and Cancel is shown; afterwards a failure message appears unless the
 * DJ cancelled. Every resize and every change that can alter the content's height goes through
 * fitToHeight, which picks the designed or the tightened spacing. Sign-out messages from AppleAuth
 * appear in the same error line.
 */
#include "app/SignInRequiredView.h"

#include "app/AppIcon.h"
#include "appstate/AppleAuth.h"
#include "backend/ServiceErrorMessages.h"
#include "platform/errors/ErrorText.h"
#include "platform/log/Log.h"
#include "platform/style/Buttons.h"
#include "platform/style/Card.h"
#include "platform/style/Colors.h"
#include "platform/style/Spinner.h"
#include "platform/style/StyleSheets.h"
#include "platform/style/Symbol.h"
#include "platform/style/Text.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// True only for the web session's cancelled-login error; any other error, of any type, counts as a
// real failure.
bool isCancel(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const DomainError& error) {
        return error.domain() == websession::errorDomain && error.code() == websession::canceledLogin;
    } catch (...) {
        return false;
    }
}

QColor white(qreal opacity) {
    return style::color::withOpacity(Qt::white, opacity);
}

// The screen's spacing: as designed, and the tighter one it takes in a window too low for
// that (at the window's minimum height, less its menu bar).
struct Spacing {
    int margin;       // around the whole screen
    int column;       // between the header, the card and the footer
    int header;       // between the icon, the title and the subtitle
    int iconSide;     // the icon's, with its corner radius in proportion
    int cardMargin;   // inside the card
    int card;         // between the card's parts
    int privacyAbove; // added above the privacy line
    int footerBelow;  // under the footer
};
// Every tightened value is smaller than its designed one; for example, the icon goes from 120 to
// 88 pixels.
constexpr Spacing designed{40, 32, 16, 120, 40, 20, 12, 20};
constexpr Spacing tightened{20, 16, 8, 88, 24, 12, 4, 8};

} // namespace

SignInRequiredView::SignInRequiredView(AppleAuth& appleAuth, QUrl siteUrl, QWidget* parent)
    : QWidget(parent), appleAuth_(appleAuth) {
    using namespace style;
    setMinimumSize(900, 600);

    auto* column = new QVBoxLayout(this);
    column_ = column;
    column->addStretch(1);

    auto* header = new QVBoxLayout;
    header_ = header;
    // The icon label exists only when the app icon image can be built, so applySpacing checks
    // icon_ before using it.
    if (!appIconImage(designed.iconSide, 24).isNull()) {
        icon_ = new QLabel(this);
        addSoftShadow(icon_, 10);
        header->addWidget(icon_, 0, Qt::AlignHCenter);
    }
    header->addWidget(plainLabel(u"Velmor DJ Host"_s, systemFont(48, QFont::Bold), Qt::white, this), 0,
                      Qt::AlignHCenter);
    header->addWidget(plainLabel(u"Professional DJ Event Management"_s, TextStyle::Title3, white(0.8), this),
                      0, Qt::AlignHCenter);
    column->addLayout(header);
    column->addStretch(1);

    auto* card = new Card(this);
    card->setCornerRadius(20);
    card->setFill(white(0.1));
    addSoftShadow(card, 20);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn_ = cardColumn;
    cardColumn->addWidget(plainLabel(u"Sign in to continue"_s, TextStyle::Title2, white(0.9), card), 0,
                          Qt::AlignHCenter);
    auto* intro =
        plainLabel(u"This app is for DJs only. Sign in with your Apple ID to create and manage events."_s,
                   TextStyle::Body, white(0.7), card);
    intro->setAlignment(Qt::AlignCenter);
    intro->setWordWrap(true);
    intro->setFixedWidth(400);
    cardColumn->addWidget(intro, 0, Qt::AlignHCenter);

    button_ = new QPushButton(card);
    button_->setFixedSize(280 + 36, 50 + 16);
    button_->setAutoDefault(false);
    applyProminent(button_, color::blue(), ControlSize::Large);
    // The button's face is a row of child labels, not its own text, so the spinner can take the
    // icon's place; the labels pass mouse events through to the button.
    auto* buttonRow = new QHBoxLayout(button_);
    buttonRow->setSpacing(8);
    buttonRow->addStretch(1);
    appleIcon_ = new QLabel(button_);
    appleIcon_->setPixmap(symbolPixmap(u"apple.logo"_s, Qt::white, 16, devicePixelRatioF()));
    appleIcon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    buttonRow->addWidget(appleIcon_);
    spinner_ = new Spinner(16, button_);
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner_->hide();
    buttonRow->addWidget(spinner_);
    buttonText_ = plainLabel(u"Sign in with Apple"_s, TextStyle::Headline, Qt::white, button_);
    buttonText_->setAttribute(Qt::WA_TransparentForMouseEvents);
    buttonRow->addWidget(buttonText_);
    buttonRow->addStretch(1);
    // Set explicitly because the button's own text is empty; the visible text is in buttonText_.
    button_->setAccessibleName(u"Sign in with Apple"_s);
    connect(button_, &QPushButton::clicked, this, &SignInRequiredView::signIn);
    cardColumn->addWidget(button_, 0, Qt::AlignHCenter);

    cancel_ = new QPushButton(u"Cancel"_s, card);
    cancel_->setAutoDefault(false);
    applyBordered(cancel_, ControlSize::Large);
    cancel_->setMinimumWidth(120);
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, &SignInRequiredView::cancelSignIn);
    cardColumn->addWidget(cancel_, 0, Qt::AlignHCenter);

    error_ = plainLabel(QString(), TextStyle::Caption, color::red(), card);
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    error_->setFixedWidth(400);
    error_->setContentsMargins(0, 8, 0, 0);
    error_->hide();
    cardColumn->addWidget(error_, 0, Qt::AlignHCenter);

    auto* privacy = new QHBoxLayout;
    privacy_ = privacy;
    privacy->setSpacing(4);
    privacy->addStretch(1);
    privacy->addWidget(
        plainLabel(u"By signing in, you agree to our"_s, TextStyle::Caption, white(0.6), card));
    auto* link = new QPushButton(u"Privacy Policy"_s, card);
    link->setFont(textFont(TextStyle::Caption));
    applyPlain(link);
    setButtonTextColor(link, color::link());
    // Resolving an absolute path replaces any path the site address has, keeping its scheme and
    // host.
    QUrl privacyUrl = siteUrl.resolved(QUrl(u"/privacy.html"_s));
    connect(link, &QPushButton::clicked, this, [privacyUrl] { QDesktopServices::openUrl(privacyUrl); });
    privacy->addWidget(link);
    privacy->addStretch(1);
    cardColumn->addLayout(privacy);

    auto* cardRow = new QHBoxLayout;
    cardRow->addStretch(1);
    cardRow->addWidget(card);
    cardRow->addStretch(1);
    column->addLayout(cardRow);
    column->addStretch(1);

    // For an https address with host "host" and the root path, dropping the scheme leaves
    // "//host/"; the two leading slashes go next, and the trailing one below, leaving "host".
    QString site = siteUrl.toString(QUrl::RemoveScheme | QUrl::StripTrailingSlash);
    if (site.startsWith(u"//"_s)) {
        site = site.mid(2);
    }
    // A site at the root keeps its path "/", which says nothing to the DJ.
    while (site.endsWith(u'/')) {
        site.chop(1);
    }
    footer_ = plainLabel(site, TextStyle::Caption, white(0.5), this);
    column->addWidget(footer_, 0, Qt::AlignHCenter);
    // Starts at the designed spacing; the first resize then measures and may tighten it.
    applySpacing(false);

    // A session the service ended (the account deleted or disabled elsewhere) says why here.
    showSignOutMessage();
    connect(&appleAuth_, &AppleAuth::signOutMessageChanged, this, &SignInRequiredView::showSignOutMessage);
}

void SignInRequiredView::showSignOutMessage() {
    // A message is handed out once; when there is none, the error line shown now is left as it is.
    if (std::optional<QString> message = appleAuth_.takeSignOutMessage()) {
        setErrorMessage(std::move(message));
    }
}

void SignInRequiredView::applySpacing(bool tight) {
    tight_ = tight;
    const Spacing& s = tight ? tightened : designed;
    column_->setContentsMargins(s.margin, s.margin, s.margin, s.margin);
    column_->setSpacing(s.column);
    header_->setSpacing(s.header);
    // The pixmap is rebuilt only when the side changes, and the corner radius scales from 24 at
    // 120 pixels: at 88 it is 24 × 88 / 120 = 17.6.
    if (icon_ && icon_->width() != s.iconSide) {
        const qreal radius = 24.0 * s.iconSide / designed.iconSide;
        icon_->setPixmap(appIconImage(s.iconSide, radius, devicePixelRatioF()));
        icon_->setFixedSize(s.iconSide, s.iconSide);
    }
    cardColumn_->setContentsMargins(s.cardMargin, s.cardMargin, s.cardMargin, s.cardMargin);
    cardColumn_->setSpacing(s.card);
    privacy_->setContentsMargins(0, s.privacyAbove, 0, 0);
    footer_->setContentsMargins(0, 0, 0, s.footerBelow);
}

void SignInRequiredView::fitToHeight() {
    // Measured at the designed spacing, so that the choice does not depend on the one in use,
    // and on what the screen shows now (an error line or the cancel button may just have
    // come): the card's layout first, then the screen's.
    if (tight_) {
        applySpacing(false);
    }
    cardColumn_->activate();
    column_->activate();
    // Uses the height for the current width when the layout has wrapping text, such as the intro
    // and error lines, and the minimum height otherwise.
    const int needed = column_->hasHeightForWidth() ? column_->totalHeightForWidth(width())
                                                    : column_->totalMinimumSize().height();
    // Only ever tightens here; the spacing was loosened above, so a window that has grown taller
    // goes back to the designed spacing.
    if (needed > height()) {
        applySpacing(true);
    }
}

void SignInRequiredView::resizeEvent(QResizeEvent* event) {
    // The base handler runs first, so width() and height() used in fitToHeight are the new size.
    QWidget::resizeEvent(event);
    fitToHeight();
}

void SignInRequiredView::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, style::color::signInBackgroundTop());
    gradient.setColorAt(1, style::color::signInBackgroundBottom());
    painter.fillRect(rect(), gradient);
}

void SignInRequiredView::setIsSigningIn(bool signingIn) {
    isSigningIn_ = signingIn;
    button_->setEnabled(!signingIn);
    appleIcon_->setVisible(!signingIn);
    spinner_->setVisible(signingIn);
    buttonText_->setText(signingIn ? u"Signing In..."_s : u"Sign in with Apple"_s);
    cancel_->setVisible(signingIn);
    // The spinner and Cancel change the content's height, so the spacing is chosen again.
    fitToHeight();
}

void SignInRequiredView::setErrorMessage(std::optional<QString> message) {
    errorMessage_ = std::move(message);
    error_->setText(errorMessage_.value_or(QString()));
    error_->setVisible(errorMessage_.has_value());
    // Showing or hiding the error line changes the height too, so the spacing is chosen again.
    fitToHeight();
}

void SignInRequiredView::signIn() {
    if (isSigningIn_) {
        return;
    }
    // Started and not awaited; the coroutine runs on after signIn returns.
    runSignIn();
}

void SignInRequiredView::cancelSignIn() {
    if (!isSigningIn_) {
        return;
    }
    // Marked before asking AppleAuth to cancel, so the error the running sign-in then throws is
    // recognised as the DJ's own cancel.
    cancelledByDJ_ = true;
    appleAuth_.cancelSignIn();
}

QCoro::Task<void> SignInRequiredView::runSignIn() {
    // The view may be deleted during the await; the guard and the copied auth pointer keep the
    // code after the await off a dead this.
    QPointer<SignInRequiredView> self(this);
    AppleAuth* auth = &appleAuth_;
    // Reset on each attempt, so a cancel from an earlier attempt cannot hide this attempt's
    // failure.
    cancelledByDJ_ = false;
    setIsSigningIn(true);
    setErrorMessage(std::nullopt);
    std::exception_ptr failure;
    try {
        co_await auth->signInWithApple();
    } catch (...) {
        failure = std::current_exception();
    }
    // Every failure is logged, cancels included and even when the view is gone.
    if (failure) {
        logLine(u"❌ Sign in error: "_s + errorDescription(failure));
    }
    if (!self) {
        co_return;
    }
    // A cancel the DJ asked for here is no failure to report: the screen is back at its start.
    if (failure && !(self->cancelledByDJ_ && isCancel(failure))) {
        self->setErrorMessage(u"Sign in failed: "_s + userFacingMessage(failure));
    }
    // Runs last, after any error message, so both height changes are measured together in its
    // fitToHeight.
    self->setIsSigningIn(false);
}

} // namespace velmor
