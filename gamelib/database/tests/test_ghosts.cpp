// The player's ghost in the training-ghost slots: a stored lap travels
// whole (recording, keys, times, aids, settings); a damaged image (cut
// short, another block size, another format) fails and keeps the ghost
// there was; an empty manager's image loads as no ghost; only a whole
// ghost block with a lap is stored. Through the game database and the
// training-ghost save file in a save root of the test's own, a ghost of
// either weather comes back whole, and a save of another format fails its
// slot and keeps the ghost there was.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/roster/CDB_GhostStaffList.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/telemetry/CVOS_GhostManager.h"
#include "gamelib/database/tests/db_ghost_slots.h"
#include "gamelib/database/tests/db_sample_data.h"
#include "gamelib/files/saves/SaveDevice.h"

namespace {

constexpr uint32_t kBlock = CVOS_ReplayInfo::kDataSize;

struct Lap {
  std::vector<uint8_t> data = std::vector<uint8_t>(kBlock);
  SKD_GhostLapInfo info;
  CDB_Pilot rider;
  CDB_VehicleSettings settings;
  SKD_VehicleEntry entry;
  Lap() {
    for (uint32_t i = 0; i < kBlock; ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    info.m_iTrackKey = SDB_Key("TestRing").m_iKey;
    info.m_bWet = true;
    info.m_fLapTime = 61.25f;
    info.m_afPartials[0] = 20.5f;
    info.m_afPartials[1] = 41.0f;
    info.m_oAids.m_bBrakeHelp = 1;
    info.m_oAids.m_fGripFactor = 0.75f;
    info.m_oAids.m_iRearTyre = 4;
    rider.m_oKey = SDB_Key("R_Lindqvist");
    settings.m_oKey = SDB_Key("VS1");
    settings.m_iBikeIndex = 1;
    settings.m_oTyres = {3, 4, 5};
    entry.m_poPilot = &rider;
    entry.m_poSettings = &settings;
  }
};

std::vector<uint8_t> SaveImage(CVOS_GhostManager& m) {
  std::vector<uint8_t> image(m.GetSize(80));
  uint32_t written = 0;
  EXPECT_TRUE(m.Save(80, image.data(), static_cast<uint32_t>(image.size()), &written));
  EXPECT_EQ(written, image.size());
  return image;
}

TEST(GhostSlot, AStoredLapTravelsWhole) {
  Lap lap;
  CVOS_GhostManager saved;
  ASSERT_TRUE(saved.StoreGhost(lap.data.data(), kBlock, lap.info, lap.entry));
  const std::vector<uint8_t> image = SaveImage(saved);
  EXPECT_EQ(saved.GetSize(48), image.size());

  CVOS_GhostManager loaded;
  ASSERT_TRUE(loaded.Load(48, image.data(), static_cast<uint32_t>(image.size()), nullptr));
  const CVOS_ReplayInfo* g = loaded.GetCurrentGhost();
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->GetDataSize(), kBlock);
  EXPECT_EQ(std::memcmp(g->GetData(), lap.data.data(), kBlock), 0);
  EXPECT_EQ(g->m_iTrackKey, lap.info.m_iTrackKey);
  EXPECT_TRUE(g->m_bWet);
  EXPECT_EQ(g->m_iPilotKey, SDB_Key("R_Lindqvist").m_iKey);
  EXPECT_EQ(g->GetLapTime(), 61.25f);
  EXPECT_EQ(g->GetPartialTime(1), 41.0f);
  EXPECT_EQ(g->GetPartialTime(2), -1.0f);
  EXPECT_EQ(g->m_oAids.m_fGripFactor, 0.75f);
  EXPECT_EQ(g->m_oAids.m_iRearTyre, 4);
  EXPECT_EQ(g->m_oSettings.m_oKey, SDB_Key("VS1"));
  EXPECT_EQ(g->m_oSettings.m_oTyres.m_iRear, 4);
  EXPECT_EQ(loaded.GetGhostLapTime(), 61.25f);
  // The ghost's entry: its aids and settings, human and ghost flags.
  SKD_VehicleEntry entry;
  ASSERT_TRUE(loaded.BuildGhostEntry(&entry));
  EXPECT_EQ(entry.m_uFlags, SKD_VehicleEntry::HUMAN | SKD_VehicleEntry::GHOST);
  EXPECT_EQ(entry.m_oAids.m_bBrakeHelp, 1);
  ASSERT_NE(entry.m_poSettings, nullptr);
  EXPECT_EQ(entry.m_poSettings->m_iBikeIndex, 1);
  // Other slot types carry nothing of the ghost.
  EXPECT_EQ(loaded.GetSize(0), 0u);
}

// The ghost outlives the database; the rider, team and staff ghost it was
// given are the database's records and go with it, so the ghost's entry
// never reads a freed record (the team's bike is read when the entry has
// no bike of its own).
TEST(GhostSlot, TheDatabaseTakesTheGhostsRecordsAlong) {
  ASSERT_NE(CDB_QRBDatabase::Create(), nullptr);
  Lap lap;
  CDB_Pilot* rider = DB::New<CDB_Pilot>();
  CDB_Team* team = DB::New<CDB_Team>();
  lap.entry.m_poPilot = rider;
  lap.entry.m_poTeam = team;
  CVOS_GhostManager ghosts;
  ASSERT_TRUE(ghosts.StoreGhost(lap.data.data(), kBlock, lap.info, lap.entry));
  ASSERT_EQ(ghosts.GetCurrentGhost()->GetPilot(), rider);
  CVOS_GhostManager staff;
  const CDB_Ghost* staffGhost = &CDB_QRBDatabase::Instance()->m_poStaffGhosts->m_aoGhosts[0];
  staff.LoadStaffGhost(staffGhost);
  ASSERT_EQ(staff.GetStaffGhost(), staffGhost);

  CDB_QRBDatabase::Destroy();
  DB::Delete(rider);
  DB::Delete(team);
  EXPECT_EQ(ghosts.GetCurrentGhost()->GetPilot(), nullptr);
  SKD_VehicleEntry entry;
  ASSERT_TRUE(ghosts.BuildGhostEntry(&entry));
  EXPECT_EQ(entry.m_poPilot, nullptr);
  EXPECT_EQ(entry.m_poTeam, nullptr);
  EXPECT_EQ(entry.m_poVehicle, nullptr);
  EXPECT_EQ(ghosts.GetGhostLapTime(), 61.25f);  // the lap itself stays
  EXPECT_EQ(staff.GetStaffGhost(), nullptr);
  EXPECT_FALSE(staff.HasGhost());
}

TEST(GhostSlot, ADamagedImageFailsAndKeepsTheGhost) {
  Lap lap;
  CVOS_GhostManager saved;
  ASSERT_TRUE(saved.StoreGhost(lap.data.data(), kBlock, lap.info, lap.entry));
  const std::vector<uint8_t> image = SaveImage(saved);
  // Offsets in the image: the block size at 0, the format word after the
  // block, the keys and the three times.
  const size_t kFormatAt = 4 + kBlock + 4 + 4 + 3 * 4 + 3 * 4;
  struct Case {
    const char* what;
    size_t cut;       // bytes kept (0: all)
    size_t at;        // a word replaced (0: none)
    uint32_t value;
  } cases[] = {
      {"empty", 1, 0, 0},
      {"cut in the block", 9000, 0, 0},
      {"cut after the block", 4 + kBlock + 2, 0, 0},
      {"cut in the settings", image.size() - 8, 0, 0},
      {"one byte short", image.size() - 1, 0, 0},
      {"another block size", 0, 0, kBlock - 1},
      {"another format", 0, kFormatAt, 6},
  };
  Lap other;
  other.info.m_fLapTime = 70.0f;
  for (uint32_t i = 0; i < kBlock; ++i) other.data[i] = 0x5A;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(c.cut ? c.cut : image.size()));
    if (c.value) std::memcpy(bad.data() + c.at, &c.value, 4);
    CVOS_GhostManager m;
    ASSERT_TRUE(m.StoreGhost(other.data.data(), kBlock, other.info, other.entry));
    EXPECT_FALSE(m.Load(80, bad.data(), static_cast<uint32_t>(bad.size()), nullptr));
    const CVOS_ReplayInfo* g = m.GetCurrentGhost();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetLapTime(), 70.0f);
    EXPECT_EQ(g->GetData()[100], 0x5A);
    // A manager without a ghost stays without one.
    CVOS_GhostManager empty;
    EXPECT_FALSE(empty.Load(80, bad.data(), static_cast<uint32_t>(bad.size()), nullptr));
    EXPECT_FALSE(empty.HasGhost());
  }
}

TEST(GhostSlot, OnlyAWholeBlockWithALapIsStoredAndNoGhostSavesAsNone) {
  Lap lap;
  CVOS_GhostManager m;
  EXPECT_FALSE(m.StoreGhost(lap.data.data(), kBlock - 1, lap.info, lap.entry));
  EXPECT_FALSE(m.StoreGhost(nullptr, kBlock, lap.info, lap.entry));
  lap.info.m_fLapTime = 0.0f;
  EXPECT_FALSE(m.StoreGhost(lap.data.data(), kBlock, lap.info, lap.entry));
  EXPECT_FALSE(m.HasGhost());
  EXPECT_EQ(m.GetCurrentGhost(), nullptr);

  // An empty manager's image: the ghost there was goes, none comes.
  const std::vector<uint8_t> none = SaveImage(m);
  Lap stored;
  CVOS_GhostManager loaded;
  ASSERT_TRUE(loaded.StoreGhost(stored.data.data(), kBlock, stored.info, stored.entry));
  ASSERT_TRUE(loaded.Load(80, none.data(), static_cast<uint32_t>(none.size()), nullptr));
  EXPECT_FALSE(loaded.HasGhost());
  EXPECT_EQ(loaded.GetGhostLapTime(), -1.0f);
}

// The sample database with a ghost manager as its ghost side, saving the
// training ghosts into a save root of its own.
class GhostSave : public SampleData {
 protected:
  void SetUp() override {
    SampleData::SetUp();
    if (HasFatalFailure()) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "qrbghostsave.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    CKD_PCMemDeviceHD::Instance().SetSaveRoot(m_root.c_str());
    KD_SetGhostSide(&m_ghosts);
    m_slots = m_db->m_poStaffGhosts;
    ASSERT_NE(m_slots, nullptr);
  }
  void TearDown() override {
    SampleData::TearDown();
    std::error_code ec;
    if (!m_root.empty()) std::filesystem::remove_all(m_root, ec);
  }
  bool Save(uint16_t type, int16_t slot) { return SaveGhostSlot(m_slots, type, slot); }
  // The save file read again, then the slot into the ghost manager.
  bool Load(uint16_t type, int16_t slot) {
    const bool ok = ReadGhostSaveFile(m_slots) && m_slots->SelectSlot(type, slot) != KD_NO_SLOT_TYPE &&
                    m_slots->LoadCurrentSlot();
    m_slots->FreeSlotObjects();
    return ok;
  }

  std::string m_root;
  CVOS_GhostManager m_ghosts;
  CDB_GhostStaffList* m_slots = nullptr;
};

TEST_F(GhostSave, AGhostOfEitherWeatherComesBackFromTheSaveFile) {
  for (uint16_t type : {uint16_t{48}, uint16_t{80}}) {
    SCOPED_TRACE(type);
    Lap lap;
    lap.info.m_bWet = type == 48;
    lap.info.m_fLapTime = 60.0f + type;
    lap.entry.m_poPilot = m_db->m_poPilots->FindByKey("R_Lindqvist");
    ASSERT_NE(lap.entry.m_poPilot, nullptr);
    ASSERT_TRUE(m_ghosts.StoreGhost(lap.data.data(), kBlock, lap.info, lap.entry));
    ASSERT_TRUE(Save(type, 3));
    m_ghosts.ReleaseGhost();
    ASSERT_TRUE(Load(type, 3));
    const CVOS_ReplayInfo* g = m_ghosts.GetCurrentGhost();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->GetDataSize(), kBlock);
    EXPECT_EQ(std::memcmp(g->GetData(), lap.data.data(), kBlock), 0);
    EXPECT_EQ(g->m_bWet, type == 48);
    EXPECT_EQ(g->GetLapTime(), 60.0f + type);
    EXPECT_EQ(g->GetPartialTime(0), 20.5f);
    EXPECT_EQ(g->m_oAids.m_fGripFactor, 0.75f);
    EXPECT_EQ(g->m_oSettings.m_oKey, SDB_Key("VS1"));
    EXPECT_EQ(g->m_oSettings.m_oTyres.m_iRear, 4);
    // The rider is the database's own again.
    EXPECT_EQ(g->GetPilot(), m_db->m_poPilots->FindByKey("R_Lindqvist"));
    m_ghosts.ReleaseGhost();
  }
}

TEST_F(GhostSave, ASaveOfAnotherFormatFailsItsSlotAndKeepsTheGhost) {
  Lap lap;
  ASSERT_TRUE(m_ghosts.StoreGhost(lap.data.data(), kBlock, lap.info, lap.entry));
  m_ghosts.GetGhost()->m_iFormat = CVOS_ReplayInfo::kFormat + 1;
  ASSERT_TRUE(Save(80, 0));
  Lap kept;
  kept.info.m_fLapTime = 70.0f;
  for (uint8_t& b : kept.data) b = 0x5A;
  ASSERT_TRUE(m_ghosts.StoreGhost(kept.data.data(), kBlock, kept.info, kept.entry));
  EXPECT_FALSE(Load(80, 0));
  const CVOS_ReplayInfo* g = m_ghosts.GetCurrentGhost();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetLapTime(), 70.0f);
  EXPECT_EQ(g->GetData()[100], 0x5A);
}

}  // namespace
