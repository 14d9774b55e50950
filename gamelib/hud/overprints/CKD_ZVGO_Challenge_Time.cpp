#include "gamelib/hud/overprints/CKD_ZVGO_Challenge_Time.h"

#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/gadgets/IKD_HudVehicle.h"

void CKD_ZVGO_Challenge_Time::Update(float dt) {
  const SKD_HudContext& c = CKD_HudContext::Get();
  if (c.challenge.speedTint && c.speedTint.apply && m_poVehicle) {
    SKD_HudSpeedTint tint = c.speedTint;
    // Without a top speed given, the bike's is the highest it has reached
    // in this race (its race-time record keeps it).
    if (!(tint.topSpeed > 0.0f)) {
      IKD_HudRace* race = c.race;
      const SKD_RaceTimeRecord* times = race ? race->GetTimes(PlayerVehicleIndex()) : nullptr;
      if (times) tint.topSpeed = times->m_fTopSpeed;
    }
    c.speedTint.apply(SpeedTint(m_poVehicle->GetHudState().speed, tint));
  }
  CKD_ChallengeOverprint::Update(dt);
}
