/*
 * Fills the qualifying box from two sources. Lap events from the race set the player's last lap
 * and, online, the fastest lap of the session; OnFrame redraws the session clock and, offline,
 * polls the database for the fastest lap instead. SetVehicle has to run before the player's own
 * laps can be told from the others, since events are matched by vehicle index. Rider names are
 * prepared once in the constructor and picked through Name().
 */
#include "gamelib/hud/gadgets/CKD_ZOGODifferenceQual.h"

#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/HudClip.h"
#include "gamelib/hud/overprints/HudOptions.h"
#include "gamelib/hud/gadgets/IKD_HudDatabase.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/gadgets/IKD_HudVehicle.h"
#include "libs/plyxplayer/ZPlacedObj.h"

namespace {
CKD_ZOGODifferenceQual* g_poQualBox = nullptr;
}  // namespace

CKD_ZOGODifferenceQual* CKD_ZOGODifferenceQual::Current() { return g_poQualBox; }

CKD_ZOGODifferenceQual::CKD_ZOGODifferenceQual() : CKD_ZFrameInterface("MOV_checkpoint") {
  IKD_HudRace* race = CKD_HudContext::Race();
  const int32_t count = race ? race->GetVehicleCount() : 0;
  for (int32_t i = 0; i < kNames && i < count; ++i) KD_HudSetName(m_aoNames[i], race->GetRiderName(i));
  // The extra entry after the last rider slot is the blank one that Name() returns for an index
  // outside 0 to 26.
  m_aoNames[kNames].SetId("EMPTY_STRING", 1);
  m_oFastest.SetTextMode(3);
  m_oFastest.SetId("EMPTY_STRING", 1);
  g_poQualBox = this;
  ListenToRace();
  ListenToOptions();
  OnOptionsChanged();
}

CKD_ZOGODifferenceQual::~CKD_ZOGODifferenceQual() {
  // The pointer is cleared only while it still refers to this box, so a box built later keeps its
  // place when an older one is destroyed after it.
  if (g_poQualBox == this) g_poQualBox = nullptr;
}

const CKD_ZTextEntry& CKD_ZOGODifferenceQual::Name(int32_t index) const {
  return index >= 0 && index < kNames ? m_aoNames[index] : m_aoNames[kNames];
}

void CKD_ZOGODifferenceQual::OnOptionsChanged() { SetActive(KD_HudOption(kHudInfoBox)); }

void CKD_ZOGODifferenceQual::SetVehicle(const IKD_HudVehicle* vehicle) {
  m_poVehicle = vehicle;
  IKD_HudRace* race = CKD_HudContext::Race();
  m_iVehicleIndex = race ? race->FindVehicleIndex(vehicle) : -1;
}

bool CKD_ZOGODifferenceQual::OnPlaceObject(CKD_ZPlacedObj* object) {
  if (m_oSessionTime.Bind(object) || m_oLastLap.Bind(object) || m_oFastestLap.Bind(object)) return true;
  if (!m_oFastest.Bind(object)) return false;
  // The texts that may appear here are handed over at bind time; slots without a rider are still
  // empty and are skipped.
  for (CKD_ZTextEntry& n : m_aoNames)
    if (!n.IsEmpty()) object->AddPrecachedText(&n);
  return true;
}

void CKD_ZOGODifferenceQual::OnBind() {
  m_oSessionTime.Clear();
  m_oLastLap.Clear();
  m_oFastestLap.Clear();
  CKD_ZFrameInterface::OnBind();
}

void CKD_ZOGODifferenceQual::OnRaceEvent(int32_t code, int32_t data) {
  if (code != kHudLapCompleted) return;
  IKD_HudRace* race = CKD_HudContext::Race();
  const int32_t vehicle = HudEventVehicle(data);
  const SKD_RaceTimeRecord* times = race ? race->GetTimes(vehicle) : nullptr;
  if (!times) return;
  if (vehicle == m_iVehicleIndex) {
    if (!race->IsLapInvalid(vehicle)) {
      // A time at or above kNoTime means there is none. Without a best lap both lap fields are
      // emptied; on an out lap only the last lap is. The box slides in for each of these cases,
      // but not for an invalid lap.
      if (times->m_fBestLap >= CKD_ZOGOTime::kNoTime) {
        m_oFastestLap.Clear();
        m_oLastLap.Clear();
      } else if (m_bOutLap) {
        m_oLastLap.Clear();
      } else if (times->m_fLastLap >= CKD_ZOGOTime::kNoTime) {
        m_oLastLap.Clear();
      } else {
        m_oLastLap.SetTime(times->m_fLastLap, false);
      }
      m_oCycle.Request(GetPlacedObj());
    }
    // Cleared after any completed lap of the player, even an invalid one, so the flag covers one
    // lap only.
    m_bOutLap = false;
  }
  // Runs for every rider's lap. The negative start value lets the first real time in; after that
  // only a faster one replaces it: with 95.2 held, 94.8 is taken and 95.0 is not.
  if (race->IsOnline() && times->m_fBestLap < CKD_ZOGOTime::kNoTime && times->m_fBestLap != -1.0f &&
      (m_fSessionBest < 0.0f || times->m_fBestLap < m_fSessionBest)) {
    m_fSessionBest = times->m_fBestLap;
    m_oFastest.Assign(Name(vehicle));
    m_oFastestLap.SetTime(m_fSessionBest, false);
  }
}

void CKD_ZOGODifferenceQual::OnFrame(float dt) {
  IKD_HudRace* race = CKD_HudContext::Race();
  if (!race) return;
  if (!race->IsPaused()) m_oCycle.Step(GetPlacedObj(), dt);
  const float allowance = race->GetTimeAllowance();
  m_oSessionTime.SetTime(allowance < 0.0f ? -1.0f : allowance - race->GetElapsedSessionTime(), false);
  if (race->IsOnline()) return;
  IKD_HudDatabase* database = CKD_HudContext::Database();
  int32_t rider = -1;
  float time = -1.0f;
  if (database && database->GetSessionFastest(&rider, &time) && time > -1.0f && time < CKD_ZOGOTime::kNoTime) {
    // The name is assigned only when the rider changes, while the time is set each frame. The
    // member starts at -2, which differs from the -1 of the empty state, so the first frame
    // without a fastest lap still blanks the fields.
    if (rider != m_iShownFastest) {
      m_iShownFastest = rider;
      m_oFastest.Assign(Name(rider));
    }
    m_oFastestLap.SetTime(time, false);
  } else if (m_iShownFastest != -1) {
    m_iShownFastest = -1;
    m_oFastest.SetId("EMPTY_STRING", 1);
    m_oFastestLap.Clear();
  }
}
