// CKD_ZOGhostLabelSwitch: the time attack's ghost row, a switch between no
// ghost and, when the player has saved a ghost of the current track for
// the race's weather, that saved ghost ("GHOST_SWITCH" columns 0 and 1).
// The ghost clip "MOV_ghost" shows while a ghost is chosen. The choice is
// read and set as the time attack's ghost kind (0 none, 2 saved).
#pragma once

#include <cstdint>

#include "gamelib/menus/widgets/CVOS_ZOLabelSwitch.h"

class CKD_ZOGhostLabelSwitch : public CVOS_ZOLabelSwitch {
 public:
  static constexpr int32_t kKindNone = 0;
  static constexpr int32_t kKindSaved = 2;

  CKD_ZOGhostLabelSwitch(const char* rightArrow, const char* leftArrow, const char* valueText);

  bool ViewRegisterObj(CKD_ZPlacedObj* object) override;
  void UpdateText() override;

  // Offers the saved ghost or not (the switch then holds no ghost when it
  // held the saved one).
  void Offer(bool savedGhost);
  bool OffersSavedGhost() const { return m_bSaved; }
  // The time attack's ghost kind of the value shown, and the value of a kind.
  int32_t GetGhostKind() const;
  void SetGhostKind(int32_t kind);
  CKD_ZMovieInterface& GhostClip() { return m_oGhost; }

 private:
  CKD_ZMovieInterface m_oGhost{"MOV_ghost"};
  bool m_bSaved = false;
};
