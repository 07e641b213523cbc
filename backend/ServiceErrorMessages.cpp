/*
 * Turns any error into one sentence for the user. The exception_ptr and std::exception overloads
 * unwrap down to a DomainError when there is one. That DomainError is routed by its domain to one
 * of three code tables, and each table has a default that still yields a sentence. Errors of other
 * domains, and non-domain exceptions, get "An error occurred: " plus their description.
 */
#include "backend/ServiceErrorMessages.h"

#include "platform/errors/ErrorText.h"

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// The prefix is always present, so an empty description leaves the text ending right after the
// colon and space.
QString fallback(const QString& description) {
    return u"An error occurred: "_s + description;
}

} // namespace

QString userFacingMessage(const DomainError& error) {
    if (error.domain() == errordomain::auth)
        return authErrorMessage(error);
    if (error.domain() == errordomain::network)
        return networkErrorMessage(error);
    if (error.domain() == errordomain::firestore)
        return firestoreErrorMessage(error);
    return fallback(error.localizedDescription());
}

QString userFacingMessage(const std::exception& error) {
    // dynamic_cast also matches subclasses of DomainError, so they reach the domain tables too.
    if (auto* domainError = dynamic_cast<const DomainError*>(&error))
        return userFacingMessage(*domainError);
    return fallback(localizedDescription(error));
}

QString userFacingMessage(const std::exception_ptr& error) {
    try {
        // A null pointer skips the rethrow and falls through to the fallback, as does any thrown
        // value that is not a std::exception.
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return userFacingMessage(e);
    } catch (...) {
    }
    return fallback(QString());
}

QString authErrorMessage(const DomainError& error) {
    switch (error.code()) {
    case 17004:
        return u"Authentication failed. Please sign in again."_s;
    case 17005:
        return u"This account has been disabled. Please contact support."_s;
    case 17009:
        return u"Incorrect password. Please try again."_s;
    case 17010:
        return u"Too many attempts. Please wait a moment and try again."_s;
    case 17011:
        return u"Account not found. Please sign in again."_s;
    case 17020:
        return u"Network connection failed. Please check your internet connection and try again."_s;
    case 17021:
        return u"Your session has expired. Please sign in again."_s;
    // Unlisted auth codes keep the error's own description after "Authentication error: ".
    default:
        return u"Authentication error: "_s + error.localizedDescription();
    }
}

QString networkErrorMessage(const DomainError& error) {
    switch (error.code()) {
    case -1009:
        return u"No internet connection. Please check your network settings."_s;
    case -1006:
        return u"DNS lookup failed. Please check your network settings."_s;
    case -1005:
        return u"Network connection lost. Please try again."_s;
    case -1004:
    // These two codes share one message.
    case -1003:
        return u"Cannot connect to server. Please check your internet connection."_s;
    case -1001:
        return u"Connection timed out. Please check your internet connection and try again."_s;
    // Every unlisted network code gets the same generic sentence, without the error's description.
    default:
        return u"Network error: Please check your internet connection and try again."_s;
    }
}

QString firestoreErrorMessage(const DomainError& error) {
    switch (error.code()) {
    case 4:
        return u"Request timed out. Please check your internet connection and try again."_s;
    case 7:
        return u"Access denied. Your session may have expired. Please sign in again."_s;
    case 8:
        return u"Too many requests. Please wait a moment and try again."_s;
    case 14:
        return u"Service temporarily unavailable. Please try again in a moment."_s;
    // Unlisted database codes append the error's description after "Database error: ".
    default:
        return u"Database error: "_s + error.localizedDescription();
    }
}

} // namespace velmor
