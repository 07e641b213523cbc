/*
 * Checks how CloudError turns a caught error into one of its kinds with a message, and how it then
 * describes itself. Each test builds its inputs directly, with no emulator or network. The table
 * test feeds DomainError values through fromCallableError and compares both the kind and
 * errorDescription. The other tests cover plain exceptions, what() after a throw caught as
 * std::exception, and the printed textualForm.
 */
#include "backend/CloudError.h"

#include "platform/errors/DomainError.h"
#include "tests/backend/fixtures/BackendStack.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;
using velmor::CloudError;
using velmor::DomainError;
using Kind = CloudError::Kind;

namespace {

// One table row: the input error, the kind it should map to and the message it should keep. The
// name labels the row in failure output.
struct Case {
    const char* name;
    DomainError error;
    Kind kind;
    QString message;
};

// Builds an error in the callable-functions domain. The description defaults to "described", so
// rows that expect "described" show that no userInfo entry took over the message.
DomainError callable(int code, QVariantMap userInfo, QString description = u"described"_s) {
    return DomainError(velmor::errordomain::functions, code, std::move(description), std::move(userInfo));
}

} // namespace

// The case comes from the "code" text first, then from the integer code; the message from
// "NSLocalizedDescription", then "details", then the description; the domain is never read.
TEST(CloudError, FromCallableErrorTable) {
    // An empty userInfo, so the integer-code rows are decided by the integer alone.
    const QVariantMap none;
    // Rows worth tracing: code 13 with text "not-found" gives notFound, though 13 alone gives
    // internalError. "NOT-FOUND" fails the exact match and falls back to 13, giving internalError.
    // "aborted" is not in the text table, so 8 decides and gives resourceExhausted. A domain of
    // "SomewhereElse" with 7 still gives permissionDenied.
    const std::vector<Case> cases{
        {"code text invalid-argument", callable(2, {{u"code"_s, u"invalid-argument"_s}}),
         Kind::invalidArgument, u"described"_s},
        {"code text beats integer", callable(13, {{u"code"_s, u"not-found"_s}}), Kind::notFound,
         u"described"_s},
        {"code text resource-exhausted", callable(0, {{u"code"_s, u"resource-exhausted"_s}}),
         Kind::resourceExhausted, u"described"_s},
        {"code text failed-precondition", callable(0, {{u"code"_s, u"failed-precondition"_s}}),
         Kind::failedPrecondition, u"described"_s},
        {"code text permission-denied", callable(0, {{u"code"_s, u"permission-denied"_s}}),
         Kind::permissionDenied, u"described"_s},
        {"code text unauthenticated", callable(0, {{u"code"_s, u"unauthenticated"_s}}), Kind::unauthenticated,
         u"described"_s},
        {"code text internal", callable(0, {{u"code"_s, u"internal"_s}}), Kind::internalError,
         u"described"_s},
        {"code text compared exactly", callable(13, {{u"code"_s, u"NOT-FOUND"_s}}), Kind::internalError,
         u"described"_s},
        {"unlisted code text falls to integer", callable(8, {{u"code"_s, u"aborted"_s}}),
         Kind::resourceExhausted, u"described"_s},
        {"code that is no text is ignored", callable(9, {{u"code"_s, 5}}), Kind::failedPrecondition,
         u"described"_s},
        {"integer 3", callable(3, none), Kind::invalidArgument, u"described"_s},
        {"integer 5", callable(5, none), Kind::notFound, u"described"_s},
        {"integer 7", callable(7, none), Kind::permissionDenied, u"described"_s},
        {"integer 8", callable(8, none), Kind::resourceExhausted, u"described"_s},
        {"integer 9", callable(9, none), Kind::failedPrecondition, u"described"_s},
        {"integer 13", callable(13, none), Kind::internalError, u"described"_s},
        {"integer 16", callable(16, none), Kind::unauthenticated, u"described"_s},
        {"integer 4", callable(4, none), Kind::unknown, u"described"_s},
        {"integer 6", callable(6, none), Kind::unknown, u"described"_s},
        {"integer 10", callable(10, none), Kind::unknown, u"described"_s},
        {"integer 14", callable(14, none), Kind::unknown, u"described"_s},
        {"integer 0", callable(0, none), Kind::unknown, u"described"_s},
        {"integer 17", callable(17, none), Kind::unknown, u"described"_s},
        {"URL-loading -1009",
         DomainError(velmor::errordomain::network, -1009,
                     u"The Internet connection appears to be offline."_s),
         Kind::unknown, u"The Internet connection appears to be offline."_s},
        {"other domain, callable code", DomainError(u"SomewhereElse"_s, 7, u"nope"_s), Kind::permissionDenied,
         u"nope"_s},
        {"localized description entry first",
         callable(3, {{u"NSLocalizedDescription"_s, u"Title is missing."_s}, {u"details"_s, u"title"_s}}),
         Kind::invalidArgument, u"Title is missing."_s},
        {"details when no localized entry", callable(3, {{u"details"_s, u"Title is missing."_s}}),
         Kind::invalidArgument, u"Title is missing."_s},
        {"entries that are no text are skipped",
         callable(3, {{u"NSLocalizedDescription"_s, 1}, {u"details"_s, QVariantList{u"x"_s}}}),
         Kind::invalidArgument, u"described"_s},
    };
    for (const Case& c : cases) {
        // Labels every failure inside this iteration with the row's name, since the loop body
        // alone would not show which row failed.
        SCOPED_TRACE(c.name);
        const CloudError converted = CloudError::fromCallableError(c.error);
        EXPECT_EQ(converted.kind(), c.kind);
        EXPECT_EQ(converted.errorDescription(), c.message);
    }
}

// An exception that is no domain error becomes unknown with its own text.
TEST(CloudError, FromOtherExceptionIsUnknown) {
    // A std::runtime_error has no code or userInfo, so only its what() text can carry over.
    const CloudError converted = CloudError::fromCallableError(std::runtime_error("socket gone"));
    EXPECT_EQ(converted, CloudError(Kind::unknown, u"socket gone"_s));
}

// Every case describes itself with exactly its message, also when thrown and caught as std::exception.
TEST(CloudError, DescriptionIsTheMessage) {
    // Lists all eight kinds so that none of them can describe itself differently.
    for (Kind kind :
         {Kind::invalidArgument, Kind::notFound, Kind::resourceExhausted, Kind::failedPrecondition,
          Kind::permissionDenied, Kind::unauthenticated, Kind::internalError, Kind::unknown}) {
        try {
            // The message has non-ASCII characters. The check below needs what() to return them
            // byte for byte, matching the narrow literal.
            throw CloudError(kind, u"Please wait a moment – café"_s);
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), "Please wait a moment – café");
            // A dynamic_cast to a reference throws std::bad_cast when the type does not match.
            // That exception would escape this catch and fail the test, so this line also checks
            // that the thrown object is still a CloudError.
            EXPECT_EQ(dynamic_cast<const CloudError&>(error).errorDescription(),
                      u"Please wait a moment – café"_s);
        }
    }
}

// Printed whole, each case shows its name and its message in quotes, in parentheses.
TEST(CloudError, TextualFormNamesTheCase) {
    const std::vector<std::pair<Kind, QString>> cases{
        {Kind::invalidArgument, u"invalidArgument"_s},
        {Kind::notFound, u"notFound"_s},
        {Kind::resourceExhausted, u"resourceExhausted"_s},
        {Kind::failedPrecondition, u"failedPrecondition"_s},
        {Kind::permissionDenied, u"permissionDenied"_s},
        {Kind::unauthenticated, u"unauthenticated"_s},
        {Kind::internalError, u"internalError"_s},
        {Kind::unknown, u"unknown"_s},
    };
    // For example, notFound with "Please wait" must print exactly notFound("Please wait").
    for (const auto& [kind, name] : cases)
        EXPECT_EQ(CloudError(kind, u"Please wait"_s).textualForm(), name + u"(\"Please wait\")"_s);
}
