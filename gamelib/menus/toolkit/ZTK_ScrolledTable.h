// ZTK_ScrolledTable: a table that shows one current item among its row
// clips (the clip at `offset`) and moves one item at a time with an
// animated swap: a step presses the arrow and locks the navigation; the
// movie's "FRM_swap_left"/"FRM_swap_right" labels say which way, and the
// index changes when the animation reaches "FRM_start". OK raises
// "TRANS_BUTTON_PRESSED". ZTK_MenuScrollingPage is the menu pages' kind:
// eight "BTN_item<n>" rows in "MOV_table", one transition per entry.
#pragma once

#include <cstdint>

#include "gamelib/menus/toolkit/ZTK_Table.h"
#include "gamelib/menus/toolkit/ZTK_TextfieldMapListModel.h"
#include "gamelib/menus/widgets/CKD_ZOImageButton.h"
#include "libs/plyxplayer/ZPlugin.h"

class ZTK_ScrolledTable : public CKD_ZPlugin {
 public:
  enum eSwap { kSwapBack = 0, kSwapForward = 1, kNoSwap = 2 };

  explicit ZTK_ScrolledTable(ZTK_Table* table = nullptr);

  bool ViewRegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;
  void Update(float dt) override;
  // The pointer over a row beside the current item's, or over an arrow,
  // lights nothing: the current item's row keeps the focus.
  bool OnPointerOver(const CKD_ZPlacedObj* object, CKD_ZPlacedObj** focus) override;
  // The wheel steps the table as its keys do (left and right when it runs
  // sideways).
  bool OnPointerWheel(bool away, uint8_t* action) override;
  void OnFrameLabel(const char* label) override;
  // The arrows are the table's own: their presses never reach the game flow.
  int OnTransition(SKD_ZTransition* transition) override;

  void SetTable(ZTK_Table* table);
  void SetIndex(int index, bool focus);
  void Refresh();
  void SetEnabled(bool enabled) { m_bEnabled = enabled; }
  // Focus mode: the rows are buttons and the current item's row (the one
  // at the offset) keeps the focus, so its focused look marks it.
  void SetFocusMode(bool on);
  int GetIndex() const { return m_uIndex; }
  int GetItemCount() const { return m_iItemCount; }
  int GetPendingSwap() const { return m_iPendingSwap; }
  CKD_ZOTextImageButton& PrevButton() { return m_oPrev; }
  CKD_ZOTextImageButton& NextButton() { return m_oNext; }

 protected:
  virtual void Confirm();
  void UpdateArrows();
  void UpdateText();
  bool StepBack();
  bool StepForward();
  // True when the table's clip plays the swap that label starts.
  bool HasSwapAnimation(const char* label) const;
  void Swap(bool forward);
  void SetNavigationLocked(bool locked);

  CKD_ZOTextImageButton m_oPrev{"BTN_prev"};
  CKD_ZOTextImageButton m_oNext{"BTN_next"};
  CVOS_ZOText m_oItem{"TXT_item"};
  CVOS_ZOText m_oItemOf{"TXT_item_of"};
  uint16_t m_uIndex = 0;
  int m_iItemCount = 0;
  int m_iOffset = 1;
  int m_iFocusRow = 1;
  bool m_bFocusMode = false;
  bool m_bHorizontal = false;
  int m_iPendingSwap = kNoSwap;
  // A swap animation plays; the steps a click asked for beyond the first
  // wait for its end (back negative).
  bool m_bSwapping = false;
  int m_iStepsWaiting = 0;
  bool m_bEnabled = true;
  ZTK_Table* m_poTable = nullptr;
};

class ZTK_MenuScrollingPage : public ZTK_ScrolledTable {
 public:
  static constexpr int kRows = 8;

  ZTK_MenuScrollingPage();

  // Copies the entries' texts (by key) and refreshes.
  void SetItems(const ZTK_TextfieldMapListModel& items);
  // Copies the transition each entry raises (by key); a name that does not
  // fit a transition is refused with a report.
  bool SetTransition(uint8_t key, const char* name);
  ZTK_TextfieldMapListModel& Model() { return m_oModel; }

 protected:
  void Confirm() override;

 private:
  static constexpr unsigned kNameSize = 32;
  char m_aszTransitions[256][kNameSize] = {};
  // The model outlives the table that listens to it.
  ZTK_TextfieldMapListModel m_oModel;
  ZTK_Table m_oTable;
};
