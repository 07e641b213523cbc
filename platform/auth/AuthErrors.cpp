/*
 * Turns the service's error messages into the authentication domain's numeric codes and into
 * DomainErrors. errorName cuts a message down to the name before any colon, and codes() looks that
 * name up. safeDescription keeps the name, and keeps the reason after the colon only when it
 * passes a few checks. serviceError joins the code, the description and the caller's user info
 * into one error.
 */
#include "platform/auth/AuthErrors.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace velmor::auth {

namespace {

const QHash<QString, int>& codes() {
    // The table is built on the first call, as a function-local static, and reused afterwards.
    // Several service names share one code; for example, four different names all map to
    // invalidCredential.
    static const QHash<QString, int> table{
        {u"INVALID_IDP_RESPONSE"_s, code::invalidCredential},
        {u"INVALID_CREDENTIAL"_s, code::invalidCredential},
        {u"INVALID_CUSTOM_TOKEN"_s, code::invalidCredential},
        {u"INVALID_PENDING_TOKEN"_s, code::invalidCredential},
        {u"USER_DISABLED"_s, code::userDisabled},
        {u"OPERATION_NOT_ALLOWED"_s, code::operationNotAllowed},
        {u"ADMIN_ONLY_OPERATION"_s, code::operationNotAllowed},
        {u"PASSWORD_LOGIN_DISABLED"_s, code::operationNotAllowed},
        {u"EMAIL_EXISTS"_s, code::emailAlreadyInUse},
        {u"INVALID_EMAIL"_s, code::invalidEmail},
        {u"INVALID_PASSWORD"_s, code::wrongPassword},
        {u"TOO_MANY_ATTEMPTS_TRY_LATER"_s, code::tooManyRequests},
        {u"USER_NOT_FOUND"_s, code::userNotFound},
        {u"EMAIL_NOT_FOUND"_s, code::userNotFound},
        {u"NEED_CONFIRMATION"_s, code::accountExistsWithDifferentCredential},
        {u"CREDENTIAL_TOO_OLD_LOGIN_AGAIN"_s, code::requiresRecentLogin},
        {u"PROVIDER_ALREADY_LINKED"_s, code::providerAlreadyLinked},
        {u"NO_SUCH_PROVIDER"_s, code::noSuchProvider},
        {u"INVALID_ID_TOKEN"_s, code::invalidUserToken},
        {u"INVALID_REFRESH_TOKEN"_s, code::invalidUserToken},
        {u"INVALID_GRANT_TYPE"_s, code::invalidUserToken},
        {u"MISSING_REFRESH_TOKEN"_s, code::invalidUserToken},
        {u"TOKEN_EXPIRED"_s, code::userTokenExpired},
        {u"USER_TOKEN_EXPIRED"_s, code::userTokenExpired},
        {u"INVALID_API_KEY"_s, code::invalidApiKey},
        {u"API_KEY_INVALID"_s, code::invalidApiKey},
        {u"FEDERATED_USER_ID_ALREADY_LINKED"_s, code::credentialAlreadyInUse},
        {u"CREDENTIAL_ALREADY_IN_USE"_s, code::credentialAlreadyInUse},
        {u"WEAK_PASSWORD"_s, code::weakPassword},
        {u"APP_NOT_AUTHORIZED"_s, code::appNotAuthorized},
        {u"MISSING_OR_INVALID_NONCE"_s, code::missingOrInvalidNonce},
    };
    return table;
}

// "INVALID_ID_TOKEN : reason" and "INVALID_IDP_RESPONSE : reason" name the error before
// the colon; the emulator also answers bare names.
QString errorName(const QString& message) {
    const qsizetype colon = message.indexOf(u':');
    // Example: "INVALID_ID_TOKEN : expired" has its colon at index 17, so left(17) gives
    // "INVALID_ID_TOKEN " and trimming gives "INVALID_ID_TOKEN". A bare "USER_NOT_FOUND" has no
    // colon and is returned whole, trimmed.
    return (colon < 0 ? message : message.left(colon)).trimmed();
}

// Only the service's error name and its short reason reach the description. A reason
// is dropped when it could carry something of the user's (it quotes the token or e-mail
// address the service rejected).
QString safeDescription(const QString& message) {
    const QString name = errorName(message);
    const qsizetype colon = message.indexOf(u':');
    if (colon < 0)
        return name;
    // Only the first colon splits the message, so a reason that has colons of its own is kept
    // whole after it.
    const QString reason = message.mid(colon + 1).trimmed();
    // A reason is kept only when it has no '@', lacks the marker, and is at most 160 characters;
    // for example, a 161-character reason leaves just the name.
    const bool quotesInput = reason.contains(u'@') || reason.contains(u"eyJ"_s) || reason.size() > 160;
    return quotesInput ? name : name + u": "_s + reason;
}

} // namespace

int codeForServiceError(const QString& serviceMessage) {
    // A name missing from the table, including an empty message, falls back to internalError
    // (17999) as QHash::value's default.
    return codes().value(errorName(serviceMessage), code::internalError);
}

DomainError serviceError(const QString& serviceMessage, QVariantMap userInfo) {
    return DomainError(errordomain::auth, codeForServiceError(serviceMessage),
                       safeDescription(serviceMessage), std::move(userInfo));
}

} // namespace velmor::auth
