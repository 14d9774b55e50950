/*
 * Looks up the pole time for a checkpoint and shows it in step with the player's lap. After a
 * checkpoint or the line the pole time there is held for four seconds, then the one for the next
 * checkpoint follows. Events set the state and the timer, and OnFrame chooses what to show; state
 * 1 means the next checkpoint's time.
 */
#include "gamelib/hud/gadgets/CKD_ZOGOPoleTime.h"

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/IKD_HudDatabase.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/gadgets/IKD_HudVehicle.h"

float KD_HudPoleTime(int32_t checkpoint, bool first) {
  IKD_HudDatabase* database = CKD_HudContext::Database();
  const SKD_HudContext& c = CKD_HudContext::Get();
  if (!database) return 0.0f;
  if (c.gameMode == 11) return database->GetPoleTime(IKD_HudDatabase::kOnlineResults, checkpoint);
  if (c.gameMode != 3 || c.raceSession < 2 || c.raceSession > 9) return 0.0f;
  if (c.raceSession == 4) {
    // Two result lists count in this session. With 95.3 and 94.9 the smaller, 94.9, is returned,
    // or 95.3 if first is set. A time that is not positive is passed over in favour of the other,
    // unless first is set.
    const float q1 = database->GetPoleTime(3, checkpoint);
    if (first) return q1;
    const float q2 = database->GetPoleTime(4, checkpoint);
    if (q1 > 0.0f && q2 > 0.0f) return q1 < q2 ? q1 : q2;
    return q1 > 0.0f ? q1 : q2;
  }
  return database->GetPoleTime(c.raceSession, checkpoint);
}

CKD_ZOGOPoleTime::CKD_ZOGOPoleTime() : CKD_ZOGOTime("MOV_pole") {
  Clear();
  ListenToRace();
}

void CKD_ZOGOPoleTime::OnRaceEvent(int32_t code, int32_t data) {
  if (!IsOwn(data)) return;
  if (code == kHudSectorPassed) {
    m_iCheckpoint = HudEventCheckpoint(data);
    m_iState = 2;
  } else if (code == kHudLapCompleted) {
    m_iCheckpoint = 2;
    m_iState = 2;
  } else if (code == kHudLeftPit) {
    m_iCheckpoint = 2;
    m_iState = 1;
  } else {
    return;
  }
  m_fTimer = 4.0f;
}

void CKD_ZOGOPoleTime::OnFrame(float dt) {
  IKD_HudRace* race = CKD_HudContext::Race();
  if (!m_bShown || !race || race->IsPaused()) return;
  int32_t next = 0;
  // The index is that of the last checkpoint passed, so one more gives the checkpoint ahead.
  if (m_poVehicle) next = m_poVehicle->GetHudState().lastSectorIndex + 1;
  float shown = 0.0f;  // 0: cleared
  if (m_iState == 1) {
    shown = KD_HudPoleTime(next, false);
  } else {
    const float passed = KD_HudPoleTime(m_iCheckpoint, true);
    if (passed > 0.001f && passed < kNoTime) {
      if (m_fTimer > 0.0f) {
        m_fTimer -= dt;
        shown = passed;
      } else if (m_iCheckpoint == 2) {
        // At the line the state stays as it is and the next time is shown directly; after the
        // other checkpoints the state changes to 1, and the next time appears from the following
        // frame.
        shown = KD_HudPoleTime(next, false);
      } else {
        m_iState = 1;
      }
    } else if (m_iCheckpoint == 2 && passed >= kNoTime) {
      m_iState = 1;
    }
  }
  // Zero and times from kNoTime upwards both empty the clip.
  if (shown != 0.0f && shown < kNoTime)
    SetTime(shown, false);
  else
    Clear();
}
