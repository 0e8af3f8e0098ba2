#include "platform/Wipe.h"

#include <gtest/gtest.h>

#include <string>

namespace ferrovane::platform {
namespace {

// The whole buffer is zeroed in place: also the tail that a shorter later content left behind,
// for a short string held inside the object and for a long one on the heap.
TEST(WipeString, ZeroesTheWholeBufferInPlaceAndEmptiesIt) {
  for (const std::string first : {"short!", "a password long enough to live on the heap"}) {
    SCOPED_TRACE(first);
    std::string text = first;
    text = "pw";
    const char* buffer = text.data();
    const std::size_t capacity = text.capacity();
    ASSERT_EQ(buffer[3], first[3]) << "the old tail is still there to wipe";

    WipeString(text);

    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.data(), buffer);
    for (std::size_t i = 0; i < capacity; ++i) EXPECT_EQ(buffer[i], '\0') << i;
  }
}

}  // namespace
}  // namespace ferrovane::platform
