/*
 * Starts a fade on race notifications and changes the scene once the fade reports the screen
 * covered. The race is listened to from InitWindow to CloseWindow, the fade for the page's whole
 * life. OnEvent serves both and tells them apart by sender.
 */
#include "gamelib/hud/pages/CKD_ZVGOChangeScene.h"

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/pages/IKD_RacePageRace.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZTransitionMng.h"

namespace {
constexpr int32_t kChangeScenePitBox = 211;
}

CKD_ZVGOChangeScene::CKD_ZVGOChangeScene(CKD_ZFlashFile* movie) : CKD_RaceView(movie) {
  AddPlugin(&m_oFade);
  m_oFade.AddListener(this);
  if (movie) movie->SetLayer(2, movie->GetPlacement());
}

CKD_ZVGOChangeScene::~CKD_ZVGOChangeScene() {
  m_oFade.RemoveListener(this);
  // Covers a page destroyed without CloseWindow.
  KD_RacePageStopListening(this, m_poRaceListened);
}

bool CKD_ZVGOChangeScene::InitWindow(int initParameter) {
  // A leftover global label would keep OnEvent from queueing the scene change.
  ClearGlobalLabel();
  SetPendingLabel(nullptr);
  KD_RacePageListen(this, m_poRaceListened);
  return CKD_RaceView::InitWindow(initParameter);
}

void CKD_ZVGOChangeScene::CloseWindow() {
  KD_RacePageStopListening(this, m_poRaceListened);
  CKD_RaceView::CloseWindow();
}

void CKD_ZVGOChangeScene::Update(float dt) { UpdateWithGlobalLabelHidden(dt); }

void CKD_ZVGOChangeScene::ViewRegisterObj(CKD_ZPlacedObj* object) {
  // The fade is a named plug-in: its clip binds to its interface.
  if (!m_oFade.GetInterface().Bind(object)) {
    CKD_RaceView::ViewRegisterObj(object);
    return;
  }
  // The fade follows the player's bike (or the first one).
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  IKD_HudRace* hudRace = CKD_HudContext::Race();
  if (!hudRace) return;
  const int32_t human = race ? race->GetHumanVehicleIndex(0) : -1;
  m_oFade.SetVehicle(hudRace->GetVehicle(human >= 0 ? human : 0));
}

void CKD_ZVGOChangeScene::OnEvent(IObject* sender, int32_t code, int32_t data) {
  // A null sender would match m_poRaceListened while that is still null.
  if (!sender) return;
  if (sender == m_poRaceListened) {
    if (code == kChangeScenePitBox) m_oFade.Start(0);
    else if (code == kChangeSceneRequest) m_oFade.Start(data);
    return;
  }
  if (sender != &m_oFade || code != CKD_ZOChangeScene::kCoveredEvent) return;
  // Other kinds get no transition, launch or return from black here.
  if (data != 0 && data != 1) return;
  CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
  // The transition is skipped while the movie is not drawable or a global label is pending; the
  // steps below still run.
  if (transitions && m_poMovie->IsDrawable() && !GetGlobalLabel()) transitions->AddTransition("CHANGE_SCENE", 60, nullptr);
  // The launch comes before the fade returns, so the bike leaves the box behind the covered
  // screen.
  if (data == 1)
    if (IKD_RacePageRace* race = CKD_RacePageContext::Race()) race->LaunchFromPit();
  m_oFade.ReturnFromBlack();
}
