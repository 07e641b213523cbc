/*
 * Runs the update check: checkForUpdates rejects a running or same-day check, awaits
 * fetchLatestVersion for the decoded document, and compares its release with currentVersion
 * through isNewerVersion and with the skipped version in user defaults. It then publishes the
 * outcome through setters that each emit their signal. The last-check date is written only after a
 * fetch returned a document, so a failed check can be retried the same day. The clock and the
 * browser opener are injected, with the system ones as fallbacks.
 */
#include "preferences/AppUpdateService.h"

#include "platform/errors/NetworkError.h"
#include "platform/http/HttpClient.h"
#include "platform/instance/SharedInstance.h"
#include "platform/log/Log.h"
#include "platform/settings/UserDefaults.h"
#include "preferences/FailureText.h"
#include "preferences/SafeWebAddress.h"

#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

const QString lastCheckKeyText = u"LastUpdateCheckDate"_s;
const QString skipVersionKeyText = u"SkippedVersion"_s;
const QString fallbackVersion = u"1.0.0"_s;

// A piece counts only as an optional sign and ASCII digits whose value fits 64 bits.
std::optional<qint64> versionPiece(const QString& piece) {
    qsizetype i = 0;
    bool negative = false;
    if (piece.startsWith(u'+') || piece.startsWith(u'-')) {
        negative = piece.front() == u'-';
        i = 1;
    }
    // A lone sign is not a number.
    if (i == piece.size())
        return std::nullopt;
    // The magnitude is gathered as a negative number: its range is one larger.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; i < piece.size(); ++i) {
        const char16_t c = piece.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // value*10 - digit stays at or above the minimum exactly when value is at least (lowest +
        // digit) / 10, a negative quotient truncated toward zero. With digit 8, that bound times
        // 10 minus 8 is the minimum itself.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart: "9223372036854775808" is refused, while
        // "-9223372036854775808" is kept.
        if (value == lowest)
            return std::nullopt;
        return -value;
    }
    return value;
}

std::vector<qint64> versionPieces(const QString& version) {
    std::vector<qint64> pieces;
    // Dropped pieces shift later ones left: "1.x.3" gives [1, 3], and "1..2" gives [1, 2] because
    // empty parts are skipped.
    for (const QString& piece : version.split(u'.', Qt::SkipEmptyParts)) {
        if (const auto value = versionPiece(piece))
            pieces.push_back(*value);
    }
    return pieces;
}

// The URL-loading error for an answer that is not a 200, naming what came instead.
DomainError badServerResponse(const QString& detail) {
    const DomainError error = urlError(urlerror::badServerResponse);
    QString text = error.localizedDescription();
    // The full stop moves after the detail: "<text>." becomes "<text> (status 404).".
    if (text.endsWith(u'.'))
        text.chop(1);
    return DomainError(error.domain(), error.code(), text + u" ("_s + detail + u")."_s);
}

} // namespace

AppUpdateService::AppUpdateService(Settings settings, Services services, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), defaults_(services.defaults), http_(services.http),
      clock_(std::move(services.clock)), openUrl_(std::move(services.openUrl)) {
    // An empty opener becomes the desktop browser, so openDownloadPage calls it without a check.
    if (!openUrl_)
        openUrl_ = desktopBrowser(this);
}

AppUpdateService::~AppUpdateService() = default;

AppUpdateService& AppUpdateService::shared() {
    return SharedInstance<AppUpdateService>::get(u"AppUpdateService");
}

const QString& AppUpdateService::lastCheckKey() const {
    return lastCheckKeyText;
}

const QString& AppUpdateService::skipVersionKey() const {
    return skipVersionKeyText;
}

QDateTime AppUpdateService::now() const {
    return clock_ ? clock_() : QDateTime::currentDateTimeUtc();
}

QString AppUpdateService::currentVersion() const {
    return settings_.shortVersionString.value_or(fallbackVersion);
}

bool AppUpdateService::isNewerVersion(const QString& first, const QString& second) {
    std::vector<qint64> a = versionPieces(first);
    std::vector<qint64> b = versionPieces(second);
    // "1.10" against "1.9" compares [1, 10] with [1, 9] and returns true. "2" against "2.0" pads
    // both to [2, 0] and returns false, as it does for any equal pair.
    const size_t length = std::max(a.size(), b.size());
    a.resize(length, 0);
    b.resize(length, 0);
    for (size_t i = 0; i < length; ++i) {
        if (a[i] != b[i])
            return a[i] > b[i];
    }
    return false;
}

bool AppUpdateService::checkedToday() const {
    const std::optional<QDateTime> last = defaults_.date(lastCheckKeyText);
    // A check stored at 23:30 and a call at 00:10 on the next local day give different dates, so
    // the call fetches.
    if (!last)
        return false;
    // The calendar day of the user's time zone as it is now (TZ is read at each conversion).
    return last->toLocalTime().date() == now().toLocalTime().date();
}

QCoro::Task<void> AppUpdateService::checkForUpdates(bool force) {
    // Both guards and the start of the check happen before the first suspension, so no
    // second check can slip in between.
    if (isChecking_)
        co_return;
    if (!force && checkedToday()) {
        logLine(u"⏭️ Already checked for updates today"_s);
        co_return;
    }
    setIsChecking(true);
    // The error and upToDate are cleared first, so no earlier result shows during the fetch.
    setCheckError(std::nullopt);
    setUpToDate(false);

    // The service may be destroyed while the fetch is suspended; the guarded pointer is null then,
    // and the coroutine leaves without touching members.
    QPointer<AppUpdateService> self(this);
    std::optional<AppVersion> document;
    std::exception_ptr failure;
    try {
        document = co_await fetchLatestVersion();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // No date is stored, so an unforced call later the same day fetches again.
        setCheckError(failureText(u"check for updates"_s, failure));
        setIsChecking(false);
        co_return;
    }

    const QString current = currentVersion();
    const QString latest = document->latestVersion;
    logLine(u"📦 Current version: "_s + current + u", Latest version: "_s + latest);
    if (!isNewerVersion(latest, current)) {
        // Only the flags change; the offered version, address and notes keep what an earlier check
        // stored.
        setUpdateAvailable(false);
        setUpToDate(true);
        logLine(u"✅ App is up to date"_s);
    } else if (defaults_.string(skipVersionKeyText) == latest) {
        logLine(u"⏭️ User skipped version "_s + latest);
    } else {
        setUpdateAvailable(true);
        setLatestVersion(latest);
        setDownloadURL(document->downloadURL);
        setReleaseNotes(document->releaseNotes);
        logLine(u"✅ Update available: "_s + latest);
    }
    defaults_.setDate(lastCheckKeyText, now());
    setIsChecking(false);
}

QCoro::Task<AppVersion> AppUpdateService::fetchLatestVersion() {
    const QUrl url(settings_.versionURL, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        throw urlError(urlerror::badURL);
    // A plain GET: no header, no body; nothing is cached on the way.
    http::HttpRequest request;
    request.url = url;
    const http::HttpResponse response = co_await http_.send(std::move(request));
    if (!response.isHttp())
        throw badServerResponse(u"not an HTTP response"_s);
    // Any other status, including other 2xx codes, is a failure.
    if (response.statusCode != 200)
        throw badServerResponse(u"status "_s + QString::number(response.statusCode));
    AppVersion version = AppVersion::decode(response.body);
    co_return version;
}

void AppUpdateService::skipVersion(const QString& version) {
    // The skip is persisted: a later check whose latest version equals this string only logs it.
    // The offered version and notes are not cleared.
    defaults_.setString(skipVersionKeyText, version);
    setUpdateAvailable(false);
    logLine(u"⏭️ Skipped version "_s + version);
}

void AppUpdateService::openDownloadPage() {
    const QUrl url = downloadURL_ ? QUrl(*downloadURL_, QUrl::StrictMode) : QUrl();
    if (!downloadURL_ || !url.isValid() || url.isRelative()) {
        logLine(u"❌ No download URL available"_s);
        return;
    }
    // The address comes from a downloaded document: only a secure web page reaches the browser.
    if (!isSafeWebAddress(url)) {
        logLine(u"❌ Download URL is not a secure web address: "_s + url.toString());
        return;
    }
    openUrl_(url);
    logLine(u"🌐 Opened download URL: "_s + url.toString());
}

void AppUpdateService::setUpdateAvailable(bool value) {
    updateAvailable_ = value;
    Q_EMIT updateAvailableChanged();
}

void AppUpdateService::setLatestVersion(std::optional<QString> value) {
    latestVersion_ = std::move(value);
    Q_EMIT latestVersionChanged();
}

void AppUpdateService::setDownloadURL(std::optional<QString> value) {
    downloadURL_ = std::move(value);
    Q_EMIT downloadURLChanged();
}

void AppUpdateService::setReleaseNotes(std::optional<QString> value) {
    releaseNotes_ = std::move(value);
    Q_EMIT releaseNotesChanged();
}

void AppUpdateService::setIsChecking(bool value) {
    isChecking_ = value;
    Q_EMIT isCheckingChanged();
}

void AppUpdateService::setCheckError(std::optional<QString> value) {
    checkError_ = std::move(value);
    Q_EMIT checkErrorChanged();
}

void AppUpdateService::setUpToDate(bool value) {
    upToDate_ = value;
    Q_EMIT upToDateChanged();
}

} // namespace velmor
