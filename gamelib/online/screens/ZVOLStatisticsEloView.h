// ZVOLStatisticsEloView: an Elo leaderboard ("Menu\mp_leaderboard_elo.mwf"):
// places, riders, riding style and rating, eight to a page. The page is
// opened on the leaderboard's kind ("championship", "team_championship",
// anything else the quick race); filters choose the riding style and, for
// quick races, the track; the standings filter's second entry reads the
// players' list; find-me jumps to the player's own place.
#pragma once

#include <memory>

#include "gamelib/menus/modes/CVOS_ZVTabQuickRaceOptions.h"
#include "gamelib/menus/toolkit/ZTK_KeyColumnListModel.h"
#include "gamelib/menus/toolkit/ZTK_LabelSwitch.h"
#include "gamelib/menus/toolkit/ZTK_TextfieldMapListModel.h"
#include "gamelib/menus/toolkit/ZTK_TextfieldVectorListModel.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/online/screens/ZVOLStatsView.h"

class ZVOLStatisticsEloView : public ZVOLStatsView {
 public:
  static constexpr int kRows = 8;
  enum eFilter { kStyleFilter, kTrackFilter, kWeatherFilter, kStandingsFilter, kFilters };

  explicit ZVOLStatisticsEloView(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager = nullptr);
  ~ZVOLStatisticsEloView() override;

  bool InitWindow(int initParameter) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void OnEvent(IObject* source, int32_t type, int32_t data) override;
  void ApplyFilters() override;

  // The kind of an opening word: 1 "championship", 2 "team_championship",
  // 0 otherwise.
  static int32_t KindOf(const char* openText);
  int32_t GetKind() const { return m_iKind; }
  ZTK_LabelSwitch& Filter(int which) { return m_aoSwitches[which >= 0 && which < kFilters ? which : 0]; }
  CKD_ZOMultiStateTextButton& FilterButton(int which) {
    return m_aoButtons[which >= 0 && which < kFilters ? which : 0];
  }
  OLEloStatsListModel& Elo() { return static_cast<OLEloStatsListModel&>(Model()); }

 private:
  // A filter the page does not offer: its row and its value show nothing.
  void HideFilter(int filter);
  void HideClip(CKD_ZPlacedObj* object);

  int32_t m_iKind = 0;
  CVOS_ZOText m_oTitle{"TXT_title", "PAGE_TITLES", 5};
  CKD_ZOMultiStateTextButton m_aoButtons[kFilters];
  ZTK_LabelSwitch m_aoSwitches[kFilters];
  CKD_ZORowClip m_aoClips[kFilters];
  bool m_abHidden[kFilters] = {};
  ZTK_GameStyleListModel m_oStyles;
  ZTK_TextfieldMapListModel m_oTracks;
  ZTK_TextfieldVectorListModel m_oWeathers;
  ZTK_TextfieldVectorListModel m_oStandings;
};
