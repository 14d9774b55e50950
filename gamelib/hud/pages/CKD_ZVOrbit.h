// CKD_ZVOrbit ("Menu\sc_orbit."): the orbit view the player opens from the
// pause menu: the race's other pages (the overprints) are hidden while it
// shows, with their input state kept, and the race turns to its orbit
// camera; back returns to the camera before, closing shows the pages
// again as they were.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"
#include "libs/plyxplayer/ZViewsState.h"

class CKD_ZVOrbit : public CVOS_ZView {
 public:
  explicit CKD_ZVOrbit(CKD_ZFlashFile* movie) : CVOS_ZView(movie) { OfferPcButton(kBack, true); }

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  int OnTransition(SKD_ZTransition* transition) override;

 private:
  CKD_ZViewsState m_oStates;
  bool m_bSaved = false;
};
