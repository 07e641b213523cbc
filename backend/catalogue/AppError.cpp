/*
 * Derives each AppError's stable code string from the variant case it holds, and the constructor
 * stores that code as the what() text as well.
 */
#include "backend/catalogue/AppError.h"

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// Merges the lambdas into one visitor, so std::visit calls the one whose parameter matches the
// type of the held alternative.
template <class... Fs> struct Overloaded : Fs... { using Fs::operator()...; };
template <class... Fs> Overloaded(Fs...) -> Overloaded<Fs...>;

} // namespace

// case_ is declared before what_, so it is already set when id() runs to build the what() text.
AppError::AppError(Case errorCase) : case_(std::move(errorCase)), what_(id().toStdString()) {}

QString AppError::id() const {
    return std::visit(
        Overloaded{
            [](NetworkReason reason) {
                // Any reason other than offline yields the timeout code.
                return reason == NetworkReason::offline ? u"err_network_offline"_s : u"err_network_timeout"_s;
            },
            [](AuthReason reason) {
                return reason == AuthReason::required ? u"err_auth_required"_s : u"err_auth_expired"_s;
            },
            [](ValidationReason reason) {
                switch (reason) {
                case ValidationReason::missingFields:
                    return u"err_validation_missing_fields"_s;
                case ValidationReason::blockedTerms:
                    return u"err_validation_blocked_terms"_s;
                case ValidationReason::joinCodeInvalid:
                    // Breaking out to the return below gives the join-code code. It also covers
                    // any value outside the listed enumerators, so the lambda always returns a
                    // string.
                    break;
                }
                return u"err_validation_join_code_invalid"_s;
            },
            [](FirestoreReason reason) {
                switch (reason) {
                case FirestoreReason::notFound:
                    return u"err_fs_not_found"_s;
                case FirestoreReason::throttled:
                    return u"err_fs_throttled"_s;
                case FirestoreReason::unknown:
                    // Falls through to the unknown code, which also covers any value outside the
                    // listed enumerators.
                    break;
                }
                return u"err_fs_unknown"_s;
            },
            [](ExportTarget target) {
                switch (target) {
                case ExportTarget::appleMusic:
                    return u"err_export_apple_music"_s;
                case ExportTarget::spotify:
                    return u"err_export_spotify"_s;
                case ExportTarget::fileWriteFailed:
                    break;
                }
                return u"err_export_file_write_failed"_s;
            },
            [](const Unknown&) { return u"err_unknown"_s; },
            [](PermissionDenied) { return u"err_permission_denied"_s; },
            [](QrInvalid) { return u"err_qr_invalid"_s; },
        },
        case_);
}

} // namespace velmor
