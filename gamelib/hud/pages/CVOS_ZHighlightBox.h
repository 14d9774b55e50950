// CVOS_ZHighlightBox: one of the highlights page's three boxes (the
// acrobatics, the overtaking and the standings box), a view plug-in on its
// clip. Inside it stand the grid clip "MOV_grid" with three rider rows
// ("MOV_pos1" to "MOV_pos3": place and name), the grey band "MOV_grigio"
// and the event's text "TXT_event". The page shows one box at a time.
#pragma once

#include <cstdint>

#include "gamelib/hud/pages/CKD_ZVGOStartingGridItem.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "libs/plyxplayer/ZPlugin.h"

class CVOS_ZHighlightBox : public CKD_ZPlugin {
 public:
  static constexpr int kRows = 3;

  explicit CVOS_ZHighlightBox(const char* clip);

  bool ViewRegisterObj(CKD_ZPlacedObj* object) override;

  // Shows or hides the whole box (its clip).
  void Show(bool shown);
  bool IsShown() const { return m_bShown; }
  // Row r (0 to 2) shows the rider and his place (from 1); Empty hides it.
  void FillRow(int row, const char16_t* rider, int32_t place);
  void EmptyRow(int row);
  // The event's text: a column of "HIGHLIGHTS_EVENTS", or nothing.
  void SetEventText(int32_t column);
  void ClearEventText();

  CKD_ZVGOStartingGridItem& Row(int row) { return m_aoRows[row < 0 ? 0 : (row >= kRows ? kRows - 1 : row)]; }
  CVOS_ZOText& EventText() { return m_oEvent; }
  CKD_ZMovieInterface& Band() { return m_oBand; }

 private:
  // The grid clip hands the rows placed inside it to the box.
  class CGrid : public CKD_ZMovieInterface {
   public:
    explicit CGrid(CVOS_ZHighlightBox* box) : CKD_ZMovieInterface("MOV_grid"), m_poBox(box) {}
    bool OnPlaceObject(CKD_ZPlacedObj* object) override;

   private:
    CVOS_ZHighlightBox* m_poBox;
  };

  bool BindRow(CKD_ZPlacedObj* object);

  CGrid m_oGrid{this};
  CKD_ZVGOStartingGridItem m_aoRows[kRows];
  CKD_ZMovieInterface m_oBand{"MOV_grigio"};
  CVOS_ZOText m_oEvent{"TXT_event"};
  bool m_bShown = true;
};
