#include "gamelib/hud/pages/CKD_ZVGOStartingGrid.h"

#include <cstdio>

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/overprints/CKD_Layout_EnableDrawThreadsync.h"
#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/pages/CVOS_ZVGOStopStart.h"
#include "gamelib/hud/gadgets/HudClip.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/pages/IKD_RacePageRace.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlayer.h"

namespace {

// Menu input kinds of the skip button.
constexpr int kGridInputOk = 22;
constexpr int kGridInputButton6 = 32;

bool GridLabelIs(const char* label, const char* name) {
  for (; *label && *name; ++label, ++name) {
    char x = *label, y = *name;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return !*label && !*name;
}

}  // namespace

CKD_ZVGOStartingGrid::CKD_ZVGOStartingGrid(CKD_ZFlashFile* movie) : CKD_GameMain(movie) {
  for (int i = 0; i < kRows; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "MOV_pos%d", i + 1);
    m_aoRows[i].SetName(name);
  }
  FillRows();
}

void CKD_ZVGOStartingGrid::FillRows() {
  IKD_HudRace* race = CKD_HudContext::Race();
  const int count = race ? race->GetVehicleCount() : 0;
  for (int i = 0; i < kRows; ++i) {
    // Never more rows than the array holds, whatever the race reports.
    if (i < count)
      m_aoRows[i].Fill(race->GetRiderName(i), i + 1, -1.0f);
    else
      m_aoRows[i].FillEmpty();
  }
}

bool CKD_ZVGOStartingGrid::InitWindow(int initParameter) {
  SKD_RacePageContext& context = CKD_RacePageContext::Get();
  context.padMessageAllowed = false;
  const bool opened = CKD_GameMain::InitWindow(initParameter);
  m_bShown = m_bLightsSent = m_bGoSent = m_bButtonPhase = m_bHighlightPending = m_bShowDone = false;
  m_bSkipLatched = false;
  m_uSkipPresses = SkipPressCount();  // presses before the page are not its own
  m_bOpen = true;
  if (IKD_RacePageRace* race = context.race) {
    race->SelectDefaultCamera();
    if (race->GetRaceState() == IKD_RacePageRace::kStateGridPage)
      race->SetStartTrigger(IKD_RacePageRace::kTriggerGridViewOpened);
  }
  // The overprint waits for the end of the grid show.
  EnableLayoutDraw(false);
  m_bDrawRaised = false;
  return opened;
}

void CKD_ZVGOStartingGrid::CloseWindow() {
  CKD_RacePageContext::Get().padMessageAllowed = true;
  // A page closed before its show ended gives the overprint back its draw.
  if (m_bOpen && !m_bDrawRaised) EnableLayoutDraw(true);
  m_bOpen = false;
  CKD_GameMain::CloseWindow();
}

void CKD_ZVGOStartingGrid::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (!object) return;
  if (m_oLights.Bind(object) || m_oFade.Bind(object) || m_oStart.Bind(object)) return;
  if (m_oHighlightText.Bind(object)) {
    m_bHighlightPending = false;
    return;
  }
  IKD_HudRace* race = CKD_HudContext::Race();
  const int count = race ? race->GetVehicleCount() : 0;
  for (int i = 0; i < kRows; ++i) {
    if (!m_aoRows[i].Bind(object)) continue;
    if (i >= count) m_aoRows[i].SetActive(false);
    return;
  }
  if (m_oSkip.Bind(object)) return;
  CKD_GameMain::ViewRegisterObj(object);
}

void CKD_ZVGOStartingGrid::OnFrameLabel(const char* label) {
  if (!label) return;
  const bool noFlash = GridLabelIs(label, "FRM_noflash");
  const bool changeView = GridLabelIs(label, "FRM_changeview");
  if (noFlash || changeView) {
    if (IKD_RacePageRace* race = CKD_RacePageContext::Race()) {
      race->SelectRaceView();
      race->SetStartTrigger(IKD_RacePageRace::kTriggerGoSignal);
    }
    m_oSkip.SetActive(false);
    if (!m_bDrawRaised) {
      EnableLayoutDraw(true);
      m_bDrawRaised = true;
    }
    if (noFlash) CKD_RacePageContext::Get().padMessageAllowed = true;
    m_bShowDone = true;
  } else if (GridLabelIs(label, "FRM_BTN")) {
    m_bButtonPhase = true;
  }
  CKD_GameMain::OnFrameLabel(label);
}

uint32_t CKD_ZVGOStartingGrid::SkipPressCount() const {
  CKD_ZPlayer* player = m_poMovie ? m_poMovie->GetPlayer() : nullptr;
  CKD_ZInputMng* input = player ? player->GetInputMng() : nullptr;
  return input ? input->GetPressCount(0, kGridInputOk) + input->GetPressCount(0, kGridInputButton6) : 0;
}

bool CKD_ZVGOStartingGrid::SkipHeld() const {
  CKD_ZPlayer* player = m_poMovie ? m_poMovie->GetPlayer() : nullptr;
  CKD_ZInputMng* input = player ? player->GetInputMng() : nullptr;
  return input &&
         (input->GetAnalogValue(0, kGridInputButton6) != 0.0f || input->GetAnalogValue(0, kGridInputOk) != 0.0f);
}

void CKD_ZVGOStartingGrid::Update(float dt) {
  CVOS_ZVGOStopStart::FollowFade(m_oFade, &m_bFadeVisible);
  // The page runs on its movie's frames, which a fast game outpaces: a
  // press that came and went between two of them is still a press.
  const uint32_t presses = SkipPressCount();
  const bool skipPressed = presses != m_uSkipPresses || SkipHeld();
  m_uSkipPresses = presses;
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  if (race) {
    const int32_t state = race->GetRaceState();
    // The page is open whenever the race comes to wait for it: the flow
    // opens it before the race's first step, while the race still shows
    // its pre-start grid.
    if (m_bOpen && state == IKD_RacePageRace::kStateGridPage)
      race->SetStartTrigger(IKD_RacePageRace::kTriggerGridViewOpened);
    // The race started again from its grid (a restart): a new start.
    if (m_bShown && state >= IKD_RacePageRace::kStateStarting && state <= IKD_RacePageRace::kStateGridPlaces)
      m_bShown = m_bLightsSent = m_bGoSent = m_bSkipLatched = false;
    // The page runs on its movie's frames: a go signal given before the
    // riders stood in their places takes the race through its grid state
    // between two of them. The countdown's states count as seen too.
    const bool pastGrid = state > IKD_RacePageRace::kStateOnGrid && state <= IKD_RacePageRace::kStateRacing;
    if (m_bShowDone && !m_bShown && (state == IKD_RacePageRace::kStateOnGrid || pastGrid)) {
      m_bShown = true;
      if (!pastGrid) race->SetStartTrigger(IKD_RacePageRace::kTriggerGoSignal);
    }
    if (!m_bShown && !race->IsPaused()) {
      CKD_ZNavigationMng* navigation = m_poMovie ? m_poMovie->GetNavigation() : nullptr;
      if (pastGrid) {
        m_bShown = true;
      } else if (state == IKD_RacePageRace::kStateOnGrid && !(navigation && navigation->IsLocked())) {
        CKD_RacePageContext::Get().padMessageAllowed = false;
        KD_HudPlayClip(m_oStart.GetPlacedObj());
        if (m_oHighlightText.GetPlacedObj())
          KD_HudPlayClip(m_oHighlightText.GetPlacedObj());
        else
          m_bHighlightPending = true;
        m_bShown = true;
      } else if (m_bButtonPhase) {
        if (skipPressed) m_bSkipLatched = true;
        // Told on every update until the show starts: the race takes the
        // skip only while its riders walk to their places.
        if (m_bSkipLatched) race->SetStartTrigger(IKD_RacePageRace::kTriggerSkipGridWait);
      }
    }
    if (m_bShown && m_oLights.GetPlacedObj()) {
      // Red from the second countdown on, green at the start, each once,
      // whichever of the states the page's frames fell on. A race already
      // started skips the red: the red frame's own stop would run after the
      // go-to green and hold the green lamps for good.
      if (state == IKD_RacePageRace::kStateCountdown2 && !m_bLightsSent)
        KD_HudGoToLabel(m_oLights.GetPlacedObj(), "FRM_lights");
      if (state == IKD_RacePageRace::kStateCountdown2 || state == IKD_RacePageRace::kStateRacing) m_bLightsSent = true;
      if (state == IKD_RacePageRace::kStateRacing && !m_bGoSent) {
        KD_HudGoToLabel(m_oLights.GetPlacedObj(), "FRM_go");
        m_bGoSent = true;
      }
    }
  }
  CKD_GameMain::Update(dt);
}
