// Text entries: the changed flag of keyed and literal values, numbers,
// times, dates and units as the player shows them, and copies.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZTextDictionary.h"
#include "libs/plyxplayer/ZTextDictionarySet.h"
#include "libs/plyxplayer/ZTextEntry.h"
#include "libs/plyxplayer/ZtdWriter.h"

namespace {

class TextEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    CZtdWriter w;
    for (const char16_t* day : {u"Sunday", u"Monday", u"Tuesday"}) w.Add("DAY_OF_THE_WEEK", day);
    for (const char16_t* unit : {u"km", u"mi", u"m", u"ft", u"kg", u"lb", u"\u00b0C", u"\u00b0F"})
      w.Add("MEASURE_UNITS", unit);
    w.Add("LAP", u"Lap");
    w.Add("OF", u" laps");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(w.Build(&bytes, nullptr));
    m_set.AddDictionary(CKD_ZTextDictionary::FromBytes(&m_set, false, "g", bytes.data(), bytes.size()));
    m_previous = CKD_ZTextDictionarySet::Current();
    CKD_ZTextDictionarySet::SetCurrent(&m_set);
  }
  void TearDown() override { CKD_ZTextDictionarySet::SetCurrent(m_previous); }
  std::u16string Text(const CKD_ZTextEntry& e) { return e.GetString(&m_set); }

  CKD_ZTextDictionarySet m_set;
  CKD_ZTextDictionarySet* m_previous = nullptr;
};

TEST_F(TextEntries, FormattedValuesShowAsThePlayerSeesThem) {
  const struct {
    const char* what;
    std::function<void(CKD_ZTextEntry&)> set;
    std::u16string expected;
  } cases[] = {
      {"signed percent", [](CKD_ZTextEntry& e) { e.SetNumber(5, 0x300, 0); }, u"+5%"},
      {"zero", [](CKD_ZTextEntry& e) { e.SetNumber(0, 0, 0); }, u"0"},
      {"negative", [](CKD_ZTextEntry& e) { e.SetNumber(-12, 0x100, 0); }, u"-12"},
      {"padded", [](CKD_ZTextEntry& e) { e.SetPaddedNumber(7, 0, 3); }, u"007"},
      {"padded zero with sign", [](CKD_ZTextEntry& e) { e.SetPaddedNumber(0, 0x100, 2); }, u"-00"},
      {"padded cut", [](CKD_ZTextEntry& e) { e.SetPaddedNumber(1234, 0, 2); }, u"34"},
      {"padded negative unsigned", [](CKD_ZTextEntry& e) { e.SetPaddedNumber(-5, 0x200, 2); }, u"05%"},
      {"aligned", [](CKD_ZTextEntry& e) { e.SetAlignedNumber(42, 5); }, u"   42"},
      {"aligned negative", [](CKD_ZTextEntry& e) { e.SetAlignedNumber(-42, 3); }, u" -42"},
      {"aligned wide", [](CKD_ZTextEntry& e) { e.SetAlignedNumber(123456, 3); }, u"123456"},
      {"gear neutral", [](CKD_ZTextEntry& e) { e.SetGear(0); }, u"N"},
      {"gear reverse", [](CKD_ZTextEntry& e) { e.SetGear(-1); }, u"R"},
      {"gear", [](CKD_ZTextEntry& e) { e.SetGear(4); }, u"4"},
      {"time hms", [](CKD_ZTextEntry& e) { e.FormatTime(3723.0f, 7, nullptr); }, u"01:02:03"},
      {"time lap", [](CKD_ZTextEntry& e) { e.FormatTime(83.456f, 0x0E, nullptr); }, u"01:23:46"},
      {"time thousandths", [](CKD_ZTextEntry& e) { e.FormatTime(83.4567f, 0x16, nullptr); }, u"01:23:457"},
      {"time zero", [](CKD_ZTextEntry& e) { e.FormatTime(0.0f, 7, nullptr); }, u"--:--:--"},
      {"time invalid thousandths", [](CKD_ZTextEntry& e) { e.FormatTime(-1.0f, 0x16, nullptr); }, u"--:--:---"},
      {"time separators", [](CKD_ZTextEntry& e) { e.FormatTime(3723.0f, 7, u"h m"); }, u"01h02m03"},
      {"time pieces run out", [](CKD_ZTextEntry& e) { e.FormatTime(3723.0f, 0x0F, u"h m"); }, u"01h02m0300"},
      {"time no seconds", [](CKD_ZTextEntry& e) { e.FormatTime(3723.0f, 0x09, nullptr); }, u"0100"},
      {"date", [](CKD_ZTextEntry& e) { e.FormatDate(5, 9, 2009, 0xE0); }, u"05/09/2009"},
      {"date day year", [](CKD_ZTextEntry& e) { e.FormatDate(5, 9, 2009, 0xA0); }, u"052009"},
      {"weekday date", [](CKD_ZTextEntry& e) { e.FormatWeekdayDate(1, 5, 9, 2009, 0xC0); }, u"Monday 05/09"},
      {"weekday only", [](CKD_ZTextEntry& e) { e.FormatWeekdayDate(2, 5, 9, 2009, 0); }, u"Tuesday"},
      {"celsius", [](CKD_ZTextEntry& e) { e.SetTemperature(21.6f, 0); }, u"22\u00b0C"},
      {"fahrenheit", [](CKD_ZTextEntry& e) { e.SetTemperature(21.6f, 1); }, u"71\u00b0F"},
  };
  for (const auto& c : cases) {
    CKD_ZTextEntry e;
    c.set(e);
    EXPECT_EQ(c.expected, Text(e)) << c.what;
    EXPECT_TRUE(e.IsChanged()) << c.what;
  }
}

TEST_F(TextEntries, CompoundTextResolvesBothPartsThroughTheGlobalSet) {
  CKD_ZTextEntry a, b, e;
  a.SetId("LAP", 0);
  b.SetId("OF", 0);
  e.SetCompound(a, 3, b);
  EXPECT_EQ(std::u16string(u"Lap 3 laps"), Text(e));
  e.SetCompound(e, 4, b);  // an entry built from its own text
  EXPECT_EQ(std::u16string(u"Lap 3 laps 4 laps"), Text(e));
}

TEST_F(TextEntries, ChangedFlagFollowsWhatTheEntryShows) {
  CKD_ZTextEntry e;
  EXPECT_TRUE(e.IsChanged());
  EXPECT_TRUE(e.IsEmpty());
  e.SetId("LAP", 0);
  e.SetChanged(false);
  e.SetId("lap", 0);  // the same key
  EXPECT_FALSE(e.IsChanged());
  e.SetId("LAP", 1);
  EXPECT_TRUE(e.IsChanged());
  e.SetChanged(false);
  EXPECT_TRUE(e.SetDatabaseText(SKD_ZDbText{CKD_ZID::Compute("OF"), 0}));
  e.SetChanged(false);
  EXPECT_FALSE(e.SetDbText(SKD_ZDbText{CKD_ZID::Compute("OF"), 7}, 0));

  static const char16_t kName[] = u"Rider";
  e.SetString(kName, false);
  EXPECT_TRUE(e.IsChanged());
  EXPECT_EQ(kName, e.GetText());
  e.SetChanged(false);
  e.SetString(kName, false);  // the same borrowed pointer
  EXPECT_FALSE(e.IsChanged());
  e.SetStringChanged(kName, false);
  EXPECT_TRUE(e.IsChanged());
  e.SetString(u"", true);
  EXPECT_FALSE(e.IsEmpty());  // a literal empty text is a text
  EXPECT_EQ(std::u16string(u""), Text(e));
  e.Clear();
  EXPECT_TRUE(e.IsEmpty());
}

TEST_F(TextEntries, BuffersGrowForTheValueAndCopiesOwnTheirText) {
  CKD_ZTextEntry e;
  e.SetNumber(12, 0, 999);
  EXPECT_EQ(4, e.GetCapacity());
  e.SetNumber(12345, 0, 999);
  EXPECT_EQ(std::u16string(u"12345"), Text(e));
  e.SetNumber(-2147483647 - 1, 0x300, 0);
  EXPECT_EQ(std::u16string(u"-2147483648%"), Text(e));

  CKD_ZTextEntry copy(e);
  EXPECT_NE(e.GetText(), copy.GetText());
  EXPECT_EQ(Text(e), Text(copy));
  CKD_ZTextEntry assigned;
  assigned.SetString(u"borrowed", false);
  assigned.Assign(e);
  EXPECT_EQ(Text(e), Text(assigned));
  assigned.SetChanged(false);
  assigned.Assign(e);  // e is still changed
  EXPECT_TRUE(assigned.IsChanged());
  e.SetChanged(false);
  assigned.SetChanged(false);
  assigned.Assign(e);  // same text, same capacity
  EXPECT_FALSE(assigned.IsChanged());

  CKD_ZTextEntry keyed;
  keyed.SetId("LAP", 0);
  assigned.Assign(keyed);
  EXPECT_EQ(std::u16string(u"Lap"), Text(assigned));

  // Long separator pieces get room for every field.
  CKD_ZTextEntry t;
  const std::u16string piece(200, u'x');
  t.FormatTime(3723.0f, 0x0F, (piece + u" " + piece + u" " + piece).c_str());
  EXPECT_EQ(u"01" + piece + u"02" + piece + u"03" + piece + u"00", std::u16string(t.GetText()));
}

}  // namespace
