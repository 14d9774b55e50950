/*
 * Wires the timed-session gadgets to one vehicle and to the movie's objects. The constructor
 * registers the plugin gadgets and chooses the rider flag, InitWindow hands the vehicle to the
 * gadgets and then loads the gauge, and ViewRegisterObj offers arriving movie objects to the
 * gadgets before the base class. The timing option is applied at construction and again when the
 * options change.
 */
#include "gamelib/hud/overprints/CKD_ZVGOQualifications.h"

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/overprints/HudOptions.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"

CKD_ZVGOQualifications::CKD_ZVGOQualifications(CKD_ZFlashFile* movie, bool onlineFlag)
    : CKD_RaceOverprint(movie), m_oTrackMap(CKD_RacePageContext::Get().trackMap) {
  AddPlugin(&m_oSigns);
  AddPlugin(&m_oFlags);
  AddPlugin(&m_oDamage);
  ApplyTimingOption();
  IKD_HudRace* race = CKD_HudContext::Race();
  // Needs both the caller's flag and an online race. The choice is made once, here, so it does not
  // follow a later change of the race.
  if (onlineFlag && race && race->IsOnline()) m_poOnlineRider = CKD_ZOGOPreviousRiderFlag::MakeOnline();
  // InitWindow and ViewRegisterObj use this pointer, so they work the same with either flag;
  // without an online one it keeps pointing at the plain member.
  if (m_poOnlineRider) m_poPreviousRider = m_poOnlineRider;
}

CKD_ZVGOQualifications::~CKD_ZVGOQualifications() { CKD_ZOGOPreviousRiderFlag::DestroyOnline(m_poOnlineRider); }

void CKD_ZVGOQualifications::ApplyTimingOption() {
  const bool timing = KD_HudOption(kHudTiming);
  m_oCurrentLap.SetActive(timing);
  m_oBestLap.SetActive(timing);
}

void CKD_ZVGOQualifications::OnOptionsChanged() {
  ApplyTimingOption();
  CKD_RaceOverprint::OnOptionsChanged();
}

bool CKD_ZVGOQualifications::InitWindow(int initParameter) {
  const bool opened = CKD_RaceOverprint::InitWindow(initParameter);
  const IKD_HudVehicle* v = m_poVehicle;
  m_oTrackMap.SetVehicle(v, this);
  m_oCurrentLap.SetVehicleAndListen(v);
  m_oBestLap.SetVehicleAndListen(v);
  m_oPoleTime.SetVehicle(v);
  m_oPoleDifference.SetVehicle(v);
  m_oPosition.SetUp(v, this);
  m_oLapCount.SetUp(v, this);
  m_oWrongWay.SetVehicle(v, this);
  m_oAutodrive.SetVehicle(v, this);
  m_oMainMessage.SetVehicle(v);
  m_oFlags.SetVehicle(v);
  m_oDamage.SetVehicle(v);
  m_poPreviousRider->SetVehicle(v);
  m_oSigns.SetUp(v, nullptr, 0);
  m_oDifference.SetVehicle(v);
  LoadGauge();
  return opened;
}

void CKD_ZVGOQualifications::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (!object) return;
  if (OfferToGadgets(object, {&m_oTrackMap, &m_oCurrentLap, &m_oMainMessage, &m_oPosition, &m_oLapCount,
                              &m_oWrongWay, &m_oPoleTime, &m_oBestLap, &m_oPoleDifference, &m_oDifference,
                              &m_oAutodrive, m_poPreviousRider, &m_oDamage.GetInterface()}))
    return;
  CKD_RaceOverprint::ViewRegisterObj(object);
}
