// The tabs of the saved bike set-ups ("Menu\box_assetto_salva.",
// "Menu\box_assetto_carica.", "Menu\box_assetto_elimina."): one layout,
// eight rows over the fifteen slots the player's bike has in the
// bike-settings saves (slot type 257 + the bike's record). The focus stays
// on its row while up and down scroll the list by one slot; the details
// of the focused slot (time, date, track, team, weather) are shown beside
// it. Pressing a row selects its slot and asks the game flow to save into
// it, load it or delete it; load and delete take only a used slot. The
// rows are read again on every refresh, so what the flow did shows after
// its "SAVED", "LOADED" or "EXIT". Slot headers come from save files:
// their texts are only shown, never used as indexes.
#pragma once

#include <cstdint>

#include "gamelib/menus/base/CKD_ZVTabView.h"
#include "gamelib/menus/box/CKD_BikeSettingsSlotWindow.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"

class CKD_SHeaderBikeSettings;
class CKD_SlotMng;

class CVOS_ZVMCTabBikeSlots : public CKD_ZVTabView {
 public:
  enum eKind : uint8_t { kSave = 0, kLoad = 1, kDelete = 2 };
  enum eText { kTime = 0, kDate, kTrack, kTeam, kWeather, kInfo, kTexts };
  static constexpr int kRows = CKD_BikeSettingsSlotWindow::kRows;
  // The bike-settings saves' kind in the save front end.
  static constexpr int kSaveKind = 3;

  CVOS_ZVMCTabBikeSlots(CKD_ZFlashFile* movie, uint8_t kind);

  void OnFrameLabel(const char* label) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;
  int OnTransition(SKD_ZTransition* transition) override;
  void OnSelectionChanged(CKD_ZNavigationObj* selection) override;
  bool BeginEdit() override;
  // Confirming is pressing a row.
  bool ConfirmEdit() override { return false; }

  // Shows the window with the details of slot n - 1 (n = 0: nothing).
  void ShowSlots(int32_t n);
  void Refresh();

  uint8_t GetKind() const { return m_uKind; }
  uint16_t GetSlotType() const { return m_uType; }
  int32_t GetTop() const { return m_oWindow.GetTop(); }
  // The slot whose details are shown, -1 for none.
  int32_t GetShownSlot() const { return m_iShown; }
  bool IsScrolling() const { return m_bScrolling; }
  CKD_ZOMultiStateTextButton& Row(int r) { return m_aoRows[r >= 0 && r < kRows ? r : 0]; }
  CKD_ZOMultiStateTextButton& Arrow(bool down) { return down ? m_oDown : m_oUp; }
  CVOS_ZOText& Text(int t) { return m_aoTexts[t >= 0 && t < kTexts ? t : 0]; }

 private:
  CKD_SlotMng* Slots() const;
  const CKD_SHeaderBikeSettings* Header(int32_t slot) const;
  bool IsUsed(int32_t slot) const;
  int FocusedRow() const;
  bool FocusRow(int row);
  bool RequestScroll(bool up);
  // The focus goes to the slot loaded last once its row can take it.
  bool HonourPendingSlot();

  uint8_t m_uKind;
  uint16_t m_uType = CKD_BikeSettingsSlotWindow::kFirstType - 1;
  int32_t m_iPendingSlot = -1;  // the slot the focus is to go to, -1 none
  int32_t m_iShown = -1;
  bool m_bScrolling = false;
  bool m_bScrollUp = false;
  CKD_BikeSettingsSlotWindow m_oWindow;
  CKD_ZMovieInterface m_oRemainingTime{"MOV_rem_time"};
  CVOS_ZOText m_aoTexts[kTexts];
  CKD_ZOMultiStateTextButton m_oUp{"BTN_up"};
  CKD_ZOMultiStateTextButton m_oDown{"BTN_down"};
  CKD_ZOMultiStateTextButton m_aoRows[kRows];
};

class CVOS_ZVMCTabBikeSave : public CVOS_ZVMCTabBikeSlots {
 public:
  explicit CVOS_ZVMCTabBikeSave(CKD_ZFlashFile* movie) : CVOS_ZVMCTabBikeSlots(movie, kSave) {}
};

class CVOS_ZVMCTabBikeLoad : public CVOS_ZVMCTabBikeSlots {
 public:
  explicit CVOS_ZVMCTabBikeLoad(CKD_ZFlashFile* movie) : CVOS_ZVMCTabBikeSlots(movie, kLoad) {}
};

class CVOS_ZVMCTabBikeDelete : public CVOS_ZVMCTabBikeSlots {
 public:
  explicit CVOS_ZVMCTabBikeDelete(CKD_ZFlashFile* movie) : CVOS_ZVMCTabBikeSlots(movie, kDelete) {}
};
