// Time displays: the parts a lap or gap time shows, the sign in the minute
// bar's place when zero minutes hide, differences taken in whole
// hundredths, the empty time, the five-column time model, and standing
// rows choosing between status and gap.
#include <gtest/gtest.h>

#include <string>

#include "gamelib/menus/toolkit/ZTK_TimeModel.h"
#include "gamelib/menus/widgets/CKD_ZOChampionshipRankingRow.h"
#include "gamelib/menus/widgets/CKD_ZOStandingRow.h"
#include "gamelib/menus/widgets/CKD_ZOTime.h"
#include "libs/plyxplayer/ZID.h"

namespace {

// A text as the tests read it: the literal, or "KEY" of a few known keys
// with its column, "-" when inactive.
std::string Shows(CVOS_ZOText& t) {
  // The inactive check comes first, so a part that is switched off reads "-" even if it still
  // holds a text or key.
  if (!t.IsActiveWish()) return "-";
  if (t.IsLiteral()) {
    std::string out;
    // Narrowing each UTF-16 unit to a char is enough here because the expected literals are plain
    // digits.
    for (const char16_t* s = t.GetText(); s && *s; ++s) out += static_cast<char>(*s);
    return out;
  }
  for (const char* key : {"EMPTY_STRING", "APOSTROPHE", "PLUS", "MINUS"})
    if (CKD_ZID(key).Get() == t.GetKey()) return std::string(key) + "[" + std::to_string(t.GetColumn()) + "]";
  // A key outside the four above reads "?", so an unexpected key fails the comparison with a
  // readable string.
  return "?";
}

// The order is sign, minutes, separator, seconds, hundredths, and the expected strings below
// depend on it.
std::string Parts(CKD_ZOTime& w) {
  return Shows(w.Sign()) + " " + Shows(w.Minutes()) + " " + Shows(w.Separator()) + " " + Shows(w.Seconds()) + " " +
         Shows(w.Hundredths());
}

// Times are rounded to whole hundredths before they are split: 83.456 becomes 8346, shown as 01,
// 23 and 46. The sign follows the rounded value, so -0.004 reads as a plus zero. With zero minutes
// hidden, 12.5 leaves the sign and minutes parts inactive and puts PLUS where the apostrophe was,
// while 75.0 has a minute to show and returns to the full layout.
TEST(TimeDisplays, LapAndGapTimes) {
  const struct {
    bool gap;
    float seconds;
    const char* parts;
  } cases[] = {
      {false, 83.456f, "PLUS[0] 01 APOSTROPHE[0] 23 46"},
      {false, -0.004f, "PLUS[0] 00 APOSTROPHE[0] 00 00"},
      {false, -61.5f, "MINUS[0] 01 APOSTROPHE[0] 01 50"},
      {true, 12.5f, "- - PLUS[0] 12 50"},
      {true, -3.25f, "- - MINUS[0] 03 25"},
      {true, 75.0f, "PLUS[0] 01 APOSTROPHE[0] 15 00"},
      {false, CKD_ZOTime::kNoTime, "- EMPTY_STRING[6] APOSTROPHE[0] EMPTY_STRING[6] EMPTY_STRING[6]"},
  };
  for (const auto& c : cases) {
    // Each case gets a new widget, so the minutes setting of a gap case cannot carry over to a
    // later lap case.
    CKD_ZOTime w("MOV_time");
    if (c.gap) w.SetAlwaysShowMinutes(false);
    w.SetTime(c.seconds);
    EXPECT_EQ(c.parts, Parts(w)) << c.seconds;
  }
  // With both the sign and zero minutes off, the separator has nothing to stand in for and goes
  // inactive too.
  CKD_ZOTime noSign;
  noSign.SetShowSign(false);
  noSign.SetAlwaysShowMinutes(false);
  noSign.SetTime(12.5f);
  EXPECT_EQ("- - - 12 50", Parts(noSign));

  CKD_ZOTime diff;
  diff.SetTimeDifference(83.456f, 82.1f);  // 8346 - 8210 hundredths
  EXPECT_EQ("PLUS[0] 00 APOSTROPHE[0] 01 36", Parts(diff));
}

// GetItemText returns false for a column with nothing to show. The entry t is reused throughout,
// so the result is asserted before t is read; otherwise a text from an earlier call could be
// checked.
TEST(TimeDisplays, TimeModelColumns) {
  ZTK_TimeModel m;
  CKD_ZTextEntry t;
  m.SetTime(75.25f);
  EXPECT_EQ(1, m.GetMinutes());
  EXPECT_EQ(15, m.GetSeconds());
  EXPECT_EQ(250, m.GetMilliseconds());
  ASSERT_TRUE(m.GetItemText(0, ZTK_TimeModel::kMinuteBar, t));
  EXPECT_EQ(CKD_ZID("APOSTROPHE").Get(), t.GetKey());
  ASSERT_TRUE(m.GetItemText(0, ZTK_TimeModel::kMilliseconds, t));
  EXPECT_EQ(std::u16string(u"250"), std::u16string(t.GetText()));
  EXPECT_FALSE(m.GetItemText(0, ZTK_TimeModel::kSign, t));  // no sign asked

  m.SetShowSign(true);
  // -3.5 has zero minutes, which the hiding step below relies on. The minus then moves to the
  // minutes column and the bar goes empty, unlike CKD_ZOTime, which puts the sign in the
  // separator's place.
  m.SetTime(-3.5f);
  ASSERT_TRUE(m.GetItemText(0, ZTK_TimeModel::kSign, t));
  EXPECT_EQ(CKD_ZID("MINUS").Get(), t.GetKey());
  m.SetHideZeroMinutes(true);
  EXPECT_FALSE(m.GetItemText(0, ZTK_TimeModel::kMinuteBar, t));
  ASSERT_TRUE(m.GetItemText(0, ZTK_TimeModel::kMinutes, t));  // the sign in the minutes' place
  EXPECT_EQ(CKD_ZID("MINUS").Get(), t.GetKey());

  m.SetTime(ZTK_TimeModel::kEmpty);
  // Zero minutes must show again here, since the loop expects a text in the minutes column as
  // well.
  m.SetHideZeroMinutes(false);
  for (int c : {ZTK_TimeModel::kMilliseconds, ZTK_TimeModel::kSeconds, ZTK_TimeModel::kMinutes}) {
    ASSERT_TRUE(m.GetItemText(0, c, t)) << c;
    EXPECT_EQ(CKD_ZID("EMPTY_STRING").Get(), t.GetKey()) << c;
    EXPECT_EQ(6, t.GetColumn()) << c;
  }
}

// A delay of zero must not turn the entry into a literal, whereas a nonzero one does.
TEST(TimeDisplays, LapsBehindTextCarriesTheCount) {
  CKD_ZTextEntry t;
  t.SetId("UNCHANGED", 0);
  SetLapsDelay(t, 0);
  EXPECT_FALSE(t.IsLiteral());
  SetLapsDelay(t, 2);
  ASSERT_TRUE(t.IsLiteral());
  EXPECT_NE(std::u16string::npos, std::u16string(t.GetText()).find(u"2"));
  // A negative count must still carry its digits; the search ignores whatever surrounds them.
  SetLapsDelay(t, -17);
  EXPECT_NE(std::u16string::npos, std::u16string(t.GetText()).find(u"17"));
}



// Positions count from zero in the data and from one on screen, so 4 shows "5" and -1 shows the
// minus key. Being laps behind or not finishing swaps the gap for the status, and the two are
// never active together in these cases.
TEST(StandingRows, StatusOrGapByTheRidersState) {
  const struct {
    const char* what;
    int position, lapsBehind;
    bool dnf, running;
    float gap;
    const char* pos;
    bool status, gapShown;
  } cases[] = {
      {"leader", 0, 0, false, false, 0.0f, "1", false, true},
      {"two laps behind", 4, 2, false, false, 0.0f, "5", true, false},
      {"out", 7, 0, true, false, 0.0f, "8", true, false},
      {"no position", -1, 0, false, false, 1.5f, "MINUS[0]", false, true},
  };
  for (const auto& c : cases) {
    CKD_ZOStandingRow row("MOV_row");
    SKD_ZOStandingRowData d;
    d.position = c.position;
    d.lapsBehind = c.lapsBehind;
    d.didNotFinish = c.dnf;
    d.stillRunning = c.running;
    d.gap = c.gap;
    d.time = 90.0f;
    row.SetRow(d);
    EXPECT_EQ(c.pos, Shows(row.Position())) << c.what;
    EXPECT_EQ(c.status, row.Status().IsActiveWish()) << c.what;
    EXPECT_EQ(c.gapShown, row.Gap().IsActiveWish()) << c.what;
  }
  CKD_ZOStandingRow row;
  SKD_ZOStandingRowData d;
  d.lapsBehind = 2;
  row.SetRow(d);
  EXPECT_TRUE(row.Status().IsLiteral());
  EXPECT_NE(std::u16string::npos, std::u16string(row.Status().GetText()).find(u"2"));
  EXPECT_FALSE(row.Logo().IsActiveWish());
  CVOS_ZOBitmap::CKD_ZOBitmapData logos[3];
  row.Logo().SetMaxItemNr(logos, 3);
  // With three bitmaps the valid items are 0 to 2, so this picks the last one. The same row showed
  // no logo before the bitmaps and this number were set.
  d.logoItem = 2;
  row.SetRow(d);
  EXPECT_TRUE(row.Logo().IsActiveWish());
  EXPECT_EQ(2u, row.Logo().GetCurrentItem());
  // With this set, clearing the row makes the time inactive.
  row.SetHideMissingTime(true);
  row.ClearRow();
  EXPECT_FALSE(row.Time().IsActiveWish());
  EXPECT_FALSE(row.Logo().IsActiveWish());
}

TEST(StandingRows, ChampionshipRowsAndEventColumns) {
  CKD_ZOChampionshipRankingRow row("MOV_rank");
  row.ClearRow();
  EXPECT_EQ("MINUS[0]", Shows(row.Position()));
  EXPECT_EQ("EMPTY_STRING[0]", Shows(row.Total()));
  EXPECT_FALSE(row.Logo().IsActiveWish());
  SKD_ZOChampionshipRankingRowData d;
  // Unlike the standing row's position, this one is shown as given: 3 reads "3".
  d.position = 3;
  d.points = 120;
  d.logoItem = 2;
  row.SetRow(d);
  EXPECT_EQ("3", Shows(row.Position()));
  EXPECT_EQ("120", Shows(row.Total()));
  EXPECT_TRUE(row.Logo().IsActiveWish());

  // No result and no points are told apart by the column of the same key: -1 gives column 0, while
  // zero points give column 9.
  const struct {
    int race1, race2;
    const char* shown1;
    const char* shown2;
  } cases[] = {{25, 0, "25", "EMPTY_STRING[9]"}, {-1, 3, "EMPTY_STRING[0]", "3"}};
  // The row is reused, so the second case also shows that new results replace the earlier ones.
  for (const auto& c : cases) {
    SKD_ZOChampionshipEventData e;
    e.race1 = c.race1;
    e.race2 = c.race2;
    row.SetEventColumn(e, 1);
    EXPECT_EQ(c.shown1, Shows(row.Points(1, 0)));
    EXPECT_EQ(c.shown2, Shows(row.Points(1, 1)));
  }
  // The indices count from zero but the names from one: event 1, race 0 is track2_r1.
  EXPECT_STREQ("TXT_track2_r1", row.Points(1, 0).GetName());
  // The last case left "3" in this field, so the empty text below can only come from the clearing.
  row.ClearEventColumn(1);
  EXPECT_EQ("EMPTY_STRING[0]", Shows(row.Points(1, 1)));
}

}  // namespace
