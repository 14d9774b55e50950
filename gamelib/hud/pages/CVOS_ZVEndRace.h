// CVOS_ZVEndRace ("Menu\end_race."): the overlay shown when the race is
// over for the player. After the end-of-race wait (none in challenges and
// tutorials), or at once on the confirm button, it asks the game flow for
// "END_RACE", which leads to the results.
#pragma once

#include "gamelib/hud/pages/CRXAfterRaceCamera.h"

class CVOS_ZVEndRace : public CRXAfterRaceCamera {
 public:
  explicit CVOS_ZVEndRace(CKD_ZFlashFile* movie);

  void Update(float dt) override;
  int OnTransition(SKD_ZTransition* transition) override;

  float GetWaitTime() const { return m_fWait; }
  bool IsRequested() const { return m_bRequested; }

 private:
  void RequestEndRace();

  float m_fWait = 0.0f;
  bool m_bRequested = false;
};
