// CVOS_ZVResultBackground: the base of the result pages shown over the
// finished race (race, qualifying and super-pole results, the challenge
// result). Opening hides the page's own movie, turns the race's view to
// the track's background camera with one camera step, and pauses the race
// so the scene stands still behind the results. The race is the one the
// race session hands the menus (none: the page opens as a plain screen).
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"

class CAbsRace;

class CVOS_ZVResultBackground : public CVOS_ZView {
 public:
  static constexpr const char* kBackgroundCamera = "Track Background Camera";
  static constexpr float kCameraStep = 0.033333335f;

  explicit CVOS_ZVResultBackground(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {}

  bool InitWindow(int initParameter) override;

  // The race behind the result pages (null: none).
  static void SetRace(CAbsRace* race) { s_poRace = race; }
  static CAbsRace* GetRace() { return s_poRace; }

 private:
  static inline CAbsRace* s_poRace = nullptr;
};
