// CKD_ZVGOStartingGrid ("Menu\Starting_Grid."): the start page of a race
// from the grid. It shows the line-up (27 rows), tells the race its grid
// page is open (the race waits for that in its state 2), starts the grid
// show once the riders stand in their places, lets the player skip the
// wait with one press once the movie has passed "FRM_BTN", gives the go
// signal when the show reaches "FRM_noflash" (or "FRM_changeview"), and
// sends the lights clip to "FRM_lights" and "FRM_go" with the countdown.
// The overprint is kept from drawing during the show.
#pragma once

#include "gamelib/hud/pages/CKD_GameMain.h"
#include "gamelib/hud/pages/CKD_ZVGOStartingGridItem.h"
#include "gamelib/menus/gadgets/CKD_ZOGOImage.h"

class CKD_ZVGOStartingGrid : public CKD_GameMain {
 public:
  static constexpr int kRows = 27;

  explicit CKD_ZVGOStartingGrid(CKD_ZFlashFile* movie);

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  void Update(float dt) override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;
  void OnFrameLabel(const char* label) override;

  // Fills the rows from the race's riders in grid order; rows past the
  // race's count (and past 27) are empty.
  void FillRows();

  CKD_ZVGOStartingGridItem& Row(int i) { return m_aoRows[i]; }
  bool IsShown() const { return m_bShown; }
  bool IsButtonPhase() const { return m_bButtonPhase; }
  bool LightsSent() const { return m_bLightsSent; }
  bool GoSent() const { return m_bGoSent; }

 private:
  // Presses of OK and of the sixth button on the first pad so far, and
  // whether the skip button is pressed now.
  uint32_t SkipPressCount() const;
  bool SkipHeld() const;

  CKD_ZOGOImage m_oFade{"IMG_fade_black"};
  CKD_ZVGOStartingGridItem m_aoRows[kRows];
  CKD_ZMovieInterface m_oStart{"MOV_start"};
  CKD_ZMovieInterface m_oLights{"MOV_semaforo"};
  CKD_ZMovieInterface m_oHighlightText{"MOV_txthighlights"};
  CKD_ZMovieInterface m_oSkip{"MOV_skip"};
  bool m_bFadeVisible = false;
  bool m_bShown = false;
  bool m_bHighlightPending = false;
  bool m_bLightsSent = false;
  bool m_bGoSent = false;
  bool m_bButtonPhase = false;
  // A skip pressed in the button phase holds until the show starts.
  bool m_bSkipLatched = false;
  uint32_t m_uSkipPresses = 0;
  bool m_bOpen = false;
  // The show has made the overprint drawable again (once per opening).
  bool m_bDrawRaised = false;
  // The movie has passed "FRM_noflash": a restarted race gets its go
  // signal from the page without a second show.
  bool m_bShowDone = false;
};
