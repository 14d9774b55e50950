// ZTK_OLPlayersListModel: the lobby's players, one row per member of the
// current session in the matchmaker's order: place, name (literal text as
// the player chose it), lobby status text, ready light, bike logo and, in
// a team championship, the team icon. It answers only while the session
// is in the lobby or starting a race. A row whose player has left between
// two calls answers no text and no image.
#pragma once

#include <cstdint>
#include <string>

#include "gamelib/menus/toolkit/ZTK_ListModel.h"

namespace ONLINE {
class OnlineManagerBase;
}

class ZTK_OLPlayersListModel : public ZTK_ListModel {
 public:
  explicit ZTK_OLPlayersListModel(ONLINE::OnlineManagerBase* manager) : m_poManager(manager) {}

  int GetItemStyle(int row) override;
  int GetTextColumnCount() override { return 3; }
  int GetImageColumnCount() override { return 4; }
  int GetLast() override;
  bool GetItemText(int row, int column, CKD_ZTextEntry& text) override;
  bool GetItemImage(int row, int column, CVOS_ZOBitmap::CKD_ZOBitmapData& image) override;

  // The ready light's picture for a lobby status (null: none) and the team
  // icon's for a team (empty outside 0..5).
  static const char* ReadyImageOf(uint32_t status);
  static const char* TeamImageOf(int32_t team);

 private:
  struct SRowPlayer {
    std::u16string name;
    uint32_t status = 0;
    int32_t team = 0;
    int32_t bike = -1;
    bool local = false;
  };
  bool Answers() const;
  bool FindRow(int row, SRowPlayer* out) const;

  ONLINE::OnlineManagerBase* m_poManager;
};
