/*
 * Builds the About page of the preferences: version and platform facts, an updates area, an error
 * line, a description and links to site pages. The updates area stacks three state widgets, and
 * refresh shows exactly one of them, chosen by updatesState from the update service. refresh runs
 * on each of the service's change signals, so the page follows the service without polling. A
 * separate "no updates" alert follows the on-demand checker's flag through refreshAlert. Site
 * links reach the opener passed in only when isSafeWebAddress accepts the address.
 */
#include "preferences/AboutPreferences.h"

#include "platform/log/Log.h"
#include "platform/style/Buttons.h"
#include "platform/style/Colors.h"
#include "platform/style/Spinner.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/Text.h"
#include "preferences/AppUpdateService.h"
#include "preferences/FormSection.h"
#include "preferences/GroupedForm.h"
#include "preferences/PageAlert.h"
#include "preferences/SafeWebAddress.h"
#include "preferences/UpdateCheckOnDemand.h"
#include "preferences/WideButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// A symbol and a text in a row: the title line of an update state.
QHBoxLayout* symbolRow(const QString& symbol, QLabel* text, QWidget* parent) {
    // The symbol is always green at size 18. The text gets the stretch, so it fills the rest of
    // the row.
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new style::SymbolLabel(symbol, style::color::green(), 18, parent));
    row->addWidget(text, 1);
    return row;
}

struct SitePage {
    QString title;
    QString path;
};
// Each path starts with '/', which pageUrl relies on after stripping trailing slashes from the
// site path.
const SitePage sitePages[] = {{u"Privacy Policy"_s, u"/privacy.html"_s},
                              {u"Terms of Service"_s, u"/terms.html"_s},
                              {u"Support"_s, u"/support.html"_s}};

} // namespace

AboutPreferences::AboutPreferences(AppUpdateService& updateService, UpdateCheckOnDemand& updateCheck,
                                   const QUrl& siteUrl, websession::BrowserOpener openUrl, QWidget* parent)
    : QWidget(parent), updateService_(updateService), updateCheck_(updateCheck),
      openUrl_(std::move(openUrl)) {
    using namespace style;
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    auto* form = new GroupedForm(this);
    page->addWidget(form);
    QWidget* body = form->body();

    form->addSection(
        plainLabel(u"About Velmor DJ Host"_s, TextStyle::Title, color::primary(), body, QFont::Bold));

    auto* facts = new FormSection(body);
    // The version and platform are read once, here, and refresh does not touch them.
    facts->addLabeledRow(u"Version"_s, FormSection::valueLabel(appVersion(), body));
    platform_ = FormSection::valueLabel(platformName(), body);
    facts->addLabeledRow(u"Platform"_s, platform_);
    form->addSection(facts);

    auto* updates = new FormSection(body, u"Updates"_s);
    // One row holding the three states, exactly one of them shown.
    auto* states = new QWidget(body);
    auto* stateColumn = new QVBoxLayout(states);
    stateColumn->setContentsMargins(0, 0, 0, 0);
    availableState_ = new QWidget(states);
    auto* available = new QVBoxLayout(availableState_);
    available->setContentsMargins(0, 0, 0, 0);
    available->setSpacing(8);
    // Starts empty; refresh fills it from latestVersion.
    updateTitle_ = plainLabel({}, TextStyle::Title3, color::primary(), availableState_, QFont::DemiBold);
    available->addLayout(symbolRow(u"arrow.down.circle.fill"_s, updateTitle_, availableState_));
    notes_ = plainLabel({}, TextStyle::Body, color::secondary(), availableState_);
    notes_->setWordWrap(true);
    notes_->setContentsMargins(0, 4, 0, 0);
    available->addWidget(notes_);
    download_ = new WideButton(u"Download Update"_s, u"arrow.down.circle"_s, Qt::white, availableState_);
    applyProminent(download_);
    // The download goes through the service's own page opener, not through openUrl_ and its
    // address check.
    connect(download_, &QPushButton::clicked, this, [this] { updateService_.openDownloadPage(); });
    available->addSpacing(8);
    available->addWidget(download_);
    stateColumn->addWidget(availableState_);

    checkingState_ = new QWidget(states);
    auto* checking = new QHBoxLayout(checkingState_);
    checking->setContentsMargins(0, 0, 0, 0);
    checking->setSpacing(8);
    checking->addWidget(new Spinner(13, checkingState_));
    checking->addWidget(
        plainLabel(u"Checking for updates..."_s, TextStyle::Title3, color::secondary(), checkingState_), 1);
    stateColumn->addWidget(checkingState_);

    upToDateState_ = new QWidget(states);
    auto* upToDate = new QVBoxLayout(upToDateState_);
    upToDate->setContentsMargins(0, 0, 0, 0);
    upToDate->setSpacing(8);
    // The verdict line, shown only once a check of this run found nothing newer.
    verdict_ = new QWidget(upToDateState_);
    upToDateLabel_ = plainLabel(u"You're up to date"_s, TextStyle::Title3, color::primary(), verdict_);
    auto* verdictRow = symbolRow(u"checkmark.circle.fill"_s, upToDateLabel_, verdict_);
    verdictRow->setContentsMargins(0, 0, 0, 0);
    verdict_->setLayout(verdictRow);
    upToDate->addWidget(verdict_);
    check_ = new WideButton(u"Check for Updates"_s, u"arrow.triangle.2.circlepath"_s, color::primary(),
                            upToDateState_);
    applyBordered(check_);
    // The check goes through the on-demand checker, whose showUpdateAlert flag later drives
    // refreshAlert.
    connect(check_, &QPushButton::clicked, this, &AboutPreferences::checkForUpdatesNow);
    upToDate->addSpacing(8);
    upToDate->addWidget(check_);
    stateColumn->addWidget(upToDateState_);
    updates->addRow(states);
    form->addSection(updates);

    // Shown by refresh only while the service holds a check error.
    errorSection_ = new QWidget(body);
    auto* errorRow = new QVBoxLayout(errorSection_);
    errorRow->setContentsMargins(10, 0, 10, 0);
    error_ = plainLabel({}, TextStyle::Caption, color::red(), errorSection_);
    error_->setWordWrap(true);
    errorRow->addWidget(error_);
    form->addSection(errorSection_);

    auto* sentence = plainLabel(u"Velmor DJ Host is a professional tool for DJs to manage song requests at "
                                u"events and export playlists to DJ software."_s,
                                TextStyle::Body, color::secondary(), body);
    sentence->setWordWrap(true);
    form->addSection(sentence);

    auto* linkColumn = new QWidget(body);
    auto* linkRows = new QVBoxLayout(linkColumn);
    linkRows->setContentsMargins(0, 0, 0, 0);
    linkRows->setSpacing(6);
    // One link per sitePages entry. Each lambda captures its own address, computed once.
    for (const SitePage& sitePage : sitePages) {
        auto* link = new QPushButton(sitePage.title, linkColumn);
        link->setFont(textFont(TextStyle::Title3));
        link->setAutoDefault(false);
        applyPlain(link);
        setTextColor(link, color::blue());
        const QUrl address = pageUrl(siteUrl, sitePage.path);
        link->setToolTip(address.toString());
        connect(link, &QPushButton::clicked, this, [this, address] { openPage(address); });
        linkRows->addWidget(link, 0, Qt::AlignLeft);
        links_.append(link);
    }
    form->addSection(linkColumn);

    // Every one of these signals runs the whole refresh, which rereads all values from the
    // service, so the order of notifications does not matter.
    for (auto signal : {&AppUpdateService::updateAvailableChanged, &AppUpdateService::latestVersionChanged,
                        &AppUpdateService::releaseNotesChanged, &AppUpdateService::isCheckingChanged,
                        &AppUpdateService::checkErrorChanged, &AppUpdateService::upToDateChanged})
        connect(&updateService_, signal, this, &AboutPreferences::refresh);
    connect(&updateCheck_, &UpdateCheckOnDemand::showUpdateAlertChanged, this,
            &AboutPreferences::refreshAlert);
    // Both run once so the page matches the current state before any signal arrives.
    refresh();
    refreshAlert();
}

QString AboutPreferences::appVersion() const {
    return updateService_.currentVersion();
}

QString AboutPreferences::platformName() {
    return u"Linux "_s + QSysInfo::kernelVersion();
}

QUrl AboutPreferences::pageUrl(const QUrl& siteUrl, const QString& path) {
    QUrl page = siteUrl;
    QString base = page.path();
    // Trailing slashes are removed so the join has exactly one. Example: a site path of /app/ plus
    // /privacy.html gives /app/privacy.html, and an empty site path gives /privacy.html.
    while (base.endsWith(u'/'))
        base.chop(1);
    // Only the path changes; the site's scheme, host and any query or fragment are kept.
    page.setPath(base + path);
    return page;
}

AboutPreferences::UpdatesState AboutPreferences::updatesState() const {
    // The order breaks ties: an available update wins over a running check, and a running check
    // wins over any earlier verdict.
    if (updateService_.updateAvailable())
        return UpdatesState::updateAvailable;
    if (updateService_.isChecking())
        return UpdatesState::checking;
    // Neither a failed check nor one skipped for the day tells that nothing newer exists.
    return updateService_.upToDate() ? UpdatesState::upToDate : UpdatesState::noVerdict;
}

void AboutPreferences::checkForUpdatesNow() {
    updateCheck_.checkForUpdatesNow();
}

void AboutPreferences::refresh() {
    const UpdatesState state = updatesState();
    availableState_->setVisible(state == UpdatesState::updateAvailable);
    checkingState_->setVisible(state == UpdatesState::checking);
    // noVerdict shows the check button without the verdict line.
    upToDateState_->setVisible(state == UpdatesState::upToDate || state == UpdatesState::noVerdict);
    verdict_->setVisible(state == UpdatesState::upToDate);
    // Set even while hidden, with "Unknown" when the service has no latest version.
    updateTitle_->setText(u"Update Available: v"_s + updateService_.latestVersion().value_or(u"Unknown"_s));
    const std::optional<QString>& notes = updateService_.releaseNotes();
    // Hidden when there are no notes. An empty string that is present still shows the label.
    notes_->setVisible(notes.has_value());
    notes_->setText(notes.value_or(QString()));
    const std::optional<QString>& error = updateService_.checkError();
    error_->setText(error.value_or(QString()));
    errorSection_->setVisible(error.has_value());
}

void AboutPreferences::refreshAlert() {
    if (!updateCheck_.showUpdateAlert()) {
        // When the flag clears, any alert still open is closed through closeQuietly.
        if (alert_)
            alert_->closeQuietly();
        return;
    }
    // An open alert is kept, so repeated flag changes never stack a second one.
    if (alert_)
        return;
    alert_ = new PageAlert(u"No Updates Available"_s,
                           u"You're already running the latest version ("_s + appVersion() + u")"_s, this);
    // Dismissing the alert clears the flag through the on-demand checker.
    connect(alert_, &PageAlert::dismissed, this, [this] { updateCheck_.dismissAlert(); });
    alert_->open();
}

void AboutPreferences::openPage(const QUrl& url) const {
    // Only a secure page of the site reaches the browser.
    if (!isSafeWebAddress(url)) {
        // The rejected address is logged as it is, and nothing opens.
        logLine(u"❌ Site page is not a secure web address: "_s + url.toString());
        return;
    }
    // The opener's result is not used here.
    openUrl_(url);
}

} // namespace velmor
