// ZTK_PagedTable: a table shown a page at a time, with previous and next
// arrows and a "page of pages" display. A plug-in of its screen: up on the
// first row clip (or down on the last filled one) turns the page when the
// arrow can be shown pressed. In focus mode the rows take the focus and
// the first (or last) row clip of a new page gets it.
#pragma once

#include <cstdint>

#include "gamelib/menus/toolkit/ZTK_Table.h"
#include "gamelib/menus/widgets/CKD_ZOTextButton.h"
#include "libs/plyxplayer/ZPlugin.h"

class ZTK_PagedTable : public CKD_ZPlugin {
 public:
  ZTK_PagedTable(ZTK_Table* table, bool focusMode, const char* pageText, const char* pageCountText,
                 const char* prevButton, const char* nextButton);

  bool ViewRegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;
  bool OnPointerPress(const CKD_ZPlacedObj* object, SKD_ZPointerAction* action) override;
  // The pointer over an arrow lights nothing (a click on it turns the page
  // from a row, which the pointer does not light).
  bool OnPointerOver(const CKD_ZPlacedObj* object, CKD_ZPlacedObj** focus) override;
  // The arrows are the table's own: their presses never reach the game flow.
  int OnTransition(SKD_ZTransition* transition) override;

  void SetTable(ZTK_Table* table);
  void SetPage(int page, bool resetFocus);
  void PrevPage(bool focus);
  void NextPage(bool focus);
  void Refresh();
  void SetEnabled(bool enabled) { m_bEnabled = enabled; }
  int GetPageCount() const { return m_iPageCount; }
  int GetPage() const { return m_uPage; }
  CKD_ZOTextButton& PrevButton() { return m_oPrev; }
  CKD_ZOTextButton& NextButton() { return m_oNext; }

 private:
  void UpdateArrows();
  void UpdatePageText();
  bool HasFocus(int clip);

  CKD_ZOTextButton m_oPrev, m_oNext;
  CVOS_ZOText m_oPage, m_oPageCount;
  uint16_t m_uPage = 0;
  int m_iPageCount = 0;
  int m_iLastFilled = 0;
  bool m_bFocusMode;
  bool m_bEnabled = true;
  ZTK_Table* m_poTable = nullptr;
};
