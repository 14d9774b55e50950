// Record keys, enumeration words, the typed child readers, dates and
// lap-time texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "db_test_support.h"
#include "gamelib/database/master/CDB_Date.h"
#include "gamelib/database/master/CDB_TextEntry.h"
#include "gamelib/database/master/CDB_Weekday.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/master/SDB_Key.h"
#include "orv/Hash.h"

namespace {

// Checks how names become record keys, how typed readers take values from child elements, how
// lap-time texts and day steps are worked out, and what bytes small records save. The key tests
// rebuild the expected value from groups of four characters, packed here with the first in the
// lowest byte and missing ones left zero. The reader tests parse a short XML text and walk its
// children in order, so every expectation belongs to the element reached at that point; adding or
// moving an element shifts the ones after it.
uint32_t Word(const char* four) {
  uint32_t w = 0;
  for (int i = 0; i < 4 && four[i]; ++i) w |= static_cast<uint32_t>(static_cast<unsigned char>(four[i])) << (8 * i);
  return w;
}

TEST(Key, RuleOfTheKey) {
  EXPECT_EQ(static_cast<uint32_t>(SDB_Key("").m_iKey), 0xCFCFCFD0u);
  EXPECT_EQ(SDB_Key("misano"), SDB_Key("MISANO"));
  // Each character loses 0x30 once in upper case: "ABCD" packs to 0x44434241 and gives 0x14131211.
  EXPECT_EQ(static_cast<uint32_t>(SDB_Key("ABCD").m_iKey), Word("ABCD") - 0x30303030u);
  // Later groups are weighted by powers of 0x2F2F2F2F modulo 2^32: the second by the number
  // itself, the third by its square, 0x9DF44AA1. A short group is padded with zero bytes before
  // the subtraction, so "E" counts as 0x45 - 0x30303030 = 0xCFCFD015.
  EXPECT_EQ(static_cast<uint32_t>(SDB_Key("abcdE").m_iKey),
            (Word("ABCD") - 0x30303030u) + (Word("E") - 0x30303030u) * 0x2F2F2F2Fu);
  EXPECT_EQ(static_cast<uint32_t>(SDB_Key("ABCDEFGHI").m_iKey),
            (Word("ABCD") - 0x30303030u) + (Word("EFGH") - 0x30303030u) * 0x2F2F2F2Fu +
                (Word("I") - 0x30303030u) * 0x9DF44AA1u);
  // Only the first 128 characters count.
  std::string longName(128, 'k');
  EXPECT_EQ(SDB_Key(longName.c_str()), SDB_Key((longName + "tail").c_str()));
  SDB_Key wide;
  wide.Set(u"Misano");
  EXPECT_EQ(wide, SDB_Key("misano"));
  EXPECT_EQ(DB::TextKey(static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(DB::TextKey("x"), SDB_Key("x").m_iKey);
}

TEST(Key, SameComputationAsTheEngineNameHash) {
  std::string name;
  // Growing the name by one character a round takes in whole and partial groups of four, up to the
  // 128 characters a key looks at.
  for (int length = 0; length <= 128; ++length) {
    EXPECT_EQ(static_cast<uint32_t>(SDB_Key(name.c_str()).m_iKey), ORV::Hash32(name.c_str())) << length;
    // Every third character is upper case, so the name begins "AbcD" and the two hashes must also
    // fold case alike.
    name.push_back(static_cast<char>('a' + length % 26 - (length % 3 == 0 ? 32 : 0)));
  }
}

class Readers : public DbScratch {};

TEST_F(Readers, EnumerationAndYesNoWords) {
  CKD_AbsXmlElement* root = Root(
      "<r><Weather>rainy</Weather><Weather>WET</Weather><Weather>Snow</Weather>"
      "<B>TRUE</B><B>No</B><B>maybe</B><B/><Mode>onLine_quickrace</Mode><Other>Sunny</Other></r>");
  ASSERT_NE(root, nullptr);
  CKD_AbsXmlElement* e = DB::FirstElement(root);
  struct Case {
    int32_t expected;
    bool read;
  } weather[] = {{3, true}, {1, true}, {-7, false}};
  // Words match in any case. An unknown word returns false and leaves the output, which is why v
  // starts at -7, a value these words don't give.
  for (const Case& c : weather) {
    int32_t v = -7;
    EXPECT_EQ(DB::ReadEnum(&v, e, u"Weather", DB::kWeatherWords), c.read);
    EXPECT_EQ(v, c.expected);
    e = DB::NextElement(e);
  }
  struct BoolCase {
    int expected;  // 2: untouched
    bool read;
  } bools[] = {{1, true}, {0, true}, {2, false}, {2, false}};
  for (const BoolCase& c : bools) {
    bool b = false, untouched = true;
    // For the refused texts, "maybe" and the empty element, the output starts as true, so a reader
    // that stored false would be noticed.
    bool* out = c.expected == 2 ? &untouched : &b;
    EXPECT_EQ(DB::ReadBool(out, e, u"b"), c.read);
    if (c.expected == 2)
      EXPECT_TRUE(untouched);
    else
      EXPECT_EQ(b, c.expected == 1);
    e = DB::NextElement(e);
  }
  int32_t mode = 0;
  EXPECT_TRUE(DB::ReadEnum(&mode, e, u"Mode", DB::kGameModeWords));
  EXPECT_EQ(mode, DB::ONLINE_QUICKRACE);
  e = DB::NextElement(e);
  // Another name leaves the output alone.
  int32_t other = 42;
  float f = 4.5f;
  EXPECT_FALSE(DB::ReadEnum(&other, e, u"Weather", DB::kWeatherWords));
  EXPECT_FALSE(DB::ReadFloat(&f, e, u"Weather"));
  EXPECT_EQ(other, 42);
  EXPECT_EQ(f, 4.5f);
}

TEST_F(Readers, NumbersColoursVectorsTextsAndStrings) {
  CKD_AbsXmlElement* root = Root(
      "<r><F>2.5</F><I>-12</I><U>300</U><F>abc</F>"
      "<C A=\"255\" R=\"1\" G=\"2\" B=\"3\"/><V X=\"1.5\" Y=\"-2\" Z=\"0.25\"/>"
      "<T entry=\"DB_TEXT\" row=\"70000\"/><S>\"quoted\"</S><L>1:02.03</L></r>");
  ASSERT_NE(root, nullptr);
  CKD_AbsXmlElement* e = DB::FirstElement(root);
  float f = 0;
  EXPECT_TRUE(DB::ReadFloat(&f, e, u"f"));
  EXPECT_EQ(f, 2.5f);
  e = DB::NextElement(e);
  int32_t i = 0;
  EXPECT_TRUE(DB::ReadInt(&i, e, u"I"));
  EXPECT_EQ(i, -12);
  e = DB::NextElement(e);
  uint8_t byte = 0;
  EXPECT_TRUE(DB::ReadByte(&byte, e, u"U"));
  // The low byte is kept, not the nearest limit: 300 - 256 = 44.
  EXPECT_EQ(byte, 300 & 0xFF);
  e = DB::NextElement(e);
  // True means that the element's name matched, not that its text was a number; the 2.5 read
  // earlier is overwritten.
  EXPECT_TRUE(DB::ReadFloat(&f, e, u"F"));
  EXPECT_EQ(f, 0.0f);  // not a number reads as 0
  e = DB::NextElement(e);
  SDB_Colour c{};
  EXPECT_TRUE(DB::ReadColour(&c, e, u"C"));
  EXPECT_EQ(c.a, 255);
  EXPECT_EQ(c.r, 1);
  EXPECT_EQ(c.g, 2);
  EXPECT_EQ(c.b, 3);
  e = DB::NextElement(e);
  SDB_Vector v{};
  EXPECT_TRUE(DB::ReadVector(&v, e, u"V"));
  EXPECT_EQ(v.x, 1.5f);
  EXPECT_EQ(v.y, -2.0f);
  EXPECT_EQ(v.z, 0.25f);
  e = DB::NextElement(e);
  CDB_TextEntry t;
  EXPECT_TRUE(DB::ReadText(&t, e, u"T"));
  EXPECT_EQ(t.m_iEntry, SDB_Key("DB_TEXT").m_iKey);
  // The row is cut to 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(t.m_uRow, static_cast<uint16_t>(70000));
  e = DB::NextElement(e);
  // Must start null: ReadString frees the string it finds here before storing its new copy, and
  // the caller releases the last one.
  char* s = nullptr;
  EXPECT_TRUE(DB::ReadString(&s, e, u"S"));
  ASSERT_NE(s, nullptr);
  // Quotation marks in the element are part of the text.
  EXPECT_STREQ(s, "\"quoted\"");
  EXPECT_TRUE(DB::ReadString(&s, e, u"S"));  // the first copy is freed, not leaked
  DB::FreeString(s);
  e = DB::NextElement(e);
  float lap = 0;
  EXPECT_TRUE(DB::ReadLapTime(&lap, e, u"L"));
  EXPECT_FLOAT_EQ(lap, 62.0309f);
}

TEST(LapTime, Texts) {
  // Each result carries an extra 0.0009: "12:34.56" is 12 * 60 + 34 + 0.56 + 0.0009. A third
  // decimal is dropped, and a letter ends the reading with what was read so far, so "01:23x45"
  // keeps 83 and "01:xx.45" keeps 60. Other punctuation may separate the numbers, as in "9-59;99".
  struct Case {
    const char* text;
    float seconds;
  } cases[] = {
      {"12:34.56", 754.5609f}, {"1:02.03", 62.0309f}, {"01'23\"45", 83.4509f}, {"abc", 0.0009f},
      {"", 0.0009f},           {"1:23.456", 83.4509f}, {"01:23x45", 83.0009f}, {"01:xx.45", 60.0009f},
      {"9-59;99", 599.9909f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(DB::LapTimeFromText(c.text), c.seconds) << c.text;
}

TEST(Date, DaySteps) {
  // Leap years follow the century rule: 2000 has a 29 February, 1900 has none. A day of 0 stays
  // where it is.
  struct Case {
    CDB_Date from;
    int32_t days;
    CDB_Date to;
  } cases[] = {
      {{31, 12, 2008}, 1, {1, 1, 2009}},   {{28, 2, 2008}, 1, {29, 2, 2008}}, {{28, 2, 1900}, 1, {1, 3, 1900}},
      {{1, 3, 2000}, -1, {29, 2, 2000}},   {{0, 5, 2007}, 1, {0, 5, 2007}},   {{1, 1, 2009}, -1, {31, 12, 2008}},
      {{30, 4, 2007}, 1, {1, 5, 2007}},    {{1, 3, 2007}, -1, {28, 2, 2007}}, {{1, 1, 2007}, 365, {1, 1, 2008}},
      {{5, 13, 2007}, 1, {5, 13, 2007}},  // a month no calendar has never moves
  };
  for (const Case& c : cases) {
    CDB_Date before = c.from;
    EXPECT_TRUE(c.from.AddDays(c.days) == c.to) << int(c.from.m_uDay) << "/" << int(c.from.m_uMonth);
    // Subtracting the same count must lead back, for negative counts too: 1 March 2000 less -1
    // days follows 29 February. Unset dates and months above 12 are excused.
    EXPECT_TRUE(c.to.SubtractDays(c.days) == c.from || c.to.IsUnset() || c.to.m_uMonth > 12);
    EXPECT_TRUE(c.from == before);  // AddDays leaves the date itself alone
  }
}

TEST_F(Readers, DateAndWeekdayTexts) {
  CKD_AbsXmlElement* root = Root(
      "<r><D>14/9/2008</D><D>3/13/2008</D><D>3/0/2008</D><D>garbage</D><D/>"
      "<W>friday</W><W>Someday</W></r>");
  ASSERT_NE(root, nullptr);
  CKD_AbsXmlElement* e = DB::FirstElement(root);
  CDB_Date d(1, 1, 2007);
  // The text is day, month, year, so 14/9/2008 is 14 September.
  EXPECT_TRUE(DB::ReadDate(&d, e, u"D"));
  EXPECT_TRUE(d == CDB_Date(14, 9, 2008));
  // Months outside 1-12, texts without three numbers and empty elements
  // leave the date as it was.
  for (int i = 0; i < 4; ++i) {
    e = DB::NextElement(e);
    // The reader still returns true for these texts, so its result can't tell a caller that the
    // date was taken.
    EXPECT_TRUE(DB::ReadDate(&d, e, u"D"));
    EXPECT_TRUE(d == CDB_Date(14, 9, 2008)) << i;
  }
  e = DB::NextElement(e);
  CDB_Weekday w;
  EXPECT_TRUE(DB::ReadWeekday(&w, e, u"W"));
  EXPECT_EQ(w.m_iWeekday, 4);
  e = DB::NextElement(e);
  // An unknown day name also returns true and keeps the earlier Friday.
  EXPECT_TRUE(DB::ReadWeekday(&w, e, u"W"));
  EXPECT_EQ(w.m_iWeekday, 4);
}

TEST(SmallRecords, SaveForms) {
  CDB_Date d(29, 2, 2008);
  CDB_TextEntry t;
  t.m_iEntry = -5, t.m_uRow = 7;
  uint8_t image[16] = {};
  uint32_t written = 0;
  ASSERT_TRUE(d.Save(0, image, sizeof image, &written));
  EXPECT_EQ(written, 4u);
  EXPECT_EQ(image[0], 29);
  EXPECT_EQ(image[1], 2);
  // The year is stored low byte first: 2008 is 0x07D8, so 0xD8 comes before 0x07.
  EXPECT_EQ(image[2] | image[3] << 8, 2008);
  ASSERT_TRUE(t.Save(0, image, sizeof image, &written));
  // Save sets the count and does not add to it: 8 here, not 4 + 8.
  EXPECT_EQ(written, 8u);
  CDB_TextEntry back;
  ASSERT_TRUE(back.Load(0, image, written, nullptr));
  EXPECT_EQ(back.m_iEntry, -5);
  EXPECT_EQ(back.m_uRow, 7);
}

}  // namespace
