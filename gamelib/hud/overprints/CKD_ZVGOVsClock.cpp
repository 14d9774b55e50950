/*
 * Drives the time attack HUD: lap, gap and notice gadgets fed from the player's vehicle, a session
 * clock and a timed record message. OnRaceEvent starts the message timer, Update counts it down
 * and shows or hides the text, and CloseWindow clears it. The clock is refreshed in Update from
 * the race's allowance and elapsed time.
 */
#include "gamelib/hud/overprints/CKD_ZVGOVsClock.h"

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/overprints/HudOptions.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"

CKD_ZVGOVsClock::CKD_ZVGOVsClock(CKD_ZFlashFile* movie)
    : CKD_RaceOverprint(movie), m_oTrackMap(CKD_RacePageContext::Get().trackMap) {
  // The record lap binds the page's "MOV_Record" clip.
  m_oRecordLap.SetName("MOV_Record");
  m_oQueue.SetId("OVERPRINT_MESSAGES", 3);
  m_oQueue.SetActive(false);
  AddPlugin(&m_oSigns);
  AddPlugin(&m_oDamage);
  ApplyTimingOption();
}

CKD_ZVGOVsClock::~CKD_ZVGOVsClock() = default;

// With a limit of 60, 45 elapsed shows 15. At 60 elapsed nothing is left, so the display switches
// to 60 and counts up from there. A negative limit means none and shows the elapsed time.
float CKD_ZVGOVsClock::RemainingTimeShown(float limit, float elapsed) {
  return limit >= 0.0f && limit - elapsed > 0.0f ? limit - elapsed : elapsed;
}

void CKD_ZVGOVsClock::ApplyTimingOption() {
  const bool timing = KD_HudOption(kHudTiming);
  m_oCurrentLap.SetActive(timing);
  m_oRecordLap.SetActive(timing);
  m_oGhostLap.SetActive(timing);
}

void CKD_ZVGOVsClock::OnOptionsChanged() {
  ApplyTimingOption();
  CKD_RaceOverprint::OnOptionsChanged();
}

void CKD_ZVGOVsClock::OnRaceEvent(int32_t code, int32_t data) {
  if (code != kHudRecordBeaten) return;
  const int32_t own = PlayerVehicleIndex();
  // Other riders' records are ignored, and so is the event when the player has no vehicle.
  if (own < 0 || HudEventVehicle(data) != own) return;
  // A second record during the message restarts the full four seconds rather than adding to them.
  m_fRecordTimer = kRecordMessageSeconds;
  m_bRecordArmed = true;
}

bool CKD_ZVGOVsClock::InitWindow(int initParameter) {
  const bool opened = CKD_RaceOverprint::InitWindow(initParameter);
  const IKD_HudVehicle* v = m_poVehicle;
  m_oTrackMap.SetVehicle(v, this);
  m_oCurrentLap.SetVehicleAndListen(v);
  m_oBestSplit.SetVehicleAndListen(v);
  m_oRecordLap.SetVehicleAndListen(v);
  m_oGhostLap.SetVehicle(v);
  m_oLapCount.SetUp(v, this);
  m_oWrongWay.SetVehicle(v, this);
  m_oAutodrive.SetVehicle(v, this);
  m_oInvalidLap.SetUp(v, PlayerVehicleIndex(), this);
  m_oMainMessage.SetVehicle(v);
  m_oDamage.SetVehicle(v);
  m_oSigns.SetUp(v, nullptr, 0);
  m_oDifference.SetVehicle(v);
  m_oGhostDifference.SetVehicle(v);
  m_oSectorGaps.SetVehicle(v);
  LoadGauge();
  return opened;
}

void CKD_ZVGOVsClock::CloseWindow() {
  // Without this reset, a message cut short by closing would resume when the window opens again.
  m_fRecordTimer = 0.0f;
  m_bRecordArmed = false;
  CKD_RaceOverprint::CloseWindow();
}

void CKD_ZVGOVsClock::Update(float dt) {
  if (IKD_HudRace* race = CKD_HudContext::Race())
    m_oRemaining.SetTime(RemainingTimeShown(race->GetTimeAllowance(), race->GetElapsedSessionTime()), false);
  // The armed flag stops the countdown once it has run out, so the timer does not keep falling
  // between records.
  if (m_bRecordArmed) {
    m_fRecordTimer -= dt;
    if (m_fRecordTimer <= 0.0f) m_bRecordArmed = false;
  }
  // Set from the timer on each update, so the text goes dark in the same update that brings the
  // timer to zero or below.
  m_oQueue.SetActive(m_fRecordTimer > 0.0f);
  CKD_RaceOverprint::Update(dt);
}

void CKD_ZVGOVsClock::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (!object) return;
  if (m_oBlackFade.Bind(object)) {
    // The fade takes its vehicle on binding, as InitWindow does not give it one.
    m_oBlackFade.SetVehicle(m_poVehicle);
    return;
  }
  if (OfferToGadgets(object, {&m_oTrackMap, &m_oCurrentLap, &m_oGhostLap, &m_oLapCount, &m_oWrongWay,
                              &m_oBestSplit, &m_oRecordLap, &m_oRemaining, &m_oInvalidLap, &m_oDifference,
                              &m_oGhostDifference, &m_oMainMessage, &m_oAutodrive, &m_oSectorGaps, &m_oQueue,
                              &m_oDamage.GetInterface()}))
    return;
  CKD_RaceOverprint::ViewRegisterObj(object);
}
