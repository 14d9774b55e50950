// CVOS_ZVMCBikeSettings ("Menu\box_assetto_gestione_dati."): the saved
// bike set-ups, a container of three tabs: save, load and delete (see
// CVOS_ZVMCTabBikeSlots). In an online championship only loading is
// offered and the page opens on it. Whenever the game flow reports back
// ("REFRESH", "LOADED", "SAVED", "SAVE_FOCUSED", "EXIT") every tab reads
// its slots again; while the save device is locked the page keeps asking
// for a refresh.
#pragma once

#include "gamelib/menus/base/CKD_ZTabHandler.h"
#include "gamelib/menus/base/CKD_ZVContainer.h"

class CVOS_ZVMCBikeSettings : public CKD_ZVContainer {
 public:
  enum eTab { kSaveTab = 0, kLoadTab, kDeleteTab, kSlotTabs };

  explicit CVOS_ZVMCBikeSettings(CKD_ZFlashFile* movie);

  bool InitWindow(int initParameter) override;
  void Update(float dt) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* transition) override;

  // Hands a "REFRESH" to each tab's page.
  void RefreshTabs();

 private:
  CKD_ZMovieInterface m_oRemainingTime{"MOV_rem_time"};
  CKD_ZTabHandler m_oSave;
  CKD_ZTabHandler m_oLoad;
  CKD_ZTabHandler m_oDelete;
};
