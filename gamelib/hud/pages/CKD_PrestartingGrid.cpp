/*
 * Steps one row through the riders at the word of the grid scene and asks the game flow to go on
 * when the scene ends. The constructor registers with the scene and shows the player's entry; each
 * show-next event then moves to the next entry, and the drawing flag ShowEntry clears is what
 * PreFrame answers. Skipping takes another way: Update polls the pad once the button label has
 * passed and sets a trigger on the race, without raising the transition itself.
 */
#include "gamelib/hud/pages/CKD_PrestartingGrid.h"

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/pages/IKD_RacePageRace.h"
#include "gamelib/menus/base/IKD_RaceGridScene.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransitionMng.h"

CKD_PrestartingGrid::CKD_PrestartingGrid(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  // The game flow leaves the grid at once: no exit animation to wait for.
  if (movie && movie->GetTransitionMng()) movie->GetTransitionMng()->SetExitAnimations(false);
  m_oRow.SetName("MOV_pos1");
  if (IKD_RaceGridScene* scene = IKD_RaceGridScene::Instance()) {
    m_poScene = scene->GetNotifier();
    // A refused registration counts as no scene, so Update raises the transition instead of
    // waiting for events that would not come.
    if (m_poScene && !m_poScene->AddListener(this)) m_poScene = nullptr;
  }
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  const int32_t human = race ? race->GetHumanVehicleIndex(0) : -1;
  const IKD_HudRace* riders = CKD_HudContext::Race();
  const int32_t count = riders ? riders->GetVehicleCount() : 0;
  // An index of -1 or one past the count falls back to entry 0.
  m_iPlayerIndex = human >= 0 && human < count ? human : 0;
  ShowEntry(m_iPlayerIndex);
}

CKD_PrestartingGrid::~CKD_PrestartingGrid() {
  // The scene may have gone first (the flow releases the grid on leaving):
  // only the registered instance's list is touched.
  IKD_RaceGridScene* scene = IKD_RaceGridScene::Instance();
  if (m_poScene && scene && scene->GetNotifier() == m_poScene) m_poScene->RemoveListener(this);
  m_poScene = nullptr;
}

void CKD_PrestartingGrid::ShowEntry(int32_t entry) {
  const IKD_HudRace* race = CKD_HudContext::Race();
  const int32_t count = race ? race->GetVehicleCount() : 0;
  if (entry < 0 || entry >= count) {
    // Clearing the flag is final, as nothing sets it again; a race without riders clears it in the
    // constructor.
    m_bDrawing = false;
    return;
  }
  // The starting ranking's times belong to the weekend's race sessions,
  // which the HUD's race does not carry yet: the row shows no time.
  m_iShownEntry = entry;
  m_oRow.Fill(race->GetRiderName(entry), entry + 1, -1.0f);
}

void CKD_PrestartingGrid::OnEvent(IObject* sender, int32_t kind, int32_t value) {
  if (!sender || sender != m_poScene) {
    CVOS_ZView::OnEvent(sender, kind, value);
    return;
  }
  switch (kind) {
    case IKD_RaceGridScene::kShowNext:
      if (m_bStopped) break;
      // The count serves as the index before the increment and as the place after it: the first
      // request shows entry 0 with number 1.
      ShowEntry(m_iShownCount);
      ++m_iShownCount;
      m_oRow.Position().SetNumber(m_iShownCount, 0, 0);
      break;
    case IKD_RaceGridScene::kEnded:
      RaiseProceed();
      break;
    case IKD_RaceGridScene::kStopped:
      // Later show-next requests are ignored, but the scene's end still raises the transition.
      m_bStopped = true;
      break;
    default:
      break;
  }
}

void CKD_PrestartingGrid::RaiseProceed() {
  CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
  if (transitions) transitions->AddTransition("PROCEED", 60, nullptr);
  m_bProceedRaised = true;
}

void CKD_PrestartingGrid::OnFrameLabel(const char* label) {
  if (label && ZEqualNoCase(label, "FRM_BTN")) m_bButtonShown = true;
  CVOS_ZView::OnFrameLabel(label);
}

void CKD_PrestartingGrid::Update(float dt) {
  // The flag keeps this to one transition, though the test runs at every update.
  if (!m_poScene && !m_bProceedRaised) RaiseProceed();
  if (m_bButtonShown) {
    CKD_ZPlayer* player = m_poMovie ? m_poMovie->GetPlayer() : nullptr;
    CKD_ZInputMng* input = player ? player->GetInputMng() : nullptr;
    if (input && (input->GetAnalogValue(0, kSkipButton) != 0.0f || input->GetAnalogValue(0, kOkButton) != 0.0f))
      if (IKD_RacePageRace* race = CKD_RacePageContext::Race())
        race->SetStartTrigger(IKD_RacePageRace::kTriggerSkipPrestartGrid);
  }
  CVOS_ZView::Update(dt);
}

bool CKD_PrestartingGrid::PreFrame(float /*dt*/) { return m_bDrawing; }

bool CKD_PrestartingGrid::RegisterObj(CKD_ZPlacedObj* object) {
  // The confirm button is active only where the movie places one.
  if (object && ZEqualNoCase(object->GetName(), "PCBTN_confirm")) m_aoPcButtons[kConfirm].SetActive(true);
  // The row is offered only what the base class did not take.
  if (CVOS_ZView::RegisterObj(object)) return true;
  return m_oRow.Bind(object);
}

bool CKD_PrestartingGrid::OnInput(const SInputMessage* message) {
  if (!message || message->action != kOkButton) return false;
  return CVOS_ZView::OnInput(message);
}
