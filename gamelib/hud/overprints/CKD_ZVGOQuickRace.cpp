/*
 * Runs the race HUD by binding movie objects to gadgets and feeding those gadgets the player's
 * vehicle. Construction registers the plugins, picks the online or plain rider flag and applies
 * the timing option; InitWindow then passes the vehicle on and loads the gauge. ViewRegisterObj
 * tries the black fade first, then the other gadgets in array order, and leaves the rest to the
 * base class.
 */
#include "gamelib/hud/overprints/CKD_ZVGOQuickRace.h"

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/overprints/HudOptions.h"
#include "libs/plyxplayer/ZPlacedObj.h"

namespace {

// Compares whole names, ignoring the case of ASCII letters only: "mov_FBLACK" equals "MOV_fblack".
// Both pointers are read at once, so neither may be null.
bool QuickRaceNameIs(const char* name, const char* wanted) {
  for (; *name && *wanted; ++name, ++wanted) {
    char x = *name, y = *wanted;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  // The loop stops at the end of the shorter name, so both must have ended here; otherwise
  // "MOV_fblack2" would match "MOV_fblack".
  return !*name && !*wanted;
}

}  // namespace

CKD_ZVGOQuickRace::CKD_ZVGOQuickRace(CKD_ZFlashFile* movie)
    : CKD_RaceOverprint(movie), m_oTrackMap(CKD_RacePageContext::Get().trackMap) {
  AddPlugin(&m_oSigns);
  AddPlugin(&m_oFlags);
  AddPlugin(&m_oDamage);
  IKD_HudRace* race = CKD_HudContext::Race();
  if (race && race->IsOnline()) m_poOnlineRider = CKD_ZOGOPreviousRiderFlag::MakeOnline();
  // Set before any binding, because InitWindow and ViewRegisterObj reach the flag only through
  // this pointer.
  if (m_poOnlineRider) m_poPreviousRider = m_poOnlineRider;
  ApplyTimingOption();
}

CKD_ZVGOQuickRace::~CKD_ZVGOQuickRace() { CKD_ZOGOPreviousRiderFlag::DestroyOnline(m_poOnlineRider); }

void CKD_ZVGOQuickRace::ApplyTimingOption() {
  const bool timing = KD_HudOption(kHudTiming);
  m_oCurrentLap.SetActive(timing);
  m_oBestLap.SetActive(timing);
}

void CKD_ZVGOQuickRace::OnOptionsChanged() {
  ApplyTimingOption();
  CKD_RaceOverprint::OnOptionsChanged();
}

bool CKD_ZVGOQuickRace::InitWindow(int initParameter) {
  const bool opened = CKD_RaceOverprint::InitWindow(initParameter);
  const IKD_HudVehicle* v = m_poVehicle;
  m_oTrackMap.SetVehicle(v, this);
  m_oPosition.SetUp(v, this);
  m_oCurrentLap.SetVehicleAndListen(v);
  m_oBestLap.SetVehicleAndListen(v);
  m_oBestSplit.SetVehicleAndListen(v);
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

void CKD_ZVGOQuickRace::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (!object) return;
  // Hides the fade clip as it registers but does not return, so the same object can still be bound
  // below.
  if (QuickRaceNameIs(object->GetName(), "MOV_fblack")) object->SetVisible(false);
  if (m_oBlackFade.Bind(object)) {
    // InitWindow does not pass a vehicle to the black fade, so it gets one here, when its clip
    // binds.
    m_oBlackFade.SetVehicle(m_poVehicle);
    return;
  }
  CKD_ZCallbackInterface* gadgets[] = {&m_oTrackMap,  &m_oPosition,  &m_oCurrentLap, &m_oBestLap,     &m_oLapCount,
                                       &m_oWrongWay,  &m_oBestSplit, &m_oMainMessage, &m_oDifference, &m_oAutodrive,
                                       m_poPreviousRider, &m_oDamage.GetInterface()};
  for (CKD_ZCallbackInterface* g : gadgets)
    if (g->Bind(object)) return;
  CKD_RaceOverprint::ViewRegisterObj(object);
}
