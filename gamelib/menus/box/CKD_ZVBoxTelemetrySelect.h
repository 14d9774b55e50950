// CKD_ZVBoxTelemetrySelect ("Menu\box_telemetry_select."): the 40 saved
// laps of the telemetry save kind (slot type 8) in a window of eight rows
// ("BTN_slot1".."BTN_slot8", labels "TXT_op_value"), opened by the game
// flow on "load", "save" or "delete". The focus rests on the second row,
// which shows the current slot; the arrows ("BTN_up", "BTN_down", pad
// up and down) move the window by one. Saving may go to any slot, loading
// only to a lap of the current track and rider, deleting only a used slot;
// a row that cannot be taken shows its disabled look. The details of the
// current slot (track, team, weather, date and time) and the free and
// total slot counts are shown. The slots are read once the flow says
// "REFRESH_VIEW"; a locked save device makes the page ask for "REFRESH".
// A press asks the flow for "SAVE_PROFILE", "LOAD_PROFILE" or "DELETE".
#pragma once

#include <cstdint>

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"

class CKD_SlotMng;

class CKD_ZVBoxTelemetrySelect : public CVOS_ZView {
 public:
  static constexpr uint16_t kSlotType = 8;
  static constexpr int kSlots = 40;
  static constexpr int kRows = 8;
  enum eMode : uint8_t { kLoad = 0, kSave = 1, kDelete = 2 };
  enum eText { kTrack, kTitle, kWeather, kTeam, kInfo, kDate, kFree, kCapacity, kTime, kTexts };

  explicit CKD_ZVBoxTelemetrySelect(CKD_ZFlashFile* movie);

  bool InitWindow(int initParameter) override;
  void Update(float dt) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;
  int OnTransition(SKD_ZTransition* transition) override;

  // The mode of an opening text ("load", "save", "delete", any case);
  // another text keeps the mode given.
  static uint8_t ModeOf(const char* text, uint8_t mode);
  void RefreshSlots();
  void ShowSlots();

  uint8_t GetMode() const { return m_uMode; }
  int GetCurrent() const { return m_iCurrent; }
  bool IsSelectable(int slot) const { return slot >= 0 && slot < kSlots && m_abSelectable[slot]; }
  CKD_ZOMultiStateTextButton& Row(int row) { return m_aoRows[row >= 0 && row < kRows ? row : 0]; }
  CKD_ZOMultiStateTextButton& Arrow(bool down) { return down ? m_oDown : m_oUp; }
  CVOS_ZOText& Text(int which) { return m_aoTexts[which >= 0 && which < kTexts ? which : 0]; }

 private:
  CKD_SlotMng* Slots() const;
  void Queue(const char* name, int code);
  void Scroll(int by);

  CKD_ZOMultiStateTextButton m_oUp{"BTN_up"};
  CKD_ZOMultiStateTextButton m_oDown{"BTN_down"};
  CKD_ZMovieInterface m_oRemainingTime{"MOV_rem_time"};
  CVOS_ZOText m_aoTexts[kTexts];
  CKD_ZOMultiStateTextButton m_aoRows[kRows];
  bool m_abSelectable[kSlots] = {};
  bool m_abUsed[kSlots] = {};
  int16_t m_iLoadedSlot = 0;
  uint8_t m_uMode = kLoad;
  int m_iCurrent = 0;
  bool m_bReady = false;
};
