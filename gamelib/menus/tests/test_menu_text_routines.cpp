// The menus' shared text routines: times, dates (and their empty forms),
// the race sessions' text columns and lengths in miles.
#include <gtest/gtest.h>

#include <string>

#include "gamelib/database/master/CDB_Date.h"
#include "gamelib/menus/base/MenuTextRoutines.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZTextDictionarySet.h"
#include "libs/plyxplayer/ZTextEntry.h"

namespace {

// The literal, or "KEY[column]" for the keys these routines use.
std::string MenuTextShows(const CKD_ZTextEntry& t) {
  if (t.IsLiteral()) {
    std::string out;
    for (const char16_t* s = t.GetText(); s && *s; ++s) out += static_cast<char>(*s);
    return out;
  }
  for (const char* key : {"EMPTY_STRING", "RACE_SESSION", "RACE_SESSION_TITLE"})
    if (CKD_ZID(key).Get() == t.GetKey()) return std::string(key) + "[" + std::to_string(t.GetColumn()) + "]";
  return "?";
}

TEST(MenuTextRoutines, TimesAndDates) {
  CKD_ZTextEntry text;
  SetTimeText(text, 5, 4, 3);
  EXPECT_EQ(MenuTextShows(text), "03:04:05");
  SetTimeText(text, 59, 59, 0);
  EXPECT_EQ(MenuTextShows(text), "00:59:59");

  FormatDateText(text, CDB_Date(7, 3, 2009));
  EXPECT_EQ(MenuTextShows(text), "07/03/2009");
  for (const CDB_Date& unset : {CDB_Date(0, 3, 2009), CDB_Date(7, 0, 2009), CDB_Date(7, 3, 0)}) {
    FormatDateText(text, unset);
    EXPECT_EQ(MenuTextShows(text), "EMPTY_STRING[3]");
  }

  SetWeekdayDateText(text, 2, -1, -1, -1);
  EXPECT_EQ(MenuTextShows(text), "EMPTY_STRING[3]");
  // Only one part missing: the date is still written.
  SetWeekdayDateText(text, 2, 7, 3, -1);
  EXPECT_NE(MenuTextShows(text), "EMPTY_STRING[3]");
  SetWeekdayDateText(text, 2, 7, 3, 2009);
  EXPECT_NE(MenuTextShows(text).find("07/03/2009"), std::string::npos) << MenuTextShows(text);
}

TEST(MenuTextRoutines, RaceSessionColumns) {
  const struct {
    int32_t session;
    uint16_t column;
  } kCases[] = {{3, 2}, {4, 3}, {5, 1}, {6, 4}, {9, 7}, {12, 10}, {2, 0}, {13, 0}, {0, 0}, {-4, 0}};
  CKD_ZTextEntry text;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.session);
    SetRaceSessionText(text, c.session);
    EXPECT_EQ(MenuTextShows(text), "RACE_SESSION[" + std::to_string(c.column) + "]");
    SetRaceSessionTitleText(text, c.session);
    EXPECT_EQ(MenuTextShows(text), "RACE_SESSION_TITLE[" + std::to_string(c.column) + "]");
  }
}

}  // namespace

// A track's length from the dictionaries, in kilometres, read in miles with
// the dictionaries' mile unit; what is not a number of kilometres stays.
TEST(MenuTextRoutines, LengthsInMiles) {
  std::string mile;
  for (const char16_t* s = CKD_ZTextDictionarySet::CurrentText(CKD_ZID("MEASURE_UNITS").Get(), 3); s && *s; ++s)
    mile += static_cast<char>(*s);
  const struct {
    const char16_t* kilometres;
    const char* miles;  // null: not a length in kilometres
  } kCases[] = {
      {u"2.2 km", "1.4 "},   {u"1.0 km", "0.6 "},  {u"5,43 km", "3,37 "}, {u"12km", "7.5"},
      {u" 4.8 KM ", "3.0 "}, {u"km", nullptr},     {u"2.2", nullptr},     {u"2.2 mi", nullptr},
      {u"2. km", nullptr},   {u"", nullptr},       {u"a 2.2 km", nullptr}, {u"2.2 km long", nullptr},
  };
  for (const auto& c : kCases) {
    CKD_ZTextEntry text;
    text.SetId("EMPTY_STRING", 3);
    EXPECT_EQ(SetLengthInMiles(text, c.kilometres), c.miles != nullptr);
    EXPECT_EQ(MenuTextShows(text), c.miles ? std::string(c.miles) + mile : "EMPTY_STRING[3]");
  }
  CKD_ZTextEntry text;
  EXPECT_FALSE(SetLengthInMiles(text, nullptr));
}
