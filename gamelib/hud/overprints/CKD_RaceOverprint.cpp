/*
 * Runs the part of a race page that does not depend on the mode: vehicle lookup, button polling,
 * hiding after a fall, and the pause request. InitWindow finds the vehicle and starts listening to
 * the race; Update then drops the vehicle if that race has gone, works out m_bFallen and polls the
 * buttons, in that order, because the poll uses the fallen state. PreFrame reads m_bFallen on the
 * render side. CloseWindow undoes InitWindow and takes down the gauge movie.
 */
#include "gamelib/hud/overprints/CKD_RaceOverprint.h"

#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/overprints/CKD_ZOChangeScene.h"
#include "gamelib/hud/overprints/CKD_ZVGOGaugeDynamicRPM.h"
#include "gamelib/hud/overprints/HudOptions.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/gadgets/IKD_HudVehicle.h"
#include "gamelib/hud/pages/IKD_RacePageInput.h"
#include "gamelib/hud/pages/IKD_RacePageRace.h"
#include "libs/plyxplayer/ZCallbackInterface.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZTransitionMng.h"

CKD_RaceOverprint::CKD_RaceOverprint(CKD_ZFlashFile* movie) : CKD_Layout(movie) {
  ApplyHudSettings();
  if (CDB_Options* options = CKD_HudContext::Options()) {
    m_poOptionsListened = options;
    options->AddListener(this);
  }
}

CKD_RaceOverprint::~CKD_RaceOverprint() {
  // The pointers kept when listening began are used, so removal reaches the same sender even if
  // the context has changed since.
  if (m_poOptionsListened) m_poOptionsListened->RemoveListener(this);
  KD_RacePageStopListening(this, m_poRaceListened);
}

void CKD_RaceOverprint::ApplyHudSettings() {
  if (m_poMovie && m_poMovie->GetDisplayList()) m_poMovie->GetDisplayList()->SetAlpha(KD_HudDrawAlpha());
  m_oTopLeft.SetActive(KD_HudOption(kHudPositionIndicator) || KD_HudOption(kHudTiming));
}

bool CKD_RaceOverprint::InitWindow(int initParameter) {
  const bool opened = CKD_Layout::InitWindow(initParameter);
  // Stays null when either race interface is missing; Update then counts the rider as not fallen.
  m_poVehicle = nullptr;
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  IKD_HudRace* hudRace = CKD_HudContext::Race();
  if (race && hudRace) m_poVehicle = hudRace->GetVehicle(race->GetHumanVehicleIndex(m_iPlayerIndex));
  IKD_RacePageInput* input = CKD_RacePageContext::Get().input;
  for (CKD_OverprintAction* a : {&m_oLookBack, &m_oChangeView, &m_oPause}) a->Open(input, m_iPlayerIndex);
  m_bLookBackReleasePending = false;
  KD_RacePageListen(this, m_poRaceListened);
  return opened;
}

void CKD_RaceOverprint::LoadGauge() {
  // A gauge still loaded is kept, so a second call does not load another movie.
  if (GetGauge()) return;
  CKD_ZVGOGaugeDynamicRPM* gauge =
      CKD_ZVGOGaugeDynamicRPM::Load(m_poMovie ? m_poMovie->GetPlayer() : nullptr, m_iPlayerIndex, m_poVehicle);
  // 0 marks a failed load and makes GetGauge return null.
  m_iGaugeId = gauge ? gauge->GetMenuId() : 0;
}

CKD_ZVGOGaugeDynamicRPM* CKD_RaceOverprint::GetGauge() const {
  CKD_ZPlayer* player = m_poMovie ? m_poMovie->GetPlayer() : nullptr;
  CKD_ZFlashFile* movie = player && m_iGaugeId ? player->GetFlashFile(m_iGaugeId) : nullptr;
  return movie ? dynamic_cast<CKD_ZVGOGaugeDynamicRPM*>(movie->GetView()) : nullptr;
}

void CKD_RaceOverprint::CloseWindow() {
  // GetGauge needs m_iGaugeId, so the unload comes before the id is cleared.
  if (CKD_ZVGOGaugeDynamicRPM* gauge = GetGauge()) gauge->Unload();
  m_iGaugeId = 0;
  KD_RacePageStopListening(this, m_poRaceListened);
  m_poVehicle = nullptr;
  CKD_Layout::CloseWindow();
}

void CKD_RaceOverprint::Update(float dt) {
  // The race went before the page: its vehicles went with it.
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  // A different notifier means the race was replaced since InitWindow, so the old vehicle pointer
  // must not be read below.
  if (!race || race->GetNotifier() != m_poRaceListened) m_poVehicle = nullptr;
  // The rider lies on the ground: the bike's down bits (0xA00 under 0xE00)
  // or the rider's fall contact.
  if (m_poVehicle) {
    const SKD_HudVehicleState& s = m_poVehicle->GetHudState();
    // Of the three masked bits, 0x800 and 0x200 must be set and 0x400 clear: 0xA00 counts as down,
    // 0xE00 does not.
    m_bFallen = s.fallContact || (s.stateBits & 0xE00u) == 0xA00u;
  } else {
    m_bFallen = false;
  }
  PollActions(dt);
  // A look-back release noted by PollActions just above is carried out here, in the same update.
  if (m_bLookBackReleasePending) {
    if (race) race->SetLookBack(false);
    m_bLookBackReleasePending = false;
  }
  CKD_Layout::Update(dt);
}

void CKD_RaceOverprint::PollActions(float dt) {
  SKD_RacePageContext& context = CKD_RacePageContext::Get();
  IKD_RacePageRace* race = context.race;
  IKD_RacePageInput* input = context.input;
  if (!race || !input || m_iPlayerIndex < 0) return;
  CKD_ZNavigationMng* navigation = m_poMovie ? m_poMovie->GetNavigation() : nullptr;
  // Events count only while the movie takes this player's pad.
  const bool padEnabled = !navigation || navigation->GetPadEnabled(m_iPlayerIndex);
  // The action is polled even with the pad disabled, so its press count and held state keep up and
  // old presses do not fire once the pad is enabled again.
  const CKD_OverprintAction::EEvent pause = m_oPause.Poll(input, m_iPlayerIndex, dt);
  if (padEnabled && (pause == CKD_OverprintAction::kPress || pause == CKD_OverprintAction::kRepeat)) {
    // Repeats claim the ownership again, but the menu is asked for on the first press alone.
    context.pauseOwner = m_iPlayerIndex;
    if (pause == CKD_OverprintAction::kPress) OpenPauseMenu();
  }
  // Pause is polled before this return; the view and look-back actions are left unpolled while the
  // race is paused.
  if (race->IsPaused()) return;
  const CKD_OverprintAction::EEvent view = m_oChangeView.Poll(input, m_iPlayerIndex, dt);
  if (padEnabled && !m_bFallen && (view == CKD_OverprintAction::kPress || view == CKD_OverprintAction::kRepeat))
    race->NextCameraView();
  const CKD_OverprintAction::EEvent back = m_oLookBack.Poll(input, m_iPlayerIndex, dt);
  if (padEnabled && back == CKD_OverprintAction::kPress && !m_bFallen) race->SetLookBack(true);
  // Unlike the press, the release is taken even when the rider is down, so looking back can end
  // after a fall.
  if (padEnabled && back == CKD_OverprintAction::kRelease) m_bLookBackReleasePending = true;
  // The pad went: the pause menu, owned by the system in a split race.
  if (!input->IsMapDeviceConnected(0)) OnSystemPause();
}

void CKD_RaceOverprint::OnSystemPause() {
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  if (race && race->IsSplitScreen()) CKD_RacePageContext::Get().pauseOwner = -2;
  OpenPauseMenu();
}

bool CKD_RaceOverprint::PreFrame(float dt) { return !m_bFallen && CKD_Layout::PreFrame(dt); }

void CKD_RaceOverprint::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (m_oTopLeft.Bind(object)) return;
  CKD_Layout::ViewRegisterObj(object);
}

void CKD_RaceOverprint::OnEvent(IObject* sender, int32_t code, int32_t data) {
  if (!sender) return;
  if (sender == m_poOptionsListened) {
    if (code == 0) OnOptionsChanged();
  } else if (sender == m_poRaceListened) {
    OnRaceEvent(code, data);
  }
}

// Refused while a scene change runs, while navigation is locked or its input is off, and while a
// global label is set. Past those checks the result is AddTransition's own answer.
bool CKD_RaceOverprint::OpenPauseMenu() {
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  if (!race || !m_poMovie) return false;
  if (CKD_ZOChangeScene::RunningCount() > 0) return false;
  CKD_ZNavigationMng* navigation = m_poMovie->GetNavigation();
  if (navigation && (navigation->IsLocked() || !navigation->IsInputEnabled())) return false;
  if (GetGlobalLabel()) return false;
  CKD_ZTransitionMng* transitions = m_poMovie->GetTransitionMng();
  return transitions && transitions->AddTransition("OPTIONS", 60, nullptr);
}

int32_t CKD_RaceOverprint::PlayerVehicleIndex() const {
  IKD_HudRace* race = CKD_HudContext::Race();
  return race && m_poVehicle ? race->FindVehicleIndex(m_poVehicle) : -1;
}

bool CKD_RaceOverprint::OfferToGadgets(CKD_ZPlacedObj* object,
                                       std::initializer_list<CKD_ZCallbackInterface*> gadgets) {
  for (CKD_ZCallbackInterface* g : gadgets)
    if (g && g->Bind(object)) return true;
  return false;
}

bool CKD_RaceOverprint::IsNamed(CKD_ZPlacedObj* object, const char* name) {
  const char* own = object ? object->GetName() : nullptr;
  if (!own || !name) return false;
  for (; *own && *name; ++own, ++name) {
    char x = *own, y = *name;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  // Both names must end together: IMG_box equals img_BOX, but IMG_box does not equal IMG_box2.
  return !*own && !*name;
}
