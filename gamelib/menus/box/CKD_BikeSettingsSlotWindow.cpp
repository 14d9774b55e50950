/*
 * Maps a scrolling window of rows onto the saved set-up slots. The top is the only state, and row
 * 2 shows the slot it names, so slot = top + row - 2 and SlotRow is the inverse.
 */
#include "gamelib/menus/box/CKD_BikeSettingsSlotWindow.h"

namespace {
// The last top with a slot in row 1.
constexpr int32_t kSlotWindowLastTop = CKD_BikeSettingsSlotWindow::kSlots;
}  // namespace

uint16_t CKD_BikeSettingsSlotWindow::SlotType(int32_t recordIndex) {
  if (recordIndex < 0 || recordIndex >= kTypes) return kFirstType - 1;
  return static_cast<uint16_t>(kFirstType + recordIndex);
}

int32_t CKD_BikeSettingsSlotWindow::InitialTop(bool saving, int32_t loadedSlot) {
  if (saving) return 0;
  if (loadedSlot < 0) loadedSlot = 0;
  if (loadedSlot >= kSlots) loadedSlot = kSlots - 1;  // a header's value, checked before use
  // Slots 0 to 5 fit with the top at 0; slot 7 gives top 2 and so lands on row 7.
  return loadedSlot < 6 ? 0 : loadedSlot - 5;
}

void CKD_BikeSettingsSlotWindow::SetTop(int32_t top) {
  m_iTop = top < 0 ? 0 : top > kSlotWindowLastTop ? kSlotWindowLastTop : top;
}

int32_t CKD_BikeSettingsSlotWindow::RowSlot(int32_t row) const {
  if (row < 0 || row >= kRows) return -1;
  // With the top at 0, rows 0 and 1 come out as -2 and -1 and hold no slot.
  const int32_t slot = m_iTop + row - 2;
  return slot >= 0 && slot < kSlots ? slot : -1;
}

int32_t CKD_BikeSettingsSlotWindow::SlotRow(int32_t slot) const {
  if (slot < 0 || slot >= kSlots) return -1;
  const int32_t row = slot - m_iTop + 2;
  return row >= 0 && row < kRows ? row : -1;
}

void CKD_BikeSettingsSlotWindow::ScrollUp() {
  // Scrolling stops at top 1, where slot 0 stands in row 1.
  if (m_iTop > 1) --m_iTop;
}

void CKD_BikeSettingsSlotWindow::ScrollDown() { SetTop(m_iTop + 1); }
