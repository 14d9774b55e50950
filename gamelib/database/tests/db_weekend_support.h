// Shared by the weekend and championship tests: the sample database with
// the weekend selected, a fake race that plays a session from its vehicle
// entries, and a save root owned by the fixture.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "db_sample_data.h"
#include "gamelib/database/master/CDB_GameConfig.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/weekend/CDB_RaceAdvice.h"
#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/database/weekend/CDB_WeekEndSession.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/files/saves/SaveDevice.h"
#include "gamelib/files/saves/SaveMngSettWeekChamp.h"
#include "gamelib/files/saves/SavingSupport.h"

// The fake race of a weekend session: racers from the session's vehicle
// entries, the player's rider state, and counts of what the session asked.
class CFakeSession : public CFakeRace {
 public:
  bool GetHumanRiderState(SKD_HumanRiderState* out) const override {
    if (!hasState) return false;
    *out = state;
    return true;
  }
  void ResetHumanBikeDamage() override {
    for (float& d : state.m_afBikeDamage) d = 0.f;
  }
  void SimulateToSessionEnd(int32_t* seed) override {
    ++toSessionEnd;
    lastSeed = seed ? *seed : 0;
  }
  float GetRaceClock() const override { return 42.f; }
  bool hasState = true;
  SKD_HumanRiderState state;
  int toSessionEnd = 0;
};

class WeekEnd : public SampleRaces {
 protected:
  void SetUp() override {
    SampleRaces::SetUp();
    if (HasFatalFailure()) return;
    m_we = m_rm->m_poWeekEnd;
    ASSERT_NE(m_we, nullptr);
    m_rm->SetTrack(m_db->m_poTracks->FindByKey("Valverde"));
    m_rm->SetPilot(Rider("R_Lindqvist"));
    KD_SetRaceSide(&m_race);
  }
  int32_t Session() const { return m_db->m_eRaceSession; }
  void Start() {
    m_db->SetGameMode(DB::WEEKEND);
    ASSERT_EQ(m_rm->GetCurrentRace(), m_we);
    m_we->Prepare();
    ASSERT_EQ(Session(), DB::FREE_PRACTICE_1);
  }
  // The player rides the current session: every entrant of its vehicle
  // entries, in entry order, with best laps from 100 s up; the player's
  // best lap is playerLap. Answers the running session's record.
  // playerTotal, when not negative, is the player's race time.
  CDB_WeekEndSession* Ride(float playerLap, float riderDamage = 0.f, bool leave = true, float playerTotal = -1.f) {
    CDB_WeekEndSession* rec = m_we->GetSession(Session());
    EXPECT_NE(rec, nullptr);
    if (!rec) return nullptr;
    rec->Prepare();
    SKD_RaceParameters* p = rec->BuildRaceParameters();
    EXPECT_NE(p, nullptr);
    if (!p) return rec;
    m_race.racers.clear();
    int32_t humans = 0;
    for (int32_t i = 0; i < p->m_iRiderCount; ++i) {
      const SKD_VehicleEntry* e = p->m_apoEntries[i];
      const bool human = e->m_poPilot && m_rm->m_poPilot && e->m_poPilot->m_oKey == m_rm->m_poPilot->m_oKey;
      humans += human;
      const float lap = human ? playerLap : 100.f + 0.25f * static_cast<float>(i);
      const float total = human && playerTotal >= 0.f ? playerTotal : 1000.f + static_cast<float>(i);
      m_race.Add(e->m_poPilot, i, total, lap, human);
    }
    EXPECT_EQ(humans, 1);
    DeleteRaceParameters(p);
    m_race.state = SKD_HumanRiderState();
    m_race.state.m_fBestLap = playerLap;
    if (riderDamage > 0.f) {
      m_race.state.m_uFlags = 1;
      m_race.state.m_fRiderDamage = riderDamage;
    }
    rec->UpdateLiveRanking();
    rec->OnRaceEnd(false);
    if (leave) rec->Leave();
    return rec;
  }
  static int Timed(const CDB_Ranking* r, uint32_t n = DB::TOTAL_COMPETITORS) {
    int timed = 0;
    for (uint32_t i = 0; r && i < n; ++i) timed += r->GetItem(i)->GetPilot() && r->GetItem(i)->HasTime();
    return timed;
  }
  // Advice keys are unique across the sample categories.
  bool HasAdvice(const char* /*category*/, const char* name) const {
    CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::Existing();
    for (uint32_t i = 0; advices && i < advices->GetCount(); ++i) {
      const CDB_RaceAdvice* a = advices->GetAdvice(i);
      if (a->m_oAdvice == SDB_Key(name)) return true;
    }
    return false;
  }
  float HumanMax() const { return CDB_GameConfig::Instance()->GetDamageConfig().HumanMaxDamage; }

  CDB_WeekEndMng* m_we = nullptr;
  CFakeSession m_race;
};


// Weekends and championships saved in the middle through the progression
// manager, in a save root owned by the fixture.
class WeekEndSave : public WeekEnd {
 protected:
  void SetUp() override {
    WeekEnd::SetUp();
    if (HasFatalFailure()) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "qrbweekend.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    CKD_PCMemDeviceHD::Instance().SetSaveRoot(m_root.c_str());
  }
  void TearDown() override {
    WeekEnd::TearDown();
    std::error_code ec;
    if (!m_root.empty()) std::filesystem::remove_all(m_root, ec);
  }
  // Saves or loads slot 0 of a weekend (1) or championship (2) type.
  bool Slot(bool save, uint16_t type = 1) {
    CVOS_SavingSupport support;
    if (!support.Init() || !support.GetFirstMemDevice()) return false;
    support.SelectSlotManager(1);
    CKD_SaveMngSettWeekChamp& progression = support.Progression();
    progression.CreateSlotObjects();
    bool ok = true;
    if (save) {
      progression.SelectSlot(type, 0);
      ok = progression.SaveCurrentSlot() && support.SaveSettingsFile();
    } else {
      ok = support.OpenSaveGame() == KD_SAVE_OK && support.LoadSaveGame() == KD_SAVE_OK;
      progression.SelectSlot(type, 0);
      ok = ok && progression.LoadCurrentSlot();
    }
    support.ResetAll();
    return ok;
  }
  struct SEntry {
    int32_t key;
    float best, total;
    uint8_t laps;
  };
  static std::vector<SEntry> Entries(const CDB_Ranking* r) {
    std::vector<SEntry> out;
    for (uint32_t i = 0; r && i < r->GetCount(); ++i) {
      const CDB_RankingItem* e = r->GetItem(i);
      out.push_back({e->GetPilot() ? e->GetPilot()->m_oKey.m_iKey : 0, e->m_fBestLap, e->m_fTotalTime, e->m_uLaps});
    }
    return out;
  }
  static void ExpectSame(const std::vector<SEntry>& a, const std::vector<SEntry>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].key, b[i].key) << i;
      EXPECT_EQ(a[i].best, b[i].best) << i;
      EXPECT_EQ(a[i].total, b[i].total) << i;
      EXPECT_EQ(a[i].laps, b[i].laps) << i;
    }
  }
  std::string m_root;
};

