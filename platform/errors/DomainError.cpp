/*
 * Stores the parts and builds the what() text once as "domain code: description".
 */
#include "platform/errors/DomainError.h"

namespace velmor {

DomainError::DomainError(QString domain, int code, QString description, QVariantMap userInfo)
    : domain_(std::move(domain)), code_(code), description_(std::move(description)),
      userInfo_(std::move(userInfo)),
      what_(QString(domain_ + u' ' + QString::number(code_) + u": " + description_).toStdString()) {}

} // namespace velmor
