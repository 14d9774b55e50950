// The master object: game mode rules, the member walk by save category,
// the profile through the progression save manager, and the whole load
// from the staged Data.mix through the game's file system.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "db_test_support.h"
#include "gamelib/database/unlocks/CDB_AwardMng.h"
#include "gamelib/database/online/CDB_ELOMng.h"
#include "gamelib/database/master/CDB_GameConfig.h"
#include "gamelib/database/unlocks/CDB_LockableItem.h"
#include "gamelib/database/master/CDB_LoadingSet.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/weekend/CDB_RaceAdviceCategoryList.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/weekend/CDB_Championship.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/unlocks/CDB_CheatList.h"
#include "gamelib/database/roster/CDB_GhostStaffList.h"
#include "gamelib/database/telemetry/CDB_TelemetryMng.h"
#include "gamelib/database/unlocks/CDB_VirtualShop.h"
#include "gamelib/database/roster/CDB_TeamMng.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/roster/CDB_VehicleMng.h"
#include "gamelib/database/roster/CDB_VehicleSettingsMng.h"
#include "gamelib/database/master/DBArray.h"
#include "libs/physics/ParameterSet.h"
#include "gamelib/database/tests/GameFolder.h"
#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/files/saves/SaveHeaderSource.h"
#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/files/saves/SlotMng.h"
#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/files/tests/test_save_util.h"
#include "libs/xmllib/XmlFileIo.h"
#include "orv/Memory.h"

namespace {

// Stands in for the game shell's settings object.
struct CFakeSettings : CKD_SaveObj {
  // Four bytes once serialized, which is where the "+ 4" in the profile size check further down
  // comes from.
  int32_t value = 0;
  int walks = 0;
  // One method serves the measuring, saving and loading passes. GetSize raises the walk count
  // without storing anything, and a load writes into value through the same call.
  void Serialize(uint16_t) override {
    ++walks;
    SerializeGInt32(&value);
  }
};

// The master object is a process-wide singleton, so the fixture creates it before the body and
// destroys it afterwards. An instance left over would be handed to the next test with its old
// state, because Create returns an existing one.
class Database : public ::testing::Test {
 protected:
  void SetUp() override {
    m_db = CDB_QRBDatabase::Create();
    ASSERT_NE(m_db, nullptr);
  }
  void TearDown() override { CDB_QRBDatabase::Destroy(); }
  CDB_QRBDatabase* m_db = nullptr;
};

TEST_F(Database, CreatePublishesAndDestroyClears) {
  EXPECT_EQ(CDB_QRBDatabase::Instance(), m_db);
  // A second Create gives back the living instance instead of a new one. Code that wants fresh
  // state has to call Destroy first, as Profile::Build does.
  EXPECT_EQ(CDB_QRBDatabase::Create(), m_db);
  EXPECT_EQ(CKD_SaveMngBase::GetMasterDataObject(), m_db);
  EXPECT_NE(KD_GetSaveHeaderSource(), nullptr);
  EXPECT_EQ(CDB_GameConfig::Instance(), m_db->m_poGameConfig);
  EXPECT_EQ(CDB_Options::Instance(), m_db->m_poOptions);
  EXPECT_EQ(CDB_AwardMng::Instance(), m_db->m_poAwards);
  EXPECT_EQ(m_db->m_poELO, CDB_ELOMng::GetInstance());
  EXPECT_EQ(m_db->m_eGameMode, 0);
  EXPECT_EQ(m_db->m_eRaceSession, 0);
  // Lookups of managers that are not there yet answer false.
  CKD_SlotText text;
  EXPECT_FALSE(KD_GetSaveHeaderSource()->SetTrackName(1, &text));
  // From here until the Create below, m_db points at a destroyed object, so the checks in between
  // go through the static accessors only.
  CDB_QRBDatabase::Destroy();
  EXPECT_EQ(CDB_QRBDatabase::Instance(), nullptr);
  EXPECT_EQ(CKD_SaveMngBase::GetMasterDataObject(), nullptr);
  EXPECT_EQ(KD_GetSaveHeaderSource(), nullptr);
  EXPECT_EQ(CDB_GameConfig::Instance(), nullptr);
  EXPECT_NE(CDB_ELOMng::GetInstance(), nullptr);  // never destroyed by the teardown
  CDB_QRBDatabase::Destroy();                      // nothing without an instance
  // Shows that a full teardown can be followed by a new start, and gives m_db a valid value again
  // before the fixture's TearDown.
  m_db = CDB_QRBDatabase::Create();
  ASSERT_NE(m_db, nullptr);
}

TEST_F(Database, GameModeRules) {
  struct Case {
    int32_t mode;
    bool weekend;
    int32_t session;
  } cases[] = {{3, true, 1}, {2, false, 0}, {7, false, 0}, {0, false, 0}, {11, false, 0}};
  for (const Case& c : cases) {
    // A marker that no case expects. Without it, mode 2 would pass with session 0 even if
    // SetGameMode left the session untouched.
    m_db->m_eRaceSession = 9;
    EXPECT_EQ(m_db->SetGameMode(c.mode), c.weekend) << c.mode;
    EXPECT_EQ(m_db->m_eGameMode, c.mode);
    EXPECT_EQ(m_db->m_eRaceSession, c.session);
    EXPECT_EQ(m_db->IsTutorialMode(), c.mode == DB::TUTORIAL);
  }
  m_db->SetGameMode(DB::CHALLENGE);
  m_db->ClearGameMode();
  EXPECT_EQ(m_db->m_eGameMode, 0);
}

// The category id picks which members are walked, and GetSize, Save and Load take the same id.
// Sizes are checked first, then a round trip of category 1, then images that have to be turned
// away.
TEST_F(Database, WalkByCategory) {
  CFakeSettings settings;
  struct Case {
    uint16_t id;
    uint32_t size;
  } sizes[] = {{0x108, 4}, {0x101, 4}, {8, 4 + CDB_TelemetryMng::kSamples * 32}, {3, 0},
              };  // telemetry: the lap time, then 32 bytes a sample
  for (const Case& c : sizes) EXPECT_EQ(m_db->GetSize(c.id), c.size) << c.id;
  // Weekend and championship saves: version, mode, session, the weekend or
  // the championship, then the race selection (two keys and a level).
  const uint32_t weekend = m_db->m_poRaceMng->m_poWeekEnd->GetSize(1);
  // Measured with the same category id as the whole save, so the difference is the master object's
  // own share. That is 24 bytes: version, mode and session at 4 each make 12, and two keys and a
  // level make the other 12.
  const uint32_t championship = m_db->m_poRaceMng->m_poChampionship->GetSize(2);
  EXPECT_GT(weekend, 0u);
  EXPECT_GT(championship, weekend);
  EXPECT_EQ(m_db->GetSize(1), 24 + weekend);
  EXPECT_EQ(m_db->GetSize(2), 24 + championship);
  // A training ghost: the time attack's presets (no replay without a race).
  for (uint16_t ghost : {48, 80}) EXPECT_EQ(m_db->GetSize(ghost), m_db->m_poOptions->GetSize(ghost)) << ghost;
  // The profile walks the settings object only when one is installed.
  uint32_t without = m_db->GetSize(0);
  m_db->SetSettingsObject(&settings);
  EXPECT_EQ(m_db->GetSize(0), without + 4);
  EXPECT_GT(settings.walks, 0);
  // settings is a local of this test, while the database lives on until TearDown. The pointer is
  // taken out so that nothing walks a dead object.
  m_db->SetSettingsObject(nullptr);

  // A weekend save brings back the mode and session current at saving.
  m_db->SetGameMode(DB::WEEKEND);
  // Has to follow SetGameMode, which writes the session itself and would overwrite a value set
  // earlier.
  m_db->m_eRaceSession = DB::RACE_1;
  // The buffer has exactly the measured size, so Save succeeds only if measuring and writing agree
  // on the length.
  std::vector<uint8_t> image(m_db->GetSize(1));
  const uint32_t size = static_cast<uint32_t>(image.size());
  ASSERT_TRUE(m_db->Save(1, image.data(), size, nullptr));
  // Moves the mode away from the saved one and puts the session back to 0, so the two checks after
  // Load can pass only if the image restored them.
  m_db->SetGameMode(DB::QUICKRACE);
  ASSERT_TRUE(m_db->Load(1, image.data(), size, nullptr));
  EXPECT_EQ(m_db->m_eGameMode, DB::WEEKEND);
  EXPECT_EQ(m_db->m_eRaceSession, DB::RACE_1);
  // A mode or session no game has, or another version, is refused whole.
  struct Damage {
    // Byte offset into the image. The header has 4-byte fields, so 0 hits the version, 4 the mode
    // and 8 the session.
    int offset;
    uint8_t value;
  } damages[] = {{4, 12}, {8, 13}, {0, 2}};
  for (const Damage& d : damages) {
    // A new copy for each case keeps the damages apart: one image carries one bad field and is
    // otherwise valid.
    std::vector<uint8_t> bad = image;
    bad[static_cast<size_t>(d.offset)] = d.value;
    m_db->SetGameMode(DB::QUICKRACE);
    EXPECT_FALSE(m_db->Load(1, bad.data(), size, nullptr)) << d.offset;
    // With the damage at offset 8 the mode stored at offset 4 is still a valid WEEKEND. Seeing
    // QUICKRACE here shows that a good field is not applied ahead of a bad one that follows it.
    EXPECT_EQ(m_db->m_eGameMode, DB::QUICKRACE);
    EXPECT_EQ(m_db->m_eRaceSession, 0);
  }
}

// An allocator that refuses exactly one request and passes the rest on.
class CRefuseOne : public ORV::IAllocator {
 public:
  // refuse counts from 1, because the counter is raised before it is compared: with refuse 1 the
  // very first counted request fails. The real allocator is borrowed and has to outlive this
  // object.
  CRefuseOne(ORV::IAllocator* real, int refuse) : m_poReal(real), m_iRefuse(refuse) {}
  void* Alloc(size_t size, const char* f, unsigned l, const char* fn, int type) override {
    // The counter is shared by Alloc, Calloc and MemAlign, so the number refers to their common
    // order. It equals m_iRefuse once, after which requests pass again.
    return ++m_iCount == m_iRefuse ? nullptr : m_poReal->Alloc(size, f, l, fn, type);
  }
  void* Calloc(size_t count, size_t size, const char* f, unsigned l, const char* fn) override {
    return ++m_iCount == m_iRefuse ? nullptr : m_poReal->Calloc(count, size, f, l, fn);
  }
  // Resizing is forwarded without being counted, here and in MemAlignRealloc, so it does not shift
  // the number of the refused request.
  void* Realloc(void* block, size_t size, const char* f, unsigned l, const char* fn) override {
    return m_poReal->Realloc(block, size, f, l, fn);
  }
  // Blocks come from the real allocator and go straight back to it. That is why they can still be
  // released after this wrapper has been taken out of service.
  void Dealloc(void* block, const char* f, unsigned l, const char* fn, int type) override {
    m_poReal->Dealloc(block, f, l, fn, type);
  }
  void* MemAlign(size_t size, size_t alignment, const char* f, unsigned l, const char* fn, int type) override {
    return ++m_iCount == m_iRefuse ? nullptr : m_poReal->MemAlign(size, alignment, f, l, fn, type);
  }
  void* MemAlignRealloc(void* block, size_t size, size_t alignment, const char* f, unsigned l,
                        const char* fn) override {
    return m_poReal->MemAlignRealloc(block, size, alignment, f, l, fn);
  }
  void MemAlignFree(void* block, const char* f, unsigned l, const char* fn, int type) override {
    m_poReal->MemAlignFree(block, f, l, fn, type);
  }

 private:
  ORV::IAllocator* m_poReal;
  int m_iRefuse;
  int m_iCount = 0;
};

// Each round lets Create miss one allocation, then drives the loads, the mode changes, a profile
// save and load, and the teardown over the incomplete object. The calls have to step over the null
// member.
TEST(DatabaseMemory, EveryOrderSkipsAMemberThatCouldNotBeAllocated) {
  for (int refuse = 1; refuse <= 8; ++refuse) {
    ORV::IAllocator* real = ORV::IAllocator::Instance();
    CRefuseOne refusing(real, refuse);
    // Instance() returns a reference, so this assignment swaps the allocator for the whole
    // process.
    ORV::IAllocator::Instance() = &refusing;
    CDB_QRBDatabase* db = CDB_QRBDatabase::Create();
    // Put back straight after Create, before any check can leave the loop body. The wrapper is a
    // local and must not stay installed once it is gone, and requests made by the later calls must
    // not be counted.
    ORV::IAllocator::Instance() = real;
    // Request 1 is the database object itself, so nothing is created and there is nothing to
    // destroy. From request 2 on, Create still has to return an object.
    if (refuse == 1) {
      EXPECT_EQ(db, nullptr);
      continue;
    }
    ASSERT_NE(db, nullptr) << refuse;
    // The results of the loads are ignored on purpose: what is tested is that they get past the
    // gap, not that they find data.
    db->LoadGameConfig();
    db->LoadTracks();
    db->Load();
    db->SetGameMode(DB::WEEKEND);
    db->ClearGameMode();
    // The configuration may be the very member that was refused, so the test has to check it
    // before calling through it.
    if (db->m_poGameConfig) db->m_poGameConfig->GetDamageConfig();
    // Four bytes more than measured. Load is therefore given the count reported in written, not
    // the size of the buffer.
    std::vector<uint8_t> image(db->GetSize(0) + 4);
    uint32_t written = 0;
    EXPECT_TRUE(db->Save(0, image.data(), static_cast<uint32_t>(image.size()), &written)) << refuse;
    EXPECT_TRUE(db->Load(0, image.data(), written, nullptr)) << refuse;
    CDB_QRBDatabase::Destroy();
    EXPECT_EQ(CDB_QRBDatabase::Instance(), nullptr);
  }
}

// ---------------------------------------------------------------- profile

const char* kDecks =
    "<AwardsDB><DeckList><Deck key=\"D1\"><ModeList><Mode>QUICKRACE</Mode></ModeList></Deck>"
    "<Deck key=\"D2\"/></DeckList><AwardList>"
    "<Award><gamecondition><ModeList><Mode>QUICKRACE</Mode></ModeList></gamecondition></Award>"
    "<Award><gamecondition><ModeList><Mode>QUICKRACE</Mode></ModeList></gamecondition></Award>"
    "</AwardList></AwardsDB>";

// Holds a small database with two decks, three items, two awards and two tracks over a temporary
// save folder. Tests save the profile, call Build again to get an untouched database, and load
// into that, while the save folder stays as it was.
class Profile : public CTempSaveRoot {
 protected:
  void SetUp() override {
    // The base has to run first, since m_root is used on the next line.
    CTempSaveRoot::SetUp();
    m_data = m_root + "/awards.xml";
    Build(kDecks);
  }
  void TearDown() override {
    // The database was given pointers to m_items and m_settings, so it goes before the items are
    // cleared.
    CDB_QRBDatabase::Destroy();
    m_items.clear();
    CTempSaveRoot::TearDown();
  }
  // A fresh database with the awards of text and three deck items.
  void Build(const std::string& awards) {
    // Without this, Create would return the old instance and the test would load into the state it
    // had just saved.
    CDB_QRBDatabase::Destroy();
    m_items.clear();
    // The temporary stream closes at the end of this statement, so the text is complete on disk
    // when the converter reads it.
    std::ofstream(m_data) << awards;
    std::string why;
    ASSERT_TRUE(XmlLib::ConvertXmlFileToBml(m_data.c_str(), &why)) << why;
    m_db = CDB_QRBDatabase::Create();
    ASSERT_NE(m_db, nullptr);
    ASSERT_TRUE(m_db->m_poAwards->Load(m_data.c_str()));
    // Sized in one step before any item is registered. The manager receives addresses of elements,
    // and letting the vector grow later could move them.
    m_items.resize(3);
    const char* decks[] = {"D1", "D1", "D2"};
    for (int i = 0; i < 3; ++i) {
      m_items[i].m_oKey.Set(("item" + std::to_string(i)).c_str());
      // Key, deck and flags are filled in before RegisterItem, so the manager is handed a complete
      // item. item0 and item1 belong to D1, item2 to D2.
      m_items[i].m_oDeck.Set(decks[i]);
      m_items[i].m_bLocked = m_items[i].m_bCounted = true;
      m_db->m_poAwards->RegisterItem(&m_items[i]);
    }
    // m_settings belongs to the fixture and Build does not reset its value; a test that needs a
    // clean one clears it itself.
    m_db->SetSettingsObject(&m_settings);
    // Two tracks whose lap records travel in the profile.
    std::string tracks = m_root + "/tracks.xml";
    std::ofstream(tracks) << "<L><Track key='A'/><Track key='B'/></L>";
    ASSERT_TRUE(XmlLib::ConvertXmlFileToBml(tracks.c_str(), &why)) << why;
    ASSERT_TRUE(m_db->m_poTracks->Load(tracks.c_str()));
  }

  std::string m_data;
  CDB_QRBDatabase* m_db = nullptr;
  std::vector<CDB_LockableItem> m_items;
  CFakeSettings m_settings;
};

TEST_F(Profile, SavedAndLoadedThroughTheProgressionManager) {
  CDB_Options& o = *m_db->m_poOptions;
  o.m_iChosenPreset = DB::REALISM_CUSTOM;
  o.m_bCustomPresetSet = true;
  o.m_aoPresets[DB::REALISM_CUSTOM].m_iTractionControl = 1;
  o.m_aoPresets[DB::REALISM_CUSTOM].TiresWear = true;
  o.m_oVideo.HudAlpha = 77;
  o.m_oVideo.m_abSwitches[3] = true;
  // Only level 2 is locked, and level 1 is checked as well after loading. An offset of one element
  // in the walk would therefore show up; items, awards and tracks are checked in the same way,
  // with a changed and an unchanged neighbour.
  o.m_aoLevels[2].m_bLocked = true;
  m_items[1].SetLocked(false);
  m_db->m_poAwards->m_poAwards[1].m_bGiven = true;
  m_settings.value = 1234;
  CDB_Pilot rider;
  CDB_Track* trackB = m_db->m_poTracks->GetTrack(1);
  // A rainy lap lands in the wet records, where it is looked for after loading. 91.5 is exact as a
  // float, so the comparison there can be exact too.
  m_db->m_poTracks->AddLapRecord(trackB, &rider, 91.5f, nullptr, DB::WEATHER_RAINY, false);
  {
    // Lives only in this block, so the loading half below starts with a new support object and has
    // to get its data from what was written.
    CVOS_SavingSupport support;
    ASSERT_TRUE(support.Init());
    ASSERT_NE(support.GetFirstMemDevice(), nullptr);
    support.SelectSlotManager(1);
    CKD_SaveMngSettWeekChamp& progression = support.Progression();
    // Slot objects are created before a slot is selected, and the slot is selected before it is
    // saved. The loading half keeps the same order.
    progression.CreateSlotObjects();
    progression.SelectSlot(0, 0);
    ASSERT_TRUE(progression.SaveCurrentSlot());
    ASSERT_TRUE(support.SaveSettingsFile());
    support.ResetAll();
  }
  // Everything back to the constructed state, then loaded.
  Build(kDecks);
  // Build has replaced the database, so o and trackB refer to the old one and must not be used
  // from here on.
  CDB_Options& fresh = *m_db->m_poOptions;
  // Cleared by hand because Build leaves it alone. With 1234 still in place, the check at the end
  // would pass without any load.
  m_settings.value = 0;
  {
    CVOS_SavingSupport support;
    ASSERT_TRUE(support.Init());
    ASSERT_NE(support.GetFirstMemDevice(), nullptr);
    support.SelectSlotManager(1);
    CKD_SaveMngSettWeekChamp& progression = support.Progression();
    progression.CreateSlotObjects();
    // The save game is opened and read in before the slot is selected and loaded from it.
    ASSERT_EQ(support.OpenSaveGame(), KD_SAVE_OK);
    ASSERT_EQ(support.LoadSaveGame(), KD_SAVE_OK);
    progression.SelectSlot(0, 0);
    ASSERT_TRUE(progression.LoadCurrentSlot());
    support.ResetAll();
  }
  EXPECT_EQ(fresh.m_iChosenPreset, DB::REALISM_CUSTOM);
  EXPECT_TRUE(fresh.m_bCustomPresetSet);
  EXPECT_EQ(fresh.m_aoPresets[DB::REALISM_CUSTOM].m_iTractionControl, 1);
  EXPECT_TRUE(fresh.m_aoPresets[DB::REALISM_CUSTOM].TiresWear);
  EXPECT_EQ(fresh.m_oVideo.HudAlpha, 77);
  EXPECT_TRUE(fresh.m_oVideo.m_abSwitches[3]);
  EXPECT_TRUE(fresh.m_aoLevels[2].m_bLocked);
  EXPECT_FALSE(fresh.m_aoLevels[1].m_bLocked);
  EXPECT_FALSE(m_items[1].m_bLocked);
  EXPECT_TRUE(m_items[1].m_bNew);
  EXPECT_TRUE(m_items[0].m_bLocked);
  EXPECT_TRUE(m_db->m_poAwards->m_poAwards[1].m_bGiven);
  EXPECT_FALSE(m_db->m_poAwards->m_poAwards[0].m_bGiven);
  EXPECT_EQ(m_settings.value, 1234);
  const CDB_Track& loadedB = *m_db->m_poTracks->GetTrack(1);
  EXPECT_EQ(loadedB.m_oWet.m_aoRecords[0].m_fTime, 91.5f);
  EXPECT_TRUE(loadedB.m_bTargetBeaten);
  EXPECT_FALSE(m_db->m_poTracks->GetTrack(0)->m_bTargetBeaten);
}

// The image holds a record for key "A". The rebuilt database has its first track renamed, so that
// key cannot be resolved and the whole profile has to be refused, options included.
TEST_F(Profile, UnknownTrackKeyFailsTheProfileAndKeepsTheRecords) {
  CDB_Pilot rider;
  m_db->m_poTracks->AddLapRecord(m_db->m_poTracks->GetTrack(0), &rider, 80.f, nullptr, DB::WEATHER_SUNNY, false);
  std::vector<uint8_t> image(m_db->GetSize(0));
  uint32_t written = 0;
  ASSERT_TRUE(m_db->Save(0, image.data(), static_cast<uint32_t>(image.size()), &written));
  Build(kDecks);
  CDB_Track& a = *m_db->m_poTracks->GetTrack(0);
  a.m_oKey.Set("renamed");
  // A time of 70 against the 80 in the image shows either kind of leak. Replacing the record would
  // put 80 in place 0, and adding to it would fill place 1, which has to stay without a time.
  m_db->m_poTracks->AddLapRecord(&a, &rider, 70.f, nullptr, DB::WEATHER_SUNNY, false);
  m_db->m_poOptions->m_oVideo.HudAlpha = 55;
  EXPECT_FALSE(m_db->Load(0, image.data(), written, nullptr));
  EXPECT_EQ(a.m_oDry.m_aoRecords[0].m_fTime, 70.f);
  EXPECT_FALSE(a.m_oDry.m_aoRecords[1].HasTime());
  EXPECT_EQ(m_db->m_poOptions->m_oVideo.HudAlpha, 55);
}

TEST_F(Profile, ImageOfOtherDataIsRefusedAndChangesNothing) {
  std::vector<uint8_t> image(m_db->GetSize(0));
  uint32_t written = 0;
  ASSERT_TRUE(m_db->Save(0, image.data(), static_cast<uint32_t>(image.size()), &written));
  struct Case {
    const char* name;
    // The first case inserts a deck before the closing tag: replace with length 0 removes nothing.
    // The image was saved with two decks and meets three.
    std::string awards;
    bool renameItem;
  } cases[] = {
      {"one deck more", std::string(kDecks).replace(std::string(kDecks).find("</DeckList>"), 0, "<Deck key=\"D3\"/>"),
       false},
      {"an item key the deck lacks", kDecks, true},
  };
  for (const Case& c : cases) {
    Build(c.awards);
    // Done after Build, which sets the item keys itself. The image still names "item0".
    if (c.renameItem) m_items[0].m_oKey.Set("renamed");
    m_db->m_poOptions->m_oVideo.HudAlpha = 55;
    m_db->m_poOptions->m_iChosenPreset = DB::REALISM_ARCADE;
    // The image was saved while this value was 0, so a walk that wrote before the refusal would be
    // seen here.
    m_settings.value = 9;
    EXPECT_FALSE(m_db->Load(0, image.data(), written, nullptr)) << c.name;
    EXPECT_EQ(m_db->m_poOptions->m_oVideo.HudAlpha, 55) << c.name;
    EXPECT_EQ(m_db->m_poOptions->m_iChosenPreset, DB::REALISM_ARCADE) << c.name;
    EXPECT_EQ(m_settings.value, 9) << c.name;
    for (const CDB_LockableItem& item : m_items) EXPECT_TRUE(item.m_bLocked) << c.name;
  }
}

// ---------------------------------------------------------------- Data.mix

std::vector<std::string>& Opens() {
  // Collects paths for the whole process and is not emptied by itself, so a test clears it before
  // the part it wants to observe.
  static std::vector<std::string> s;
  return s;
}
// The open function in place before the recorder. It is still null if SetUp stopped before
// installing the hook, which TearDown relies on.
void* (*g_realOpen)(const char*, const char*) = nullptr;
void* RecordOpen(const char* path, const char* mode) {
  // Noted before the real open runs, so the list holds attempts in order, whether or not they
  // succeeded.
  if (path) Opens().push_back(path);
  return g_realOpen(path, mode);
}

class StagedData : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(dbtest::EnterGameFolder({"Data.mix"}, &m_oldCwd));
    // The game's start-up: the list from the disk, then archives only.
    ASSERT_NO_FATAL_FAILURE(dbtest::MountGameArchives());
    // Taken after the archives are mounted, so the recorder forwards to whatever open function the
    // mounting left in place.
    g_realOpen = XmlLib::FileHooks().open;
    XmlLib::FileHooks().open = &RecordOpen;
    Opens().clear();
  }
  void TearDown() override {
    // TearDown runs even when SetUp failed, and putting back a null pointer would break later
    // reads.
    if (g_realOpen) XmlLib::FileHooks().open = g_realOpen;
    dbtest::UnloadGameDatabase();
    std::filesystem::current_path(m_oldCwd);
  }
  std::filesystem::path m_oldCwd;
};

TEST_F(StagedData, LoadsFromTheArchiveInOrder) {
  // The XML sources are not beside the archive: every read below comes
  // from Data.mix.
  ASSERT_FALSE(std::filesystem::exists("Data/DB_Options.xml"));
  CDB_QRBDatabase* db = CDB_QRBDatabase::Create();
  ASSERT_NE(db, nullptr);
  Opens().clear();
  // Has to be asked before loading. The library outlives the database, so an earlier test in the
  // same process may have filled it already, and then no physics reads can be expected.
  bool libraryWasEmpty =
      !Physics::GetParameterLibrary()->GetDefaultList() && !Physics::GetParameterLibrary()->GetBikeList();
  ASSERT_TRUE(db->LoadGameConfig());
  db->LoadTracks();
  db->Load();
  // The physics link opens each folder's default set, then one set per
  // team with a physics name (eight of the nine teams), AI folder first.
  std::vector<std::string> expected = {
      "Data\\DB_GameConfig.bml", "Data\\DB_Tracks.bml",     "Data\\DB_Vehicles.bml",   "Data\\DB_VehiclesSettings.bml",
      "Data\\DB_Teams.bml",      "Data\\DB_Pilots.bml",     "Data\\DB_Options.bml",    "Data\\DB_Races.bml",
      "Data\\DB_Challenges.bml", "Data\\DB_Tutorial.bml", "Data\\DB_Championship.bml",   "Data\\DB_Awards.bml",
      "Data\\DB_Advices.bml",    "Data\\DB_VirtualShop.bml", "Data\\DB_PlayerData.bml", "Data\\DB_Cheats.bml",
      "Data\\DB_GhostStaff.bml",  "Data\\DB_Loadings.bml"};
  std::vector<std::string> opened = Opens();
  // Guards the range below, which would run past the end of a shorter list.
  ASSERT_GE(opened.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(opened.begin(), opened.begin() + expected.size()), expected);
  // The physics link's reads, in order (other databases read after it are left out).
  std::vector<std::string> physics;
  // rfind with position 0 can match only at the very start, so this keeps paths beginning with the
  // bikes folder.
  for (auto it = opened.begin() + expected.size(); it != opened.end(); ++it)
    if (it->rfind("Data\\Bikes\\", 0) == 0) physics.push_back(*it);
  {
    // The parameter library is process-wide and reads a set once: only a
    // fresh library opens the files.
    Physics::ParameterLibrary* library = Physics::GetParameterLibrary();
    if (libraryWasEmpty) {
      // Each of the two folders gives one default and eight team sets, 18 reads in all. The AI
      // folder takes places 0 to 8, so the Human default is number 9.
      ASSERT_EQ(physics.size(), 2u * (1 + 8)) << ::testing::PrintToString(physics);
      EXPECT_EQ(physics[0], "Data\\Bikes\\AI\\default.bml");
      EXPECT_EQ(physics[1], "Data\\Bikes\\AI\\ardent_works.bml");
      EXPECT_EQ(physics[9], "Data\\Bikes\\Human\\default.bml");
    }
    int defaults = 0, bikes = 0;
    for (const Physics::ParameterSet* p = library->GetDefaultList(); p; p = p->m_pNext) ++defaults;
    for (const Physics::ParameterSet* p = library->GetBikeList(); p; p = p->m_pNext) ++bikes;
    // A lower bound, because sets read by earlier tests stay in the library.
    EXPECT_GE(defaults, 2);
    EXPECT_GE(bikes, 16);  // eight teams with a physics name, in both folders
    char def[260], bike[260];
    ASSERT_TRUE(Physics::ParameterLibrary::MakeDefaultPath("Human", def));
    ASSERT_TRUE(Physics::ParameterLibrary::MakeBikePath("falco_works", "Human", bike));
    Physics::ParameterSet* set = library->GetParameterSet(def, bike, false);
    ASSERT_NE(set, nullptr);
    EXPECT_FLOAT_EQ(set->m_Vehicle.fMass, 162.f);  // the team's file over the folder's default
    EXPECT_FLOAT_EQ(library->GetDefaultSet(def, false)->m_Vehicle.fMass, 160.f);
  }

  // Tracks, bikes, settings, teams and riders.
  const CDB_TrackMng& tracks = *db->m_poTracks;
  ASSERT_EQ(tracks.GetCount(), 4u);
  const CDB_Track& valverde = *tracks.FindByKey("Valverde");
  EXPECT_EQ(valverde.m_iLaps, 22);
  EXPECT_NEAR(valverde.m_fTargetTime, 102.35f, 1e-3);
  EXPECT_NEAR(valverde.m_oWet.m_aoRecords[0].m_fTime, 115.8f, 1e-3);
  EXPECT_FLOAT_EQ(valverde.m_aoWeather[DB::WEATHER_RAINY].m_fProbability, 0.05f);
  EXPECT_EQ(valverde.GetIdealTyre(true, false, false), DB::DRY_HARD);
  EXPECT_EQ(valverde.m_uSlowSectorCount, 2u);
  EXPECT_EQ(valverde.m_uCurveFlagCount, 3u);
  EXPECT_EQ(valverde.m_uGlobalCrowdFactor, 90);
  EXPECT_EQ(valverde.m_oCameraPosition.x, 10.f);
  EXPECT_TRUE(tracks.FindByKey("TestRing")->m_bDisabledInAttractMode);
  EXPECT_FALSE(valverde.m_bDisabledInAttractMode);
  // One bike for each of the seven model folders the race preloads.
  EXPECT_EQ(db->m_poVehicles->GetCount(), 7u);
  EXPECT_EQ(db->m_poTeams->GetCount(), 9u);
  ASSERT_EQ(db->m_poPilots->GetCount(), static_cast<uint32_t>(DB::TOTAL_COMPETITORS));
  const CDB_Team& ardent = *db->m_poTeams->FindByKey("T_Ardent");
  // Compares addresses: the team holds a pointer to the very object in the vehicle manager, not
  // merely an equal key.
  EXPECT_EQ(ardent.m_poVehicle, db->m_poVehicles->FindByKey("B_Ardent"));
  CDB_Pilot** lineUp = nullptr;
  // Returns the count and hands over an array through lineUp. The caller owns the array and frees
  // it with DB::DeleteArray; the pilots in it stay with their manager.
  EXPECT_EQ(db->m_poPilots->GetTeamPilots(&ardent, lineUp), 3u);
  EXPECT_EQ(lineUp[0], db->m_poPilots->FindByKey("R_Castell"));
  DB::DeleteArray(lineUp);
  for (uint32_t i = 0; i < db->m_poPilots->GetCount(); ++i) EXPECT_NE(db->m_poPilots->GetItem(i)->m_poTeam, nullptr);
  const CDB_VehicleSettings* vs = db->m_poVehicleSettings->FindByKey("VS_Strada");
  ASSERT_NE(vs, nullptr);
  EXPECT_EQ(vs->m_iBikeIndex, 2);
  EXPECT_EQ(vs->m_oTyres.m_iFront, DB::DRY_MEDIUM);
  EXPECT_FLOAT_EQ(vs->m_aoSettings[CDB_VehicleSettings::RAKE].KgMetSec_Max, 26.f);
  EXPECT_TRUE(db->m_poVehicleSettings->GetItem(3)->m_oKey.IsEmpty());
  EXPECT_EQ(db->m_poPlayerData[3].m_oKey, SDB_Key("R_Player"));
  CDB_ShopCups& cups = db->m_poShop->m_oCups;
  EXPECT_EQ(cups.GetCount(), CDB_ShopCups::kCups);
  ASSERT_NE(cups.FindCup(SDB_Key("ChallengeCup")), nullptr);
  EXPECT_EQ(cups.FindCup(SDB_Key("ValverdeCup"))->m_iIndex, 3);  // the note between cups does not count
  EXPECT_EQ(cups.FindCup(tracks.FindByKey("TestRing")->m_oCupKey), cups.FindCup(SDB_Key("TestRingCup")));
  EXPECT_TRUE(cups.FindCup(SDB_Key("TimeAttackCup"))->m_bLocked);
  // The priced shop items and the priced cheat are for sale.
  EXPECT_EQ(db->m_poShop->GetBuyables().size(), 4u);
  EXPECT_NE(db->m_poShop->FindBuyable(SDB_Key("grip")), nullptr);
  EXPECT_EQ(db->m_poShop->m_oVideos.m_uCount, 1u);
  CDB_GhostStaffList& staff = *db->m_poStaffGhosts;
  const CDB_Ghost* wetGhost = staff.FindStaffGhost(SDB_Key("LagoNero"), true);
  EXPECT_EQ(wetGhost->m_oKey, SDB_Key("GHOST_LAGONERO_WET"));
  EXPECT_EQ(wetGhost->m_poTrack, tracks.FindByKey("LagoNero"));
  const CDB_CheatList& cheats = *db->m_poCheats;
  EXPECT_EQ(cheats.m_aoCheats[CDB_CheatList::GRIP].m_iCost, 500);  // key "GRIP" in capitals
  EXPECT_TRUE(cheats.m_aoCheats[CDB_CheatList::SPEED].m_bLocked);
  EXPECT_FALSE(cheats.m_aoCheats[CDB_CheatList::BRAKE].m_bLocked);
  EXPECT_EQ(db->m_poPlayerData[3].m_poTeam, db->m_poTeams->FindByKey("T_Falco"));

  // Slot headers name tracks, riders, teams and bikes by key.
  IKD_SaveHeaderSource* names = KD_GetSaveHeaderSource();
  CKD_SlotText text;
  ASSERT_TRUE(names->SetTrackName(SDB_Key("LagoNero").m_iKey, &text));
  EXPECT_EQ(text.GetKind(), CKD_SlotText::KIND_DB_TEXT);
  EXPECT_EQ(text.GetDbKey(), static_cast<uint32_t>(DB::TextKey("DB_TRACKS_LAGO_NERO")));
  // The bike is reached through the rider's team: R_Castell rides for T_Ardent, whose vehicle is
  // B_Ardent, hence the Ardent vehicle text.
  ASSERT_TRUE(names->SetRiderBikeName(SDB_Key("R_Castell").m_iKey, &text));
  EXPECT_EQ(text.GetDbKey(), static_cast<uint32_t>(DB::TextKey("DB_VEHICLES_ARDENT")));
  ASSERT_TRUE(names->SetRiderTeamName(SDB_Key("R_Castell").m_iKey, &text));
  EXPECT_EQ(text.GetDbKey(), static_cast<uint32_t>(DB::TextKey("DB_TEAMS_ARDENT")));
  ASSERT_TRUE(names->SetRiderName(SDB_Key("R_Vos").m_iKey, &text));
  EXPECT_EQ(text.GetDbKey(), static_cast<uint32_t>(DB::TextKey("DB_PILOTS_VOS")));
  EXPECT_TRUE(names->SetTeamName(SDB_Key("T_Kestrel").m_iKey, &text));
  EXPECT_FALSE(names->SetTrackName(SDB_Key("Nowhere").m_iKey, &text));
  EXPECT_FALSE(names->SetRiderName(SDB_Key("Nobody").m_iKey, &text));

  const CDB_GameConfig& config = *db->m_poGameConfig;
  // Differs from the constructor's 300, so the value must have come from the archive. The 1500
  // below likewise replaces a default of 2000.
  EXPECT_EQ(config.StartDist, 250.0f);
  EXPECT_EQ(config.MaxBlackTime, 1500);
  EXPECT_STREQ(config.AIPath, "AI");
  EXPECT_STREQ(config.HumanPath, "Human");
  EXPECT_EQ(config.GetAnthemCount(), 5u);
  EXPECT_NE(config.FindAnthem(SDB_Key("COUNTRY_SPAIN").m_iKey), nullptr);
  EXPECT_NEAR(config.m_aDamage[0].SceneCollisionAngle, 0.5f, 1e-6);
  EXPECT_FLOAT_EQ(config.m_aDamage[1].EngineDamageMinFraction, 1.0f / 3);

  const CDB_Options& o = *db->m_poOptions;
  EXPECT_FLOAT_EQ(o.m_aoPresets[DB::REALISM_BASIC].m_fBrakingPower, 2.5f);
  EXPECT_EQ(o.m_aoPresets[DB::REALISM_EXTREME].m_iDamageLevel, 2);
  EXPECT_EQ(o.m_oVideo.HudAlpha, 200);
  EXPECT_FALSE(o.m_aoLevels[0].m_bLocked);
  EXPECT_TRUE(o.m_aoLevels[3].m_bLocked);
  EXPECT_EQ(o.m_oQuickRoom.m_aiDefault[4], 5);
  // The answer lies below the level asked about, so callers must not expect the result to rise.
  EXPECT_EQ(o.NextUnlockedLevel(1), 0);

  const CDB_AwardMng& a = *db->m_poAwards;
  EXPECT_EQ(a.m_uDeckCount, 3u);
  EXPECT_EQ(a.m_uAwardCount, 10u);
  EXPECT_EQ(a.m_uItemTypeCount, 4u);
  // The two locked levels, the three locked cheats outside the shop, the
  // three locked shop items without a price and the six staff ghosts wait
  // in the loose list for the awards that unlock them.
  EXPECT_EQ(a.m_uLooseCount, 14u);
  // Riders are read before the decks; the locked ones join their decks once
  // the awards are in.
  size_t inDecks = 0;
  for (uint32_t d = 0; d < a.m_uDeckCount; ++d) inDecks += a.m_poDecks[d].m_uItemCount;
  EXPECT_EQ(inDecks, 3u);

  const CDB_RaceAdviceCategoryList& advices = *db->m_poAdviceCategories;
  EXPECT_EQ(advices.GetCount(), 9u);
  const SDB_AdviceDefinition* d = advices.FindAdviceDefinition(SDB_Key("Bike Status"), SDB_Key("49 damaged"));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->m_iRepeatPolicy, DB::REPEAT_FLAG_READED_OLD);
  EXPECT_EQ(d->m_iShowMode, DB::ONE_SESSION);
  EXPECT_EQ(advices.FindCategory(SDB_Key("Track Tips"))->m_uFrequency, 5);
  const CDB_LoadingSet& loadings = *db->m_poLoadings;
  EXPECT_STREQ(loadings.m_oLogo.GetFirstMovie(), "logo_intro");
  EXPECT_STREQ(loadings.ChooseEnterMovie(DB::WEEKEND, SDB_Key(), SDB_Key("race1"), SDB_Key("Valverde")),
               "enter_valverde_race1");
  // With a quick race and "race9" the same track no longer gets its own movie but a general one.
  EXPECT_STREQ(loadings.ChooseEnterMovie(DB::QUICKRACE, SDB_Key(), SDB_Key("race9"), SDB_Key("Valverde")),
               "loading_champ_circuit");

  // Drops the earlier reads, so the list can be compared as a whole with the single file the
  // rating parameters need.
  Opens().clear();
  CDB_ELOMng elo;
  // The loader is given the .xml name, yet the recorded open is the .bml beside it.
  ASSERT_TRUE(elo.LoadConfig("Data\\DB_ELOConfig.xml"));
  EXPECT_EQ(Opens(), std::vector<std::string>{"Data\\DB_ELOConfig.bml"});
  EXPECT_EQ(elo.m_uMinScore, 250u);
  EXPECT_FLOAT_EQ(elo.m_afNorm[10], 0.67f);
}

}  // namespace
