// CVOS_ZVBoxBikeSettingsTab: one area of the bike set-up, a tab page of
// the set-up container. Each control of the area is an option row (its
// button, its label and description) holding a set-up slider whose arrows,
// bar and texts live in the row's clip "MC_<button>". The basic controls
// sit in the movie's "MOV_BASIC" group, the advanced ones in
// "MOV_ADVANCED"; entering the tab shows the group of the manager's mode
// and loads its controls from the player's bike, and only a confirm
// writes them back. Back is the container's; "PCBTN_extra2" (the tips)
// makes the container swallow the back that returns from them.
//
// The six areas are the classes below; the tyres have their own page
// (CVOS_ZVBoxTires), the others differ only in the area they edit.
#pragma once

#include <cstdint>

#include "gamelib/menus/base/CKD_ZVTabView.h"
#include "gamelib/menus/box/CKD_BikeSetupAreaEdit.h"
#include "gamelib/menus/box/CKD_ZOBoxRemainingTime.h"
#include "gamelib/menus/modes/CVOS_ZVTabQuickRaceOptions.h"
#include "gamelib/menus/widgets/CKD_ZOChampionshipRankingRow.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"

class CDB_VehicleSettings;

class CVOS_ZVBoxBikeSettingsTab : public CKD_ZVTabView {
 public:
  static constexpr int kRows = 8;
  static constexpr int kTitles = 4;

  CVOS_ZVBoxBikeSettingsTab(CKD_ZFlashFile* movie, int32_t area);

  void Update(float dt) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* transition) override;
  bool BeginEdit() override;
  bool ConfirmEdit() override;
  bool CancelEdit() override;

  // The player's bike settings record: null without a rider or a bike.
  static CDB_VehicleSettings* PlayerBikeSettings();
  // The set-up mode of the bike-settings manager: 0 basic, 1 advanced
  // (advanced without a manager).
  static int32_t SetupMode();

  int32_t GetArea() const { return m_oEdit.GetArea(); }
  CKD_BikeSetupAreaEdit& Edit() { return m_oEdit; }
  // The row of a control, null for a button the area does not have.
  CKD_ZOMultiStateTextButton* FindRow(const char* button);
  CKD_ZMovieInterface& BasicGroup() { return m_oBasic; }
  CKD_ZMovieInterface& AdvancedGroup() { return m_oAdvanced; }
  CVOS_ZOText& TitleText(int i) { return m_aoTitles[i >= 0 && i < kTitles ? i : 0]; }
  NewAdviceBtn& AdviceButton() { return m_oAdvice; }

 protected:
  // A row for the table's control with the given slider (or switch).
  CKD_ZOMultiStateTextButton* AddRow(const char* button, bool basic, const char* labelKey, uint16_t labelColumn,
                                     CKD_ZPlugin* control);
  // Loads the controls of the mode from the record, and writes them back.
  virtual void LoadControls(CDB_VehicleSettings* record, int32_t mode);
  virtual void StoreControls(CDB_VehicleSettings* record, int32_t mode);
  // Rows of the other mode are hidden in every look, and so is a row kept
  // out of use (the tyre slider of the other weather).
  void ShowModeRows(int32_t mode);
  void KeepRowHidden(CKD_ZOMultiStateTextButton* row);

  CKD_BikeSetupAreaEdit m_oEdit;

 private:
  CKD_ZOMultiStateTextButton m_aoRows[kRows];
  CKD_ZORowClip m_aoClips[kRows];
  char m_aszClipNames[kRows][24] = {};
  bool m_abBasic[kRows] = {};
  bool m_abKeptHidden[kRows] = {};
  int m_iRows = 0;
  bool m_bGroupsShown = false;
  CVOS_ZOText m_aoTitles[kTitles];
  CKD_ZMovieInterface m_oBasic{"MOV_BASIC"};
  CKD_ZMovieInterface m_oAdvanced{"MOV_ADVANCED"};
  CKD_ZOBoxRemainingTime m_oRemainingTime;
  NewAdviceBtn m_oAdvice{"MOV_tips"};
};

class CVOS_ZVBoxSuspensions : public CVOS_ZVBoxBikeSettingsTab {
 public:
  explicit CVOS_ZVBoxSuspensions(CKD_ZFlashFile* movie);
};

class CVOS_ZVBoxHandlebar : public CVOS_ZVBoxBikeSettingsTab {
 public:
  explicit CVOS_ZVBoxHandlebar(CKD_ZFlashFile* movie);
};

class CVOS_ZVBoxGears : public CVOS_ZVBoxBikeSettingsTab {
 public:
  explicit CVOS_ZVBoxGears(CKD_ZFlashFile* movie);
};

class CVOS_ZVBoxChain : public CVOS_ZVBoxBikeSettingsTab {
 public:
  explicit CVOS_ZVBoxChain(CKD_ZFlashFile* movie);
};

class CVOS_ZVBoxBrake : public CVOS_ZVBoxBikeSettingsTab {
 public:
  explicit CVOS_ZVBoxBrake(CKD_ZFlashFile* movie);
};
