/*
 * Turns a race's result into a table of twenty rows plus a separate place and time for the player.
 * The constructor names the rows and prepares the bike logos, RegisterObj ties the movie's placed
 * objects to the widgets, and InitWindow calls the virtual FillRows, so a derived page can fill
 * the same rows from another source. Fill walks the result positions, lets RowOf decide what a
 * rider's row says, hands it to ShowRow and ends with the player's own texts.
 */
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
  // 83.456 gives 8346 and 83.444 gives 8344, a gap of 0.02, while the raw difference of 0.012
  // would read as 0.01. Negative values mirror this: -0.456 gives -46.
  const double s = seconds > 0.0f ? seconds + 0.005 : seconds - 0.005;
  return static_cast<int64_t>(s * 100.0);
}

CVOS_ZVInGameRaceResults::CVOS_ZVInGameRaceResults(CKD_ZFlashFile* movie) : CVOS_ZVResultBackground(movie) {
  // Each row's bike logo: the database's bikes, "<texture set>_L".
  const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const CDB_VehicleMng* bikes = db ? db->m_poVehicles : nullptr;
  const uint32_t count = bikes ? bikes->GetCount() : 0;
  // At most kLogos bikes get a logo. Without a database the count is 0, which also keeps the null
  // bikes pointer out of the loop below.
  m_iLogoCount = count < static_cast<uint32_t>(kLogos) ? static_cast<int32_t>(count) : kLogos;
  for (int32_t i = 0; i < m_iLogoCount; ++i) {
    // A bike without a picture keeps its item, with a null texture, so item i stays bike i;
    // LogoItemOf relies on that numbering.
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
  // Bikes are compared by address, so the rider's bike must be the database's own object. A bike
  // past the first m_iLogoCount ends as -1, like a rider without a team.
  for (int32_t i = 0; bike && bikes && i < m_iLogoCount; ++i)
    if (bikes->GetItem(static_cast<uint32_t>(i)) == bike) return i;
  return -1;
}

bool CVOS_ZVInGameRaceResults::InitWindow(int initParameter) {
  const bool opened = CVOS_ZVResultBackground::InitWindow(initParameter);
  // Runs even when the base reports false; the caller still gets the base's answer.
  FillRows();
  return opened;
}

void CVOS_ZVInGameRaceResults::FillRows() {
  IKD_RacePageRace* pages = CKD_RacePageContext::Race();
  // Without a race Fill clears the rows, and a player index of -1 matches no vehicle.
  Fill(CKD_HudContext::Get().race, pages ? pages->GetHumanVehicleIndex(0) : -1);
}

// Keeps a copy of the data beside the widget, so RowData answers with what the row was given; a
// null d resets both. Rows outside 0 to kRows - 1 are ignored.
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
  // A row without a time gets "MINUS" too, so a caller that wants the place shown anyway must set
  // it afterwards, as Fill does.
  if (row >= 0 && time != CKD_ZOTime::kNoTime)
    m_oPlayerPosition.SetNumber(row + 1, 0, 99);
  else
    m_oPlayerPosition.SetId("MINUS", 0);
  const float times[2] = {time, secondTime};
  CKD_ZOTime* widgets[2] = {&m_oPlayerTime, &m_oPlayerTime2};
  for (int i = 0; i < 2; ++i) {
    // kNoTime is a marker, not a time: its widget is cleared and made inactive.
    widgets[i]->SetActive(times[i] != CKD_ZOTime::kNoTime);
    if (times[i] != CKD_ZOTime::kNoTime)
      widgets[i]->SetTime(times[i]);
    else
      widgets[i]->Clear();
  }
}

bool CVOS_ZVInGameRaceResults::RegisterObj(CKD_ZPlacedObj* object) {
  // The first widget that binds the object ends the search; what none of them takes goes to the
  // base.
  for (CKD_ZOStandingRow& row : m_aoRows)
    if (row.Bind(object)) return true;
  if (m_oPlayerPosition.Bind(object) || m_oPlayerTime.Bind(object) || m_oPlayerTime2.Bind(object)) return true;
  return CVOS_ZVResultBackground::RegisterObj(object);
}

namespace {

// A rider the race has classified: over the line, finished by estimate
// when the race ended, or brought to the end by simulated laps.
bool Classified(const SKD_RaceTimeRecord& t) { return t.m_uFinished || t.m_uResultClosed || t.m_uOutOfTime; }

}  // namespace

// The order of the tests decides the row. Retired or disqualified comes first, then a lap deficit,
// even for a rider still out: with the leader on 20 laps and t on 19, the row says 1 lap behind
// and is given no time here. A rider level on laps then shows as running or gets his time.
SKD_ZOStandingRowData CVOS_ZVInGameRaceResults::RowOf(const IKD_HudRace& race, int32_t vehicle,
                                                      const SKD_RaceTimeRecord& t,
                                                      const SKD_RaceTimeRecord* leader) const {
  SKD_ZOStandingRowData d;
  d.position = t.m_iPosition;
  if (const char16_t* name = race.GetRiderName(vehicle)) d.rider.SetString(name, true);
  d.logoItem = LogoItemOf(race.GetRider(vehicle));
  if (t.m_uResultFlags & (SKD_RaceTimeRecord::RETIRED | SKD_RaceTimeRecord::DISQUALIFIED)) {
    d.didNotFinish = 1;
  } else if (leader && leader != &t && t.m_iLaps < leader->m_iLaps) {
    d.lapsBehind = leader->m_iLaps - t.m_iLaps;
  } else if (!Classified(t)) {
    d.stillRunning = 1;
  } else {
    d.time = t.m_fRaceTime;
    // The leader is recognised by the address of his record, so both records must come from the
    // race itself, not from copies. A leader not yet classified gives nobody a gap.
    if (leader && leader != &t && Classified(*leader))
      d.gap = static_cast<float>(Hundredths(t.m_fRaceTime) - Hundredths(leader->m_fRaceTime)) / 100.0f;
  }
  return d;
}

void CVOS_ZVInGameRaceResults::Fill(const IKD_HudRace* race, int32_t playerVehicle) {
  int32_t playerRow = -1;
  const int32_t count = race ? race->GetVehicleCount() : 0;
  // The race's result, whatever was played back since the flag.
  const int32_t first = count > 0 ? race->GetVehicleAtResultPosition(0) : -1;
  // With no first rider the leader stays null, and RowOf then sets neither gaps nor laps behind.
  const SKD_RaceTimeRecord* leader = first >= 0 ? race->GetResultTimes(first) : nullptr;
  for (int row = 0; row < kRows; ++row) {
    const int32_t v = row < count ? race->GetVehicleAtResultPosition(row) : -1;
    const SKD_RaceTimeRecord* t = v >= 0 ? race->GetResultTimes(v) : nullptr;
    if (!t) {
      ShowRow(row, nullptr);
      continue;
    }
    SKD_ZOStandingRowData d = RowOf(*race, v, *t, leader);
    // The loop's index replaces the position RowOf took from the record, so the place shown always
    // fits the row.
    d.position = row;
    if (v == playerVehicle) playerRow = row;
    ShowRow(row, &d);
  }
  // The player's place and time, wherever he is in the field: the rows
  // hold the first twenty.
  const SKD_RaceTimeRecord* mine =
      race && playerVehicle >= 0 && playerVehicle < count ? race->GetResultTimes(playerVehicle) : nullptr;
  // The record's position counts only if the race's order names the player again at that place;
  // otherwise he has no place and no time.
  const int32_t place = mine && mine->m_iPosition >= 0 && mine->m_iPosition < count &&
                                race->GetVehicleAtResultPosition(mine->m_iPosition) == playerVehicle
                            ? mine->m_iPosition
                            : -1;
  const float time = place >= 0 ? RowOf(*race, playerVehicle, *mine, leader).time : CKD_ZOTime::kNoTime;
  ShowPlayer(playerRow, time, CKD_ZOTime::kNoTime);
  // A finisher's place shows even without a time (laps behind, retired).
  m_iPlayerPlace = place;
  // Must follow ShowPlayer, which knows only the visible rows: a player in 23rd has row -1 and
  // gets "MINUS" there, then place 22 puts 23 here.
  if (place >= 0) m_oPlayerPosition.SetNumber(place + 1, 0, 99);
}
