// The four save managers, their headers and the headers' display texts.
#include <gtest/gtest.h>

#include <vector>

#include "gamelib/files/saves/SaveMngBikeSettings.h"
#include "gamelib/files/saves/SaveMngGhosts.h"
#include "gamelib/files/saves/SaveMngSettWeekChamp.h"
#include "gamelib/files/saves/SaveMngTelemetry.h"
#include "gamelib/files/saves/SHeaderChamp.h"
#include "gamelib/files/saves/SHeaderGameSett.h"
#include "gamelib/files/saves/SHeaderGhosts.h"
#include "gamelib/files/saves/SHeaderTelemetry.h"
#include "gamelib/files/saves/SHeaderWeekEnd.h"
#include "gamelib/files/saves/SaveHeaderSource.h"
#include "gamelib/files/tests/test_save_util.h"

namespace {

// Checks the texts and images of the save headers and the fixed tables of the four managers. A
// header takes its values from the game side through Stamp or from an image through Load, and both
// ways rebuild its display texts from those values. An unused header shows placeholder texts
// instead. The header source and the master data object are shared by the whole process, so a test
// that sets one puts it back to null before its local object goes away.
TEST(SlotText, FormatsTimesAndDates) {
  struct Case {
    float t;
    // The bits pick the fields: 7 gives hours, minutes and seconds, 0x0E gives minutes, seconds
    // and hundredths, and 0x14 gives seconds and milliseconds. Hundredths are rounded, so 83.456
    // ends in 46. Zero and negative times give dashes in the same pattern.
    uint32_t flags;
    // Null means colons. Otherwise the first character follows the first field and the third
    // follows the second, so "h m" gives 01h02m03; with only "h" the last two fields run together.
    const char* separators;
    const char* expected;
  } cases[] = {
      {3723.f, 7, nullptr, "01:02:03"},
      {83.456f, 0x0E, nullptr, "01:23:46"},
      {83.456f, 0x0E, "' .", "01'23.46"},
      {0.f, 7, nullptr, "--:--:--"},
      {-1.f, 0x0E, "' .", "--'--.--"},
      {-3661.f, 7, nullptr, "--:--:--"},
      {3723.f, 7, "h m", "01h02m03"},
      {3723.f, 7, "h", "01h0203"},
      {1.25f, 0x14, nullptr, "01:250"},
      {-5.f, 0x14, nullptr, "--:---"},
  };
  for (const Case& c : cases) {
    CKD_SlotText text;
    text.FormatTime(c.t, c.flags, c.separators);
    EXPECT_TRUE(text.IsLiteral(c.expected)) << c.expected;
  }
  CKD_SlotText date;
  date.FormatDate(5, 9, 2009, 0xE0);
  EXPECT_TRUE(date.IsLiteral("05/09/2009"));
  // 0xA0 is 0xE0 without 0x40, the month bit. The slashes go with it, which leaves day and year
  // joined.
  date.FormatDate(5, 9, 2009, 0xA0);
  EXPECT_TRUE(date.IsLiteral("052009"));
}

// No slot objects are created here, so names, kinds and type tables must be in place once a
// manager is constructed.
TEST(SaveManagers, FixedConfiguration) {
  CKD_SaveMngSettWeekChamp progression;
  CKD_SaveMngGhosts ghosts;
  CKD_SaveMngBikeSettings bikes;
  CKD_SaveMngTelemetry telemetry;
  struct Case {
    CKD_SaveMngBase* m;
    const char16_t* name;
    int kind;
    // Pairs of type id and slot count. The seven bike ids are 256 + 1 to 256 + 7.
    std::vector<std::pair<uint16_t, uint16_t>> types;
  } cases[] = {
      {&progression, u"Game progression", 2, {{0, 1}, {1, 3}, {2, 3}}},
      {&ghosts, u"Training ghosts", 1, {{48, 15}, {80, 15}}},
      {&bikes, u"Bike settings", 3, {{257, 15}, {258, 15}, {259, 15}, {260, 15}, {261, 15}, {262, 15}, {263, 15}}},
      {&telemetry, u"Telemetry", 4, {{8, 40}}},
  };
  for (auto& c : cases) {
    EXPECT_EQ(std::u16string(c.m->GetSaveName()), c.name);
    EXPECT_EQ(std::u16string(c.m->GetDisplayName()), c.name);
    EXPECT_EQ(c.m->GetSaveKind(), c.kind);
    for (auto [id, count] : c.types) {
      c.m->SelectType(id);
      EXPECT_EQ(c.m->GetCurrentTypeId(), id);
      EXPECT_EQ(c.m->GetCurrentTypeSlotCount(), count);
    }
  }
}

TEST(SaveManagers, HeadersStoreThemselvesOnlyForTheirTypeIds) {
  CKD_SHeaderChamp champ;
  EXPECT_EQ(champ.GetSize(1), 0u);
  std::vector<uint8_t> image(64);
  // Starts at a value Save cannot produce here, which shows that a save of nothing still reports
  // its zero bytes.
  uint32_t written = 99;
  EXPECT_TRUE(champ.Save(1, image.data(), 64, &written));
  EXPECT_EQ(written, 0u);
  // The common part takes 28 bytes and the championship fields 40 more, 68 in all, but only under
  // type id 2.
  EXPECT_EQ(champ.GetSize(2), 28u + 10 * 4);

  CKD_SHeaderBikeSettings bike;
  // 263 is the last bike type. The same number without 256 is a foreign id, and the header then
  // takes no room.
  EXPECT_EQ(bike.GetSize(256 + 7), 28u + 12 + 4);
  EXPECT_EQ(bike.GetSize(7), 0u);
  CKD_SHeaderGhosts ghost;
  EXPECT_EQ(ghost.GetSize(48), ghost.GetSize(80));
  EXPECT_EQ(ghost.GetSize(8), 0u);
}

TEST(SaveManagers, UnusedHeadersShowEmptyTexts) {
  CKD_SHeaderGhosts ghost;
  for (const CKD_SlotText* t : {&ghost.m_oTrack, &ghost.m_oRider, &ghost.m_oTeam, &ghost.m_oBike})
    EXPECT_TRUE(t->IsId("EMPTY_STRING", 1));
  // The unset lap time is -1, and a negative time is formatted as dashes with the lap separators.
  EXPECT_TRUE(ghost.m_oLapTime.IsLiteral("--'--.--"));
  EXPECT_EQ(ghost.m_fLapTime, -1.0f);

  CKD_SHeaderWeekEnd weekend;
  EXPECT_TRUE(weekend.m_oDate.IsId("EMPTY_STRING", 3));
  EXPECT_TRUE(weekend.m_oTime.IsLiteral("--:--:--"));
  EXPECT_TRUE(weekend.m_oSession.IsId("EMPTY_STRING", 1));
  // The stored session starts at 1 even though its text is empty, so an empty text does not mean a
  // zero field.
  EXPECT_EQ(weekend.m_iRaceSession, 1);
}

// The time fields come from a save file: any values make a time text,
// without overflowing on the way.
TEST(SaveManagers, TimeTextOfAnyLoadedFields) {
  // The using declaration makes the text builder callable from the test, so fields can be set
  // directly without building an image.
  struct Probe : CKD_SHeaderGameSett {
    using CKD_SHeaderDated::BuildDateTexts;
  };
  // The second and third rows would overflow a 32-bit count of seconds: 738197504 hours alone are
  // 2657511014400 seconds. The lowest int32 is written as a subtraction because its positive
  // counterpart does not fit in an int.
  const int32_t cases[][3] = {{3, 2, 1}, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, {-0x7FFFFFFF - 1, 60, 738197504}};
  for (const auto& c : cases) {
    Probe header;
    header.m_bUsed = true;
    header.m_iSecond = c[0];
    header.m_iMinute = c[1];
    header.m_iHour = c[2];
    header.BuildDateTexts();
    // Only the ordinary row has a known text; the extreme rows just have to get through the call.
    if (c[0] == 3) {
      EXPECT_TRUE(header.m_oTime.IsLiteral("01:02:03"));
    }
  }
}

TEST(SaveManagers, CreateSlotObjectsOnceAndBikeHeadersByCurrentType) {
  // Declared before the manager so that it is destroyed after it.
  CFakeSlotData data;
  CKD_SaveMngBase::SetMasterDataObject(&data);
  CKD_SaveMngBikeSettings bikes;
  bikes.CreateSlotObjects();
  CKD_SlotHeader* first = bikes.GetSlotHeader(260, 3);
  ASSERT_NE(first, nullptr);
  // A second call must keep the existing headers; new ones would leave earlier pointers such as
  // first dangling.
  bikes.CreateSlotObjects();
  EXPECT_EQ(bikes.GetSlotHeader(260, 3), first);
  bikes.SelectType(260);
  EXPECT_EQ(bikes.GetCurrentTypeHeader(3), first);
  EXPECT_NE(bikes.GetCurrentTypeHeader(3), bikes.GetSlotHeader(259, 3));
  // Fifteen slots are numbered 0 to 14, so 15 is the first index past the end and gives null.
  EXPECT_EQ(bikes.GetCurrentTypeHeader(15), nullptr);
  bikes.FreeSlotObjects();
  EXPECT_FALSE(bikes.HasSlotObjects());
  // The headers are gone and first must not be used any more; the lookup answers null instead of
  // an old pointer.
  EXPECT_EQ(bikes.GetSlotHeader(260, 3), nullptr);
  CKD_SaveMngBase::SetMasterDataObject(nullptr);
}

// A game side that knows one track, rider and team.
struct CFakeSource : IKD_SaveHeaderSource {
  // Becomes the return value of GetBikeSettingsStamp, false standing for no selected entry.
  bool bikeSelected = true;
  bool GetGhostStamp(SKD_GhostStamp* s) override {
    s->trackId = 11, s->riderId = 22, s->flag = true, s->lapTime = 95.5f;
    return true;
  }
  bool GetBikeSettingsStamp(SKD_BikeSettingsStamp* s) override {
    s->trackId = 11, s->teamId = 33, s->weather = 2;
    return bikeSelected;
  }
  bool GetTelemetryStamp(SKD_TelemetryStamp*) override { return false; }
  bool GetWeekEndStamp(SKD_WeekEndStamp* s) override {
    s->trackId = 11, s->riderId = 22, s->teamId = 33, s->riderLevel = 2, s->raceSession = 10, s->weather = 1;
    return true;
  }
  bool GetChampStamp(SKD_ChampStamp* s) override {
    s->topRiders[1] = 22;  // only the second place is known
    s->eventId = 5, s->raceSession = 0;
    return true;
  }
  // Answers for one known id and leaves the text untouched for others. The id becomes the database
  // key, so a test can read back which id was looked up.
  bool Name(int32_t id, int32_t want, CKD_SlotText* t) {
    if (id != want) return false;
    t->SetDbText(1, static_cast<uint32_t>(id), 1);
    return true;
  }
  bool SetTrackName(int32_t id, CKD_SlotText* t) override { return Name(id, 11, t); }
  bool SetRiderName(int32_t id, CKD_SlotText* t) override { return Name(id, 22, t); }
  bool SetTeamName(int32_t id, CKD_SlotText* t) override { return Name(id, 33, t); }
  // The lookup goes by rider, not by team, hence 22 and not 33.
  bool SetRiderTeamName(int32_t id, CKD_SlotText* t) override { return Name(id, 22, t); }
  // Always fails, which makes the ghost header fall back to the empty bike text.
  bool SetRiderBikeName(int32_t, CKD_SlotText*) override { return false; }
  bool SetChampEvent(int32_t id, CKD_SlotText* name, CKD_SlotText* date) override {
    name->SetDbText(2, static_cast<uint32_t>(id), 0);
    date->FormatDate(1, 4, 2007, 0xE0);
    return true;
  }
};

TEST(SaveManagers, StampsTakeTheGameStateAndTextsFollowLoads) {
  CFakeSource source;
  KD_SetSaveHeaderSource(&source);

  CKD_SHeaderGhosts ghost;
  ghost.Stamp();
  EXPECT_TRUE(ghost.m_bUsed);
  EXPECT_EQ(ghost.m_oTrack.GetKind(), CKD_SlotText::KIND_DB_TEXT);
  EXPECT_EQ(ghost.m_oRider.GetDbKey(), 22u);
  EXPECT_TRUE(ghost.m_oBike.IsId("EMPTY_STRING", 1));
  EXPECT_TRUE(ghost.m_oLapTime.IsLiteral("01'35.50"));

  CKD_SHeaderWeekEnd weekend;
  weekend.Stamp();
  // The text index differs from the stored number: session 10 shows as entry 8.
  EXPECT_TRUE(weekend.m_oSession.IsId("RACE_SESSION", 8));
  EXPECT_TRUE(weekend.m_oLevel.IsId("RIDER_LEVEL", 2));
  EXPECT_EQ(weekend.m_oDate.GetKind(), CKD_SlotText::KIND_LITERAL);

  CKD_SHeaderChamp champ;
  // The source fills only the second place, so this 7 must survive the stamp. Its text is still
  // empty because the source knows no rider 7.
  champ.m_aiTopRiders[0] = 7;
  champ.Stamp();
  EXPECT_EQ(champ.m_aiTopRiders[0], 7);
  EXPECT_EQ(champ.m_aiTopRiders[1], 22);
  EXPECT_TRUE(champ.m_oSession.IsId("EMPTY_STRING", 1));
  EXPECT_TRUE(champ.m_oEventDate.IsLiteral("01/04/2007"));
  EXPECT_TRUE(champ.m_aoRiders[0].IsId("EMPTY_STRING", 1));

  // A loaded header rebuilds its texts from the loaded values.
  std::vector<uint8_t> image(weekend.GetSize(1));
  ASSERT_TRUE(weekend.Save(1, image.data(), static_cast<uint32_t>(image.size()), nullptr));
  CKD_SHeaderWeekEnd loaded;
  // The source must still be set here, since the track text is looked up again from the loaded id
  // 11.
  ASSERT_TRUE(loaded.Load(1, image.data(), static_cast<uint32_t>(image.size()), nullptr));
  EXPECT_TRUE(loaded.m_oSession.IsId("RACE_SESSION", 8));
  EXPECT_EQ(loaded.m_oTrack.GetDbKey(), 11u);

  // Bike settings without a selected garage entry: nothing to describe.
  CKD_SHeaderBikeSettings bike;
  bike.Stamp();
  EXPECT_TRUE(bike.m_bUsed);
  EXPECT_TRUE(bike.m_oWeather.IsId("WEATHER_CONDITION", 2));
  source.bikeSelected = false;
  bike.Stamp();
  EXPECT_FALSE(bike.m_bUsed);
  // A refused stamp also clears the fields: the team was 33 after the first stamp.
  EXPECT_EQ(bike.m_iTeamId, 0);

  // The source is a local object, so the shared pointer must not outlive this test.
  KD_SetSaveHeaderSource(nullptr);
}

}  // namespace
