// CKD_ZVGOSuperpole ("Menu\SC_OverPrint_spole."): the HUD of the weekend's
// three superpole sessions, the qualifying HUD with the player's standing
// against the session's cut: "MOV_PASS", "MOV_DANGER" (the last two places
// before the cut) or "MOV_OUT".
#pragma once

#include "gamelib/hud/overprints/CKD_ZVGOQualifications.h"
#include "libs/plyxplayer/ZCallbackInterface.h"

class CKD_ZVGOSuperpole : public CKD_ZVGOQualifications {
 public:
  enum EClip { kOut, kPass, kDanger, kClips };

  explicit CKD_ZVGOSuperpole(CKD_ZFlashFile* movie);

  void Update(float dt) override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;

  CKD_ZMovieInterface& Clip(EClip clip) { return m_aoClips[clip]; }
  // The clip a place shows in a superpole session (6, 7 or 8; place from
  // 1), kClips for none: a place beyond the session's scan or another session.
  static EClip ClipFor(int32_t session, int32_t place);

 private:
  CKD_ZMovieInterface m_aoClips[kClips] = {CKD_ZMovieInterface("MOV_OUT"), CKD_ZMovieInterface("MOV_PASS"),
                                           CKD_ZMovieInterface("MOV_DANGER")};
};
