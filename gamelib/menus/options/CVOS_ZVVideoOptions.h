// CVOS_ZVVideoOptions ("Menu\center_screen."): the screen-centring page,
// opened over the options. Its frame ("IMG_angolo" at the corners) shows
// where the picture stands; the arrows ("BTN_freccia_sx", "_dx", "_su",
// "_giu") or the direction keys move it a step at a time, at most kLimit
// menu units either way; "TXT_offset_x" and "TXT_offset_y" show the offset. Confirming writes the offset into the settings'
// option block (the game flow saves it with the other settings); going
// back leaves the block as it was. The other movies stay locked until the
// page closes.
#pragma once

#include <cstdint>

#include "gamelib/menus/base/CKD_PagesBelow.h"
#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "libs/plyxplayer/ZCallbackInterface.h"

class CVOS_ZVVideoOptions : public CVOS_ZView {
 public:
  enum eArrow { kLeft = 0, kRight, kUp, kDown, kArrows };
  static constexpr int16_t kStep = 2;
  static constexpr int16_t kLimit = 64;

  explicit CVOS_ZVVideoOptions(CKD_ZFlashFile* movie);

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  bool PreFrame(float /*dt*/) override { return true; }
  bool OnInput(const SInputMessage* message) override;
  int OnTransition(SKD_ZTransition* transition) override;

  // Moves the working offset one step the arrow's way.
  void Move(int arrow);
  int16_t GetOffsetX() const { return m_iX; }
  int16_t GetOffsetY() const { return m_iY; }
  int16_t GetOpenedX() const { return m_iOpenedX; }
  int16_t GetOpenedY() const { return m_iOpenedY; }
  CKD_ZMovieInterface& Arrow(int arrow) { return m_aoArrows[arrow >= 0 && arrow < kArrows ? arrow : 0]; }
  CVOS_ZOText& OffsetText(int axis) { return axis ? m_oOffsetY : m_oOffsetX; }
  // A stored offset within the limits (a save may hold any value).
  static int16_t Limit(int32_t offset);

 private:
  void ShowOffset();

  CKD_ZMovieInterface m_aoArrows[kArrows];
  CVOS_ZOText m_oOffsetX{"TXT_offset_x"};
  CVOS_ZOText m_oOffsetY{"TXT_offset_y"};
  CKD_PagesBelow m_oBelow;
  int16_t m_iX = 0, m_iY = 0;
  int16_t m_iOpenedX = 0, m_iOpenedY = 0;
};
