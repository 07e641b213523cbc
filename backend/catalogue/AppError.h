/*
 * Declares AppError, an exception whose only state is one of eight case alternatives held in a
 * variant. The constructor is private, so the static factories are the way to build one. id()
 * turns the case into a code string, and what() returns that same text.
 */
#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <string>
#include <variant>

namespace velmor {

// The catalogue of application errors, each with a stable code (id()). It carries no
// message text of its own; the payload of `unknown` never changes the code.
class AppError : public std::exception {
public:
    enum class NetworkReason { offline, timeout };
    enum class AuthReason { required, expired };
    enum class ValidationReason { missingFields, blockedTerms, joinCodeInvalid };
    enum class FirestoreReason { notFound, throttled, unknown };
    enum class ExportTarget { appleMusic, spotify, fileWriteFailed };
    struct Unknown {
        // underlying and message are kept for callers reading errorCase(); id() never reads them.
        std::exception_ptr underlying;
        std::optional<QString> message;
    };
    struct PermissionDenied {};
    struct QrInvalid {};

    using Case = std::variant<NetworkReason, AuthReason, ValidationReason, FirestoreReason, ExportTarget,
                              Unknown, PermissionDenied, QrInvalid>;

    // Each enum type is distinct, so every factory's argument converts to exactly its own variant
    // alternative.
    static AppError network(NetworkReason reason) { return AppError(reason); }
    static AppError auth(AuthReason reason) { return AppError(reason); }
    static AppError validation(ValidationReason reason) { return AppError(reason); }
    static AppError firestore(FirestoreReason reason) { return AppError(reason); }
    static AppError exportFailed(ExportTarget target) { return AppError(target); }
    static AppError unknown(std::exception_ptr underlying = {}, std::optional<QString> message = {}) {
        return AppError(Unknown{std::move(underlying), std::move(message)});
    }
    static AppError permissionDenied() { return AppError(PermissionDenied{}); }
    static AppError qrInvalid() { return AppError(QrInvalid{}); }

    const Case& errorCase() const { return case_; }
    // "err_network_offline", "err_fs_not_found", "err_unknown" ...
    QString id() const;

    // The pointer is into what_ and stays valid only while this object lives.
    const char* what() const noexcept override { return what_.c_str(); }

private:
    explicit AppError(Case errorCase);
    // Must stay declared before what_, because the constructor fills what_ from id(), which reads
    // this.
    Case case_;
    std::string what_;
};

} // namespace velmor
