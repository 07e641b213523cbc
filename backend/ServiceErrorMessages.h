#pragma once

#include "platform/errors/DomainError.h"

#include <QString>
#include <exception>

namespace velmor {

// One sentence for the DJ from any error a service operation threw: the authentication,
// URL-loading and database domains have tables of their own; everything else is
// "An error occurred: " and the error's description.
QString userFacingMessage(const DomainError& error);
// A DomainError (or subclass) goes through the tables; any other exception gives the
// general fallback with its what().
QString userFacingMessage(const std::exception& error);
// For a catch (...) site; an exception that is not a std::exception gives the fallback
// with an empty description.
QString userFacingMessage(const std::exception_ptr& error);

QString authErrorMessage(const DomainError& error);
QString networkErrorMessage(const DomainError& error);
QString firestoreErrorMessage(const DomainError& error);

} // namespace velmor
