#include "platform/errors/ErrorText.h"

#include "platform/errors/DomainError.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace velmor;

// A person reads the localized description; a log line carries domain and code as well;
// what is no exception of ours reads "Unknown error" in both.
TEST(ErrorText, LocalizedAndLogDescriptions) {
    struct Case {
        std::exception_ptr error;
        QString localized;
        QString logged;
    };
    const Case cases[] = {
        {std::make_exception_ptr(DomainError(u"FirestoreErrorDomain"_s, 7, u"Missing permissions"_s)),
         u"Missing permissions"_s, u"FirestoreErrorDomain 7: Missing permissions"_s},
        {std::make_exception_ptr(std::runtime_error("disk full")), u"disk full"_s, u"disk full"_s},
        {std::make_exception_ptr(42), u"Unknown error"_s, u"Unknown error"_s},
        {std::exception_ptr(), u"Unknown error"_s, u"Unknown error"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(localizedDescription(c.error), c.localized);
        EXPECT_EQ(errorDescription(c.error), c.logged);
    }
    const DomainError direct(u"AppleAuth"_s, -3, u"No ID token"_s);
    EXPECT_EQ(localizedDescription(direct), u"No ID token"_s);
    EXPECT_EQ(errorDescription(direct), u"AppleAuth -3: No ID token"_s);
}
