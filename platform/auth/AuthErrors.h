#pragma once

#include "platform/errors/DomainError.h"

#include <QString>

namespace velmor::auth {

// Numeric codes of the authentication domain, as the rest of the program compares them.
namespace code {
constexpr int invalidCredential = 17004;
constexpr int userDisabled = 17005;
constexpr int operationNotAllowed = 17006;
constexpr int emailAlreadyInUse = 17007;
constexpr int invalidEmail = 17008;
constexpr int wrongPassword = 17009;
constexpr int tooManyRequests = 17010;
constexpr int userNotFound = 17011;
constexpr int accountExistsWithDifferentCredential = 17012;
constexpr int requiresRecentLogin = 17014;
constexpr int providerAlreadyLinked = 17015;
constexpr int noSuchProvider = 17016;
constexpr int invalidUserToken = 17017;
constexpr int networkError = 17020;
constexpr int userTokenExpired = 17021;
constexpr int invalidApiKey = 17023;
constexpr int credentialAlreadyInUse = 17025;
constexpr int weakPassword = 17026;
constexpr int appNotAuthorized = 17028;
constexpr int keychainError = 17995;
constexpr int internalError = 17999;
constexpr int missingOrInvalidNonce = 17094;
} // namespace code

// User-info key of a credential-already-in-use error: the updated credential (a
// QVariant holding an AppleCredential) that signs in to the account owning the Apple ID.
inline const QString updatedCredentialKey = QStringLiteral("FIRAuthErrorUserInfoUpdatedCredentialKey");

// The code for an error name of the Identity Toolkit / Secure Token service
// ("USER_NOT_FOUND", "FEDERATED_USER_ID_ALREADY_LINKED", "INVALID_ID_TOKEN : ..."); the
// internal-error code for a name it does not know.
int codeForServiceError(const QString& serviceMessage);

// The error carrying that code. Its description holds the service's error name (and the
// short reason the service appends), never a token, credential or e-mail address.
DomainError serviceError(const QString& serviceMessage, QVariantMap userInfo = {});

} // namespace velmor::auth
