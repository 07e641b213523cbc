#include "platform/instance/SharedInstance.h"

#include <gtest/gtest.h>
#include <optional>

using velmor::SharedInstance;

namespace {

struct Store {
    int id = 0;
};

} // namespace

// The accessor reads the object registered now; a registration that ends takes it away
// only when it is still the one registered; asking with none ends the process.
TEST(SharedInstance, ReadsWhatIsRegisteredWhileItLives) {
    Store first{1};
    Store second{2};
    {
        SharedInstance<Store> registered(first);
        EXPECT_EQ(&SharedInstance<Store>::get(u"Store"), &first);
        std::optional<SharedInstance<Store>> replaced(std::in_place, second);
        EXPECT_EQ(&SharedInstance<Store>::get(u"Store"), &second);
        replaced.reset();
        EXPECT_DEATH(SharedInstance<Store>::get(u"Store"), "");
    }
    SharedInstance<Store> again(first);
    EXPECT_EQ(SharedInstance<Store>::get(u"Store").id, 1);
}
