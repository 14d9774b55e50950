// CKD_OLStartingGridModel: the online starting grid's rows, one per bike
// of the online race in the race's order: place, name (literal, as the
// player chose it) and the ready light of the player's start: the grey
// disk until the player's race has announced itself, then green when it
// is ready, red when it is not. In a team championship the second picture
// is the player's team icon; otherwise it stays empty. Before the race
// manager is there (or once its race is no longer handed to the pages) the
// rows are the session's members with grey disks.
#pragma once

#include <cstdint>
#include <string>

#include "gamelib/menus/toolkit/ZTK_ListModel.h"

class CNetOnlineRaceMng;

namespace ONLINE {
class OnlineManagerBase;
}

class CKD_OLStartingGridModel : public ZTK_ListModel {
 public:
  static constexpr int kMaxRows = 12;
  enum eImageColumn { kReady, kTeam };

  explicit CKD_OLStartingGridModel(ONLINE::OnlineManagerBase* manager) : m_poManager(manager) {}

  void SetRaceManager(CNetOnlineRaceMng* race) { m_poRace = race; }
  CNetOnlineRaceMng* GetRaceManager() const { return m_poRace; }

  int GetItemStyle(int row) override;
  int GetTextColumnCount() override { return 2; }
  int GetImageColumnCount() override { return 2; }
  int GetLast() override;
  bool GetItemText(int row, int column, CKD_ZTextEntry& text) override;
  bool GetItemImage(int row, int column, CVOS_ZOBitmap::CKD_ZOBitmapData& image) override;

  // The ready light of a race manager entry's flags.
  static const char* ReadyImageOf(uint32_t entryFlags);

 private:
  struct SGridRow {
    uint64_t id = 0;
    uint32_t flags = 0;
    bool local = false;
  };
  CNetOnlineRaceMng* Race() const;
  bool FindRow(int row, SGridRow* out) const;
  bool FindName(uint64_t id, std::u16string* name) const;

  ONLINE::OnlineManagerBase* m_poManager;
  CNetOnlineRaceMng* m_poRace = nullptr;
};
