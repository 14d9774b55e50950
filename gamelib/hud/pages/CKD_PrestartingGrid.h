// CKD_PrestartingGrid ("Menu\pre_starting_grid."): the presentation of the
// starting grid before a race, over the grid scene's camera. One row
// ("MOV_pos1") shows a rider at a time: the player's entry first, then the
// entries in grid order as the grid scene asks for them; the scene's end
// moves the game flow on ("PROCEED"). Once the movie has reached
// "FRM_BTN", OK or button 6 on pad 0 asks the race to skip the
// presentation. Only OK reaches the screen's input; everything else is
// swallowed. Without a grid scene there is nothing to present and the page
// goes on at its first update.
#pragma once

#include <cstdint>

#include "gamelib/hud/pages/CKD_ZVGOStartingGridItem.h"
#include "gamelib/menus/base/CVOS_ZView.h"

class CKD_PrestartingGrid : public CVOS_ZView {
 public:
  static constexpr int kSkipButton = 32;  // "KD_BUTTON6"
  static constexpr int kOkButton = 22;    // "KD_BUTTON_OK"

  explicit CKD_PrestartingGrid(CKD_ZFlashFile* movie);
  ~CKD_PrestartingGrid() override;

  void OnFrameLabel(const char* label) override;
  void Update(float dt) override;
  bool PreFrame(float dt) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;
  void OnEvent(IObject* sender, int32_t kind, int32_t value) override;

  // Shows grid entry i in the row; past the last entry the movie stops
  // drawing.
  void ShowEntry(int32_t entry);

  CKD_ZVGOStartingGridItem& Row() { return m_oRow; }
  int32_t GetShownCount() const { return m_iShownCount; }
  int32_t GetPlayerIndex() const { return m_iPlayerIndex; }
  int32_t GetShownEntry() const { return m_iShownEntry; }
  bool IsDrawing() const { return m_bDrawing; }
  bool IsStopped() const { return m_bStopped; }
  bool IsButtonShown() const { return m_bButtonShown; }

 private:
  void RaiseProceed();

  CKD_ZVGOStartingGridItem m_oRow;
  IObject* m_poScene = nullptr;
  int32_t m_iShownCount = 0;
  int32_t m_iPlayerIndex = 0;
  int32_t m_iShownEntry = -1;
  bool m_bDrawing = true;
  bool m_bStopped = false;
  bool m_bButtonShown = false;
  bool m_bProceedRaised = false;
};
