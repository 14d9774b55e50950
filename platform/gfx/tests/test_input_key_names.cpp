// The window system's key names: a named key, keys without a system code,
// codes beyond the table and a buffer too small for the name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pl/gfx/input.h"

namespace {

int KeyCodeNamed(const char* name) {
  for (int c = 0; c < pl::gfx::kInputKeyCount; ++c)
    if (pl::gfx::InputKeyName(c) && std::strcmp(pl::gfx::InputKeyName(c), name) == 0) return c;
  return -1;
}

TEST(InputKeyNames, NamedKeysAnswerAndOthersAreRefusedWithoutWritingPast) {
  const int a = KeyCodeNamed("A");
  ASSERT_GE(a, 0);
  char name[64];
  ASSERT_TRUE(pl::gfx::InputKeySystemName(a, name, sizeof name));
  EXPECT_STREQ("A", name);
  const struct {
    int code;
    size_t capacity;
  } refused[] = {{99, sizeof name}, {-1, sizeof name}, {pl::gfx::kInputKeyCount, sizeof name}, {a, 1}, {a, 0}};
  for (const auto& c : refused) {
    char small[64];
    std::memset(small, 'x', sizeof small);
    EXPECT_FALSE(pl::gfx::InputKeySystemName(c.code, small, c.capacity)) << c.code << " " << c.capacity;
    // Nothing beyond the first byte of what was given.
    for (size_t i = 1; i < sizeof small; ++i) ASSERT_EQ('x', small[i]) << c.code;
  }
  EXPECT_FALSE(pl::gfx::InputKeySystemName(a, nullptr, 8));
}

}  // namespace
