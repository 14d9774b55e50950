#include "gamelib/hud/pages/CVOS_ZVInGameRaceResults.h"

#include <cstdio>

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/roster/CDB_VehicleMng.h"
#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/menus/base/MenuPictures.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/pages/IKD_RacePageRace.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"

// Half a hundredth away from zero, then cut: two times shown to the
// hundredth give the gap the player can read off them.
int64_t CVOS_ZVInGameRaceResults::Hundredths(float seconds) {
  const double s = seconds > 0.0f ? seconds + 0.005 : seconds - 0.005;
  return static_cast<int64_t>(s * 100.0);
}

CVOS_ZVInGameRaceResults::CVOS_ZVInGameRaceResults(CKD_ZFlashFile* movie) : CVOS_ZVResultBackground(movie) {
  // Each row's bike logo: the database's bikes, "<texture set>_L".
  const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const CDB_VehicleMng* bikes = db ? db->m_poVehicles : nullptr;
  const uint32_t count = bikes ? bikes->GetCount() : 0;
  m_iLogoCount = count < static_cast<uint32_t>(kLogos) ? static_cast<int32_t>(count) : kLogos;
  for (int32_t i = 0; i < m_iLogoCount; ++i) {
    const std::string bike = KD_BikePicture(bikes->GetItem(static_cast<uint32_t>(i)));
    m_aoLogos[i].SetTextureName(bike.empty() ? nullptr : (bike + "_L").c_str());
  }
  if (movie && m_iLogoCount) movie->AddTextureLibrary(kBikePictureLibrary, true);
  for (int i = 0; i < kRows; ++i) {
    char name[32];  // room for any int
    std::snprintf(name, sizeof name, "MOV_row%d", i + 1);
    m_aoRows[i].SetName(name);
    m_aoRows[i].SetHideMissingTime(true);
    m_aoRows[i].SetHideMissingGap(true);
    if (m_iLogoCount) m_aoRows[i].Logo().SetMaxItemNr(m_aoLogos, static_cast<uint32_t>(m_iLogoCount));
  }
  for (ePcButton b : {kConfirm, kExtra1, kExtra2}) OfferPcButton(b);
  m_aoPcButtons[kConfirm].SetTextKey("CONFIRM", 0);
  m_oPlayerPosition.SetId("MINUS", 0);
}

int32_t CVOS_ZVInGameRaceResults::LogoItemOf(const CDB_Pilot* rider) const {
  const CDB_Vehicle* bike = rider && rider->m_poTeam ? rider->m_poTeam->m_poVehicle : nullptr;
  const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const CDB_VehicleMng* bikes = db ? db->m_poVehicles : nullptr;
  for (int32_t i = 0; bike && bikes && i < m_iLogoCount; ++i)
    if (bikes->GetItem(static_cast<uint32_t>(i)) == bike) return i;
  return -1;
}

bool CVOS_ZVInGameRaceResults::InitWindow(int initParameter) {
  const bool opened = CVOS_ZVResultBackground::InitWindow(initParameter);
  FillRows();
  return opened;
}

void CVOS_ZVInGameRaceResults::FillRows() {
  IKD_RacePageRace* pages = CKD_RacePageContext::Race();
  Fill(CKD_HudContext::Get().race, pages ? pages->GetHumanVehicleIndex(0) : -1);
}

void CVOS_ZVInGameRaceResults::ShowRow(int row, const SKD_ZOStandingRowData* d) {
  if (row < 0 || row >= kRows) return;
  if (!d) {
    m_aoData[row].Reset();
    m_aoRows[row].ClearRow();
    m_aoRows[row].SetActive(false);
    return;
  }
  m_aoData[row] = *d;
  m_aoRows[row].SetActive(true);
  m_aoRows[row].SetRow(*d);
}

void CVOS_ZVInGameRaceResults::ShowPlayer(int32_t row, float time, float secondTime) {
  m_iPlayerRow = row;
  m_fPlayerTime = time;
  if (row >= 0 && time != CKD_ZOTime::kNoTime)
    m_oPlayerPosition.SetNumber(row + 1, 0, 99);
  else
    m_oPlayerPosition.SetId("MINUS", 0);
  const float times[2] = {time, secondTime};
  CKD_ZOTime* widgets[2] = {&m_oPlayerTime, &m_oPlayerTime2};
  for (int i = 0; i < 2; ++i) {
    widgets[i]->SetActive(times[i] != CKD_ZOTime::kNoTime);
    if (times[i] != CKD_ZOTime::kNoTime)
      widgets[i]->SetTime(times[i]);
    else
      widgets[i]->Clear();
  }
}

bool CVOS_ZVInGameRaceResults::RegisterObj(CKD_ZPlacedObj* object) {
  for (CKD_ZOStandingRow& row : m_aoRows)
    if (row.Bind(object)) return true;
  if (m_oPlayerPosition.Bind(object) || m_oPlayerTime.Bind(object) || m_oPlayerTime2.Bind(object)) return true;
  return CVOS_ZVResultBackground::RegisterObj(object);
}

void CVOS_ZVInGameRaceResults::Fill(const IKD_HudRace* race, int32_t playerVehicle) {
  int32_t playerRow = -1;
  float playerTime = CKD_ZOTime::kNoTime;
  const int32_t count = race ? race->GetVehicleCount() : 0;
  const SKD_RaceTimeRecord* leader = nullptr;
  for (int row = 0; row < kRows; ++row) {
    // The race's result, whatever was played back since the flag.
    const int32_t v = row < count ? race->GetVehicleAtResultPosition(row) : -1;
    const SKD_RaceTimeRecord* t = v >= 0 ? race->GetResultTimes(v) : nullptr;
    if (!t) {
      ShowRow(row, nullptr);
      continue;
    }
    SKD_ZOStandingRowData d;
    if (row == 0) leader = t;
    d.position = row;
    if (const char16_t* name = race->GetRiderName(v)) d.rider.SetString(name, true);
    d.logoItem = LogoItemOf(race->GetRider(v));
    if (t->m_uResultFlags & (SKD_RaceTimeRecord::RETIRED | SKD_RaceTimeRecord::DISQUALIFIED)) {
      d.didNotFinish = 1;
    } else if (leader && leader != t && t->m_iLaps < leader->m_iLaps) {
      d.lapsBehind = leader->m_iLaps - t->m_iLaps;
    } else if (!t->m_uFinished) {
      d.stillRunning = 1;
    } else {
      d.time = t->m_fRaceTime;
      if (leader && leader != t && leader->m_uFinished)
        d.gap = static_cast<float>(Hundredths(t->m_fRaceTime) - Hundredths(leader->m_fRaceTime)) /
                100.0f;
    }
    if (v == playerVehicle) {
      playerRow = row;
      playerTime = d.time;
    }
    ShowRow(row, &d);
  }
  // A finisher's place shows even without a time (laps behind, retired).
  ShowPlayer(playerRow, playerTime, CKD_ZOTime::kNoTime);
  if (playerRow >= 0) m_oPlayerPosition.SetNumber(playerRow + 1, 0, 99);
}
