// Text entries: a dictionary reference or an owned literal, never both; a
// key too long for the entry is refused whole rather than cut into another
// key; copies own their literal.
#include <gtest/gtest.h>

#include <string>

#include "libs/plyxplayer/ZTextEntry.h"

TEST(TextEntry, ReferenceOrLiteralAndCopiesOwnTheirText) {
  CKD_ZTextEntry entry;
  EXPECT_TRUE(entry.IsEmpty());
  entry.SetId("SAVE_NOSPACE", 3);
  EXPECT_FALSE(entry.IsEmpty());
  EXPECT_STREQ(entry.GetKey(), "SAVE_NOSPACE");
  EXPECT_EQ(entry.GetArgument(), 3);

  entry.SetLiteral(u"12 MB");
  EXPECT_FALSE(entry.HasId()) << "a literal replaces the reference";
  CKD_ZTextEntry copy = entry;
  entry.SetLiteral(u"other");
  EXPECT_EQ(std::u16string(copy.GetLiteral()), u"12 MB");
  copy = copy;
  EXPECT_TRUE(copy == copy);
  entry = copy;
  EXPECT_TRUE(entry == copy);

  entry.SetId(std::string(CKD_ZTextEntry::kKeySize, 'K').c_str(), 1);
  EXPECT_TRUE(entry.IsEmpty()) << "a key that does not fit is refused whole";
  entry.SetLiteral(u"");
  EXPECT_TRUE(entry.IsEmpty());
  entry.SetId(nullptr, 0);
  EXPECT_TRUE(entry.IsEmpty());
}
