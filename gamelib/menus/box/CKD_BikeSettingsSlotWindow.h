// CKD_BikeSettingsSlotWindow: the window of eight rows the set-up slot tabs
// show over a bike's fifteen slots. Row i shows slot top + i - 2; rows 0
// and 7 only show the slots sliding in and out while the list scrolls.
// The load and delete tabs open with the last loaded slot in view; the
// up arrow shows from a top of 2, the down arrow up to a top of 12.
#pragma once

#include <cstdint>

class CKD_BikeSettingsSlotWindow {
 public:
  static constexpr int32_t kRows = 8;
  static constexpr int32_t kSlots = 15;
  static constexpr uint16_t kFirstType = 257;
  static constexpr uint16_t kTypes = 7;

  // The slot type of a bike-settings record index; 256 (no type) when the
  // record is not one of the manager's.
  static uint16_t SlotType(int32_t recordIndex);
  // The save tab opens at the top; load and delete at the last loaded slot
  // (-1 counts as 0): 0 below 6, else loaded - 5.
  static int32_t InitialTop(bool saving, int32_t loadedSlot);

  explicit CKD_BikeSettingsSlotWindow(int32_t top = 0) { SetTop(top); }

  void SetTop(int32_t top);
  int32_t GetTop() const { return m_iTop; }
  // The slot a row shows; -1 when the row is outside the window or its
  // slot is outside 0 to 14.
  int32_t RowSlot(int32_t row) const;
  // The row showing a slot, -1 when none does.
  int32_t SlotRow(int32_t slot) const;
  bool UpVisible() const { return m_iTop >= 2; }
  bool DownVisible() const { return m_iTop <= 12; }
  // A finished scroll: up stops at a top of 1, down at the last position.
  void ScrollUp();
  void ScrollDown();

 private:
  int32_t m_iTop = 0;
};
