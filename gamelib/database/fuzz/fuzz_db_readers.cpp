// libFuzzer target: every database reader fed an arbitrary binary cache.
// Each must read it or ignore it, never crash or read out of bounds.
#include <cstddef>
#include <cstdint>

#include "fuzz_memory_file.h"
#include "gamelib/database/unlocks/CDB_AwardMng.h"
#include "gamelib/database/online/CDB_ELOMng.h"
#include "gamelib/database/master/CDB_GameConfig.h"
#include "gamelib/database/master/CDB_LoadingSet.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/roster/CDB_VehicleSettingsMng.h"
#include "gamelib/database/weekend/CDB_RaceAdviceCategoryList.h"
#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"
#include "gamelib/database/challenges/CDB_ChallengeRace.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/weekend/CDB_Championship.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/database/weekend/CDB_TechnicalMeetingTree.h"
#include "gamelib/database/racekinds/CDB_TimeAttack.h"
#include "gamelib/database/racekinds/CDB_AttractMode.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "libs/xmllib/fuzz/XmlSeeds.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

// Binary caches of the project's own databases: every reader is served
// the same bytes, so each seed reaches one reader with its real data.
void WriteSeeds(const char* dir) {
  for (const char* name : {"DB_GameConfig", "DB_Tracks", "DB_Vehicles", "DB_Pilots", "DB_Options", "DB_ELOConfig"})
    fuzzseeds::Write(dir, std::string(name) + ".bml",
                     xmlseeds::BmlOf(xmlseeds::SourceFile(std::string("data/Data/") + name + ".xml")));
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_db::ServeFromMemory(data, size);
  CDB_QRBDatabase* db = CDB_QRBDatabase::Create();
  if (!db) return 0;
  db->LoadGameConfig();
  db->LoadTracks();
  // Bikes, settings, teams, riders, options, awards (registering the levels
  // and the riders' decks), advices, player riders, loading screens, physics.
  db->Load();
  if (db->m_poTracks && db->m_poTracks->GetCount()) {
    CDB_Track* t = db->m_poTracks->GetTrack(0);
    t->PickWeather();
    t->PickWeatherChange(3);
    db->m_poTracks->BeginProvisionalRecords(t);
    db->m_poTracks->AddLapRecord(t, db->m_poPilots ? db->m_poPilots->GetItem(0) : nullptr, 60.f, nullptr, 1, false);
    db->m_poTracks->CommitProvisionalRecords(t);
  }
  if (db->m_poVehicleSettings && db->m_poVehicleSettings->GetCount()) {
    CDB_VehicleSettings::CKD_RealSetting& s = db->m_poVehicleSettings->GetItem(0)->Setting(0);
    s.StepBy(1);
    s.SetDisplayValue(1.f);
    s.CanStepBy(-1);
  }
  CDB_ELOMng elo;
  elo.LoadConfig("Data\\DB_ELOConfig.xml");
  if (CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::Existing()) {
    advices->SetSeed(1);
    advices->PushAdvice(SDB_Key("Weather"), SDB_Key("Sunny"), -1);
    advices->UpdateTimers(1.0e6f);
    advices->Clear();
  }
  if (db->m_poGameConfig) db->m_poGameConfig->FindAnthem(0);
  // The race file, the challenges and the tutorial: every kind prepares and
  // builds its parameters from whatever the files gave (or refuses).
  if (CDB_RaceMng* races = db->m_poRaceMng) {
    const int32_t modes[] = {DB::QUICKRACE, DB::INSTANTRACE, DB::TIMEATTACK, DB::ATTRACT, DB::CHALLENGE, DB::TUTORIAL};
    for (int32_t mode : modes) {
      db->SetGameMode(mode);
      if (mode == DB::CHALLENGE || mode == DB::TUTORIAL) races->GetChallengeRace()->SetChallenge(size % 4, size % 5);
      CDB_GenericRace* race = races->GetCurrentRace();
      if (!race) continue;
      race->Prepare();
      SKD_RaceParameters* p = race->BuildRaceParameters();
      DeleteRaceParameters(p);
      race->Leave();
    }
    db->ClearGameMode();
    // A weekend simulated to its end, then a championship's first event
    // (which refuses to start with too few riders or no calendar).
    db->SetGameMode(DB::WEEKEND);
    races->m_poWeekEnd->Prepare();
    races->m_poWeekEnd->SimulateUntil(DB::SESSION_END);
    db->ClearGameMode();
    db->SetGameMode(DB::CHAMPIONSHIP);
    if (races->m_poChampionship->Start()) {
      races->m_poChampionship->Prepare();
      races->m_poChampionship->m_oWeekEnd.SimulateUntil(DB::SESSION_END);
      races->m_poChampionship->NextEvent();
    }
    db->SetGameMode(DB::CHAMPIONSHIP);
    db->ClearGameMode();
  }
  // The technical meeting walked along answers drawn from the input.
  if (CDB_TechnicalMeetingTree* meeting = CDB_TechnicalMeetingTree::Existing()) {
    for (size_t i = 0; i < 24; ++i) {
      meeting->GetQuestionText();
      meeting->ChooseAnswer(size > i ? data[i] % 5 : 0);
      if (meeting->IsAtConclusion()) {
        meeting->GetConclusionText();
        meeting->Proceed();
        meeting->ClearProgress(i % 3 == 0);
      } else if (i % 4 == 3) {
        meeting->GoBack();
      }
    }
  }
  if (db->m_poLoadings) db->m_poLoadings->ChooseEnterMovie(1, SDB_Key(), SDB_Key("race1"), SDB_Key("Valverde"));
  CDB_QRBDatabase::Destroy();
  return 0;
}
