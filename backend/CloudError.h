#pragma once

#include <QString>
#include <exception>
#include <string>

namespace velmor {

// A failure of a callable cloud function, as the user is told about it. Every case carries
// the message the user sees; thrown by the service operations that call a function.
class CloudError : public std::exception {
public:
    enum class Kind {
        invalidArgument,
        notFound,
        resourceExhausted,
        failedPrecondition,
        permissionDenied,
        unauthenticated,
        internalError,
        unknown,
    };

    CloudError(Kind kind, QString message);

    // Any error of a callable call (a DomainError of any domain, or another exception)
    // as the case its "code" user-info text or its integer status code names, carrying
    // the user-info "NSLocalizedDescription" or "details" text, else its description.
    static CloudError fromCallableError(const std::exception& error);

    Kind kind() const { return kind_; }
    // The carried message: the error's description wherever it is shown.
    const QString& errorDescription() const { return message_; }
    // The error printed whole, for diagnostics: the case and its message,
    // resourceExhausted("Please wait a moment.").
    QString textualForm() const;
    static QString caseName(Kind kind);
    const char* what() const noexcept override { return what_.c_str(); }

    friend bool operator==(const CloudError& a, const CloudError& b) {
        return a.kind_ == b.kind_ && a.message_ == b.message_;
    }

private:
    Kind kind_;
    QString message_;
    std::string what_;
};

} // namespace velmor
