/*
 * Drives the fade clip through four states: 0 idle, 1 darkening, 2 covered, 3 fading back. Start,
 * or Update when a reset is near, leaves state 0; the clip's own label FRM_in brings state 2, and
 * FRM_start brings back 0. g_iChangeScenes goes up on leaving 0 and down at FRM_start, so a clip
 * that does not reach that label keeps the pause menu blocked.
 */
#include "gamelib/hud/overprints/CKD_ZOChangeScene.h"

#include <cstring>

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/HudClip.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/gadgets/IKD_HudVehicle.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZObjectFactory.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZStrings.h"
#include "orv/Report.h"

namespace {
int32_t g_iChangeScenes = 0;
}  // namespace

void (*CKD_ZOChangeScene::s_pfnSetRaceSounds)(bool) = nullptr;

int32_t CKD_ZOChangeScene::RunningCount() { return g_iChangeScenes; }

CKD_ZOChangeScene::CKD_ZOChangeScene(const char* name) : CKD_ZPlugin(name) {}

void CKD_ZOChangeScene::SetSounds(bool on) {
  if (s_pfnSetRaceSounds) s_pfnSetRaceSounds(on);
}

void CKD_ZOChangeScene::Play() { KD_HudPlayClip(GetPlacedObj()); }

void CKD_ZOChangeScene::Stop() {
  CKD_ZPlacedObj* clip = GetPlacedObj();
  CKD_ZDisplayList* list = clip ? clip->GetDisplayList() : nullptr;
  CKD_ZFlashFile* movie = list ? list->GetMovie() : nullptr;
  CKD_ZObjectFactory* factory = movie ? movie->GetObjectFactory() : nullptr;
  if (factory && clip->GetSpriteState()) movie->QueueAction(factory->NewStopAction(clip->GetSpriteState()));
}

// A fade already darkening just takes the new mode; in states 2 and 3 the call leaves state and
// mode alone.
void CKD_ZOChangeScene::Start(int32_t mode) {
  SetSounds(false);
  IKD_HudRace* race = CKD_HudContext::Race();
  if (mode == 2) m_fStartClock = race ? race->GetManagerClock() : 0.0f;
  if (m_iState == 0) {
    ++g_iChangeScenes;
    m_iState = 1;
    m_iMode = mode;
    Play();
  } else if (m_iState == 1) {
    m_iMode = mode;
  }
}

void CKD_ZOChangeScene::OnFrameLabel(const char* label) {
  if (!label) return;
  if (ZEqualNoCase(label, "FRM_in")) {
    m_iState = 2;
    if (m_iMode == 2) {
      Stop();
      m_bHold = true;
    } else if (m_iMode != 3) {
      // With other modes Update does nothing in state 2: listeners hear that the screen is
      // covered, and ReturnFromBlack plays the clip on.
      NotifyListeners(kCoveredEvent, m_iMode);
    }
  } else if (ZEqualNoCase(label, "FRM_start")) {
    m_iState = 0;
    if (g_iChangeScenes > 0) --g_iChangeScenes;
  }
}

void CKD_ZOChangeScene::Update(float /*dt*/) {
  if (m_fInTime < 0.0f && GetPlacedObj()) m_fInTime = KD_HudLabelTime(GetPlacedObj(), "FRM_in");
  IKD_HudRace* race = CKD_HudContext::Race();
  const bool paused = race && race->IsPaused();
  const float reset = m_poVehicle ? m_poVehicle->GetHudState().resetCountdown : 0.0f;
  if (m_iState == 0) {
    // With m_fInTime at 0.5 the fade starts once the countdown is below 0.5, which leaves the clip
    // time to reach FRM_in before the reset.
    if (m_fInTime > 0.0f && reset > 0.0f && reset < m_fInTime && !paused) {
      ++g_iChangeScenes;
      m_iState = 1;
      Play();
    }
  } else if (m_iState == 2 && m_iMode == 3) {
    if (reset <= 0.0f || paused) {
      Play();
      m_iState = 3;
    }
  } else if (m_iState == 2 && m_iMode == 2) {
    if (!m_bHold) {
      if (KD_HudClipStopped(GetPlacedObj())) Play();
    } else {
      const float clock = race ? race->GetManagerClock() : 0.0f;
      // A start clock of 12 holds the clip through 13 and lets it go after that; a clock that went
      // back below 12 also ends the hold.
      if (clock < m_fStartClock || clock > m_fStartClock + 1.0f) {
        m_bHold = false;
        Play();
      }
    }
  }
}

void CKD_ZOChangeScene::ReturnFromBlack() {
  if (m_iState == 2) {
    Play();
    m_iState = 3;
    m_iMode = 3;
  } else if (m_iState == 3) {
    m_iMode = 3;
  } else {
    ORV::Report("CKD_ZOChangeScene::ReturnFromBlack: state not supported!");
  }
  SetSounds(true);
}
