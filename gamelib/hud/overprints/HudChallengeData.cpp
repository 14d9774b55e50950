/*
 * Fills the challenge part of the HUD context from a challenge record and the game configuration.
 * Defaults are written first, then the pace colours, and only then does a race without a matching
 * challenge drop out. For the others, one pass over the checkpoints sets the speed bar and
 * collects the trick checks.
 */
#include "gamelib/hud/overprints/HudChallengeData.h"

#include "gamelib/database/challenges/CDB_Challenge.h"
#include "gamelib/database/master/CDB_GameConfig.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"

namespace {

constexpr int32_t kHudChallengeMode = 6;
constexpr int32_t kHudTutorialMode = 7;

// The box's check type of a checkpoint kind: the timed tricks 1 to 3, the
// counted one 4; 0 for a kind the box does not show.
int32_t HudCheckType(int32_t kind) {
  switch (kind) {
    case CDB_Challenge::CP_WHEELIE: return 1;
    case CDB_Challenge::CP_STOPPIE: return 2;
    case CDB_Challenge::CP_SKID: return 3;
    case CDB_Challenge::CP_BURNOUT: return 4;
    default: return 0;
  }
}

// Packs a colour as 0xAARRGGBB: alpha 255, red 16, green 32 and blue 48 give 0xFF102030.
uint32_t HudArgb(const SDB_Colour& c) {
  return static_cast<uint32_t>(c.a) << 24 | static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}

}  // namespace

void KD_HudSetChallenge(SKD_HudContext& context, const CDB_Challenge* challenge, int32_t gameMode,
                        const CDB_GameConfig* config) {
  // Must come before the early return, so a race without a challenge keeps no checks of the last
  // one.
  context.challenge = SKD_HudChallenge();
  context.raceKind = 0;
  context.challengeStartLap = 0;
  // Done whatever the mode; without a configuration the tint stays as it was.
  if (config) {
    context.speedTint.low = config->fSplineThreshOk;
    context.speedTint.high = config->fSplineThreshKO;
    context.speedTint.colours[0] = HudArgb(config->SplineColorOK);
    context.speedTint.colours[1] = HudArgb(config->SplineColorKO);
  }
  if (!challenge || (gameMode != kHudChallengeMode && gameMode != kHudTutorialMode)) return;
  const CDB_Challenge::SSettings& s = challenge->m_oSettings;
  SKD_HudChallenge& c = context.challenge;
  context.raceKind = gameMode;
  context.challengeStartLap = challenge->m_oOverprint.m_iStartLapCounter;
  c.number = challenge->m_iEvaluation;
  c.showCountDown = s.m_fTimeLimit > 0.0f;
  c.showBrakingBar = s.CheckBrakingSecs;
  // A missing or negative time still leaves the bar a scale above zero.
  c.brakingMaximum = s.m_fBrakingSecs > 0.0f ? s.m_fBrakingSecs : 1.0f;
  c.speedTint = challenge->m_iEvaluation == CDB_Challenge::TIME;
  // Checkpoints come from data: only the ones the record counts, and only
  // as many as the box has rows for.
  int32_t checkpoints = s.m_iCheckpointCount;
  if (checkpoints < 0) checkpoints = 0;
  if (checkpoints > CDB_Challenge::kCheckpoints) checkpoints = CDB_Challenge::kCheckpoints;
  for (int32_t i = 0; i < checkpoints; ++i) {
    const CDB_Challenge::SCheckpoint& p = s.m_aoCheckpoints[i];
    // The first speed checkpoint gives the bar its maximum; later ones no longer pass this test.
    if (p.m_iKind == CDB_Challenge::CP_SPEED && s.SpeedCheck && !c.showCheckSpeed) {
      c.showCheckSpeed = true;
      c.checkSpeedMaximum = p.m_fValue;
    }
    const int32_t type = s.CheckAcrobatics ? HudCheckType(p.m_iKind) : 0;
    // Goes on rather than stopping when the rows are full, since a later checkpoint may still set
    // the speed bar.
    if (!type || c.checkCount >= SKD_HudChallenge::kMaxChecks) continue;
    SKD_HudChallenge::Check& check = c.checks[c.checkCount++];
    check.type = type;
    check.name.key = static_cast<uint32_t>(p.m_oDescription.m_iEntry);
    check.name.column = p.m_oDescription.m_uRow;
    check.target = p.m_fValue;
  }
}
