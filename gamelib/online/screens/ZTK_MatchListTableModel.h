// ZTK_MatchListTableModel: the match list's rows, one per session the last
// search found: number, host name (literal, as the service gave it),
// players in it, public slots, and whether it races or waits. A row past
// the results (a list refreshed between two calls) answers nothing.
#pragma once

#include <string>

#include "gamelib/menus/toolkit/ZTK_ListModel.h"
#include "gamelib/online/CKD_OnlineSearchManager.h"

namespace ONLINE {
class OnlineManagerBase;
}

class ZTK_MatchListTableModel : public ZTK_ListModel {
 public:
  explicit ZTK_MatchListTableModel(ONLINE::OnlineManagerBase* manager) : m_poManager(manager) {}

  int GetTextColumnCount() override { return 4; }
  int GetImageColumnCount() override { return 1; }
  int GetLast() override;
  bool GetItemText(int row, int column, CKD_ZTextEntry& text) override;
  bool GetItemImage(int row, int column, CVOS_ZOBitmap::CKD_ZOBitmapData& image) override;
  // Drops the cached result (before each refresh of the page).
  void Invalidate() { m_iCached = -1; }

 private:
  ONLINE::CKD_OnlineSearchManager* Search() const;
  bool Fetch(int row);

  ONLINE::OnlineManagerBase* m_poManager;
  int m_iCached = -1;
  ONLINE::SessionListing m_oCached;
};
