/*
 * Sends a colour picked from the player's speed to the installed tint function before the common
 * challenge update, provided the challenge wants it.
 */
#include "gamelib/hud/CKD_ZVGO_Challenge_Time.h"

#include "gamelib/hud/CKD_HudContext.h"
#include "gamelib/hud/IKD_HudVehicle.h"

void CKD_ZVGO_Challenge_Time::Update(float dt) {
  const SKD_HudContext& c = CKD_HudContext::Get();
  if (c.challenge.speedTint && c.speedTint.apply && m_poVehicle)
    c.speedTint.apply(SpeedTint(m_poVehicle->GetHudState().speed, c.speedTint));
  CKD_ChallengeOverprint::Update(dt);
}
