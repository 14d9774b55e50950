/*
 * Drives the notice's clip from two sides. OnFrame polls the lap's validity and queues a play or a
 * rewind, while the clip's own labels come back through OnFrameLabel and keep m_bPlaying in step.
 * Entering the pit hides and rewinds a notice that is still running.
 */
#include "gamelib/hud/gadgets/CKD_ZOGO_InvalidLap.h"

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/HudClip.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/gadgets/IKD_HudVehicle.h"
#include "libs/plyxplayer/ZStrings.h"

void CKD_ZOGO_InvalidLap::SetUp(const IKD_HudVehicle* vehicle, int32_t vehicleIndex, void* /*page*/) {
  m_poVehicle = vehicle;
  m_iVehicleIndex = vehicleIndex;
}

// Callers check m_poVehicle first, as it is read here without a test. A timed lap, camera kind 1
// or a nonzero notice byte is each enough.
bool CKD_ZOGO_InvalidLap::IsValid() const {
  IKD_HudRace* race = CKD_HudContext::Race();
  const SKD_HudVehicleState& s = m_poVehicle->GetHudState();
  return s.timedLap || (race && race->GetCameraKind() == 1) || s.noticeByte != 0;
}

void CKD_ZOGO_InvalidLap::OnFrame(float /*dt*/) {
  CKD_ZPlacedObj* clip = GetPlacedObj();
  if (!clip || !m_bEnabled || !m_poVehicle) return;
  const bool valid = IsValid();
  if (valid && m_bPlaying) {
    // Once: the rewound clip says "FRM_start" again only when played.
    KD_HudRewindClip(clip);
    m_bPlaying = false;
  } else if (!valid && !m_bPlaying && KD_HudClipStopped(clip)) {
    // m_bPlaying stays false here, since the play is only queued; the FRM_start label sets it.
    KD_HudPlayClip(clip);
  }
}

bool CKD_ZOGO_InvalidLap::OnFrameLabel(const char* label) {
  if (!label) return false;
  if (ZEqualNoCase(label, "FRM_replay")) {
    if (m_poVehicle && IsValid()) KD_HudGoToLabel(GetPlacedObj(), "FRM_exit");
    return true;
  }
  if (ZEqualNoCase(label, "FRM_start")) {
    m_bPlaying = true;
  } else if (ZEqualNoCase(label, "FRM_exit")) {
    m_bPlaying = false;
    SetActive(true);
  }
  return false;
}

void CKD_ZOGO_InvalidLap::OnRaceEvent(int32_t code, int32_t /*data*/) {
  if (code != kHudEnteredPit || !m_poVehicle) return;
  if (!IsValid() && m_bPlaying) {
    SetActive(false);
    KD_HudRewindClip(GetPlacedObj());
    m_bPlaying = false;
  }
}
