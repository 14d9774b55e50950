// CVOS_ZVResultBackground: the base of the result pages shown over the
// finished race (race, qualifying and super-pole results, the challenge
// result). Opening hides the page's own movie, turns the race's view to
// the track's background camera with one camera step, and pauses the race
// so the scene stands still behind the results; the movie shows again from
// the page's first update, once the camera has turned and the page is
// filled. The race is the one the race session hands the menus (none: the
// page opens as a plain screen).
// The bar's buttons are the pages' only buttons: they take the focus (the
// movie lights the focused one and names confirm the first), so the player
// sees what Return presses, and the arrows move along them.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"

class CAbsRace;

class CVOS_ZVResultBackground : public CVOS_ZView {
 public:
  static constexpr const char* kBackgroundCamera = "Track Background Camera";
  static constexpr float kCameraStep = 0.033333335f;

  explicit CVOS_ZVResultBackground(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
    for (CKD_ZOTextButton& b : m_aoPcButtons) b.SetShortcutFocusable(true);
  }

  bool InitWindow(int initParameter) override;
  void Update(float dt) override;

  // The race behind the result pages (null: none).
  static void SetRace(CAbsRace* race) { s_poRace = race; }
  static CAbsRace* GetRace() { return s_poRace; }

 private:
  static inline CAbsRace* s_poRace = nullptr;
  bool m_bShown = false;
};
