// ZTK_RoomInfoModel: the settings of one match as eight texts (style,
// track, laps, weather, collisions, cockpit view, manual gears, players):
// a search result's, or the current session's (index -2). Values came
// from other players: each is checked against its list before it names a
// text, and a value outside it shows as nothing.
#pragma once

#include "gamelib/menus/toolkit/ZTK_ListModel.h"
#include "gamelib/online/CKD_OnlineSearchManager.h"
#include "gamelib/online/MatchData.h"

namespace ONLINE {
class OnlineManagerBase;
}

class ZTK_RoomInfoModel : public ZTK_ListModel {
 public:
  static constexpr int kNone = -1;
  static constexpr int kCurrentSession = -2;
  enum eColumn { kStyle, kTrack, kLaps, kWeather, kCollisions, kCockpit, kManualGears, kPlayers, kColumns };

  explicit ZTK_RoomInfoModel(ONLINE::OnlineManagerBase* manager) : m_poManager(manager) {}

  int GetTextColumnCount() override { return kColumns; }
  bool GetItemText(int row, int column, CKD_ZTextEntry& text) override;

  void Select(int index);
  int GetSelected() const { return m_iIndex; }
  void SetLapsRange(int lowest, int highest, int step) {
    m_iLapsLow = lowest;
    m_iLapsHigh = highest;
    m_iLapsStep = step > 0 ? step : 1;
  }
  const ONLINE::MatchData& GetMatchData() const { return m_oMatch; }

 private:
  ONLINE::OnlineManagerBase* m_poManager;
  ONLINE::MatchData m_oMatch;
  ONLINE::SessionListing m_oListing;
  int m_iLapsLow = 0, m_iLapsHigh = 100, m_iLapsStep = 1;
  int m_iIndex = kNone;
};
