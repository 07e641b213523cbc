#pragma once

#include <QString>
#include <QVariantMap>
#include <exception>
#include <string>

namespace velmor {

// Error domains of the services, compared as exact texts by the code that turns errors
// into user sentences and retry decisions.
namespace errordomain {
inline const QString auth = QStringLiteral("AuthErrorDomain");     // hosted authentication (17004 ...)
inline const QString network = QStringLiteral("NSURLErrorDomain"); // URL loading (-1009, -1001 ...)
inline const QString firestore =
    QStringLiteral("FirestoreErrorDomain"); // database status codes (4, 5, 7 ...)
inline const QString functions = QStringLiteral("FunctionsErrorDomain"); // callable status codes
} // namespace errordomain

// The platform form of every failure: a domain, an integer code, a localized
// description and a user-info map. Thrown as an exception by async service calls and
// caught by the object that started the operation.
class DomainError : public std::exception {
public:
    DomainError(QString domain, int code, QString description, QVariantMap userInfo = {});

    const QString& domain() const { return domain_; }
    int code() const { return code_; }
    const QString& localizedDescription() const { return description_; }
    const QVariantMap& userInfo() const { return userInfo_; }

    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString domain_;
    int code_;
    QString description_;
    QVariantMap userInfo_;
    std::string what_;
};

} // namespace velmor
