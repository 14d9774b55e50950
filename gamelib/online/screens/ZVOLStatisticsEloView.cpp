#include "gamelib/online/screens/ZVOLStatisticsEloView.h"

#include <cstring>
#include <string>

#include "gamelib/menus/base/MenuPageOpenText.h"
#include "gamelib/online/OnlineStatsIds.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTextEntry.h"

namespace {
// Each filter's button, its row clip and its label in "OL_LEADERBOARD_OPTIONS".
struct SFilterRow {
  const char* button;
  const char* clip;
  uint16_t label;
};
const SFilterRow kFilterRows[ZVOLStatisticsEloView::kFilters] = {
    {"BTN_opt3", "MC_opt3", 0}, {"BTN_opt2", "MC_opt2", 1}, {"BTN_opt0", "MC_opt0", 2}, {"BTN_opt1", "MC_opt1", 3}};
}  // namespace

int32_t ZVOLStatisticsEloView::KindOf(const char* openText) {
  if (!openText) return ONLINE::LEADERBOARD_QUICKRACE;
  if (std::strcmp(openText, "championship") == 0) return ONLINE::LEADERBOARD_CHAMPIONSHIP;
  if (std::strcmp(openText, "team_championship") == 0) return ONLINE::LEADERBOARD_TEAM;
  return ONLINE::LEADERBOARD_QUICKRACE;
}

ZVOLStatisticsEloView::ZVOLStatisticsEloView(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager)
    : ZVOLStatsView(movie, manager,
                    std::unique_ptr<StatsListModelBase>(new OLEloStatsListModel(ManagerOr(manager), kRows)), kRows,
                    4, "BTN_your_row"),
      // The game flow hands the kind over while it makes the page.
      m_iKind(KindOf(KD_TakePageOpenText())) {
  m_oTable.SetTextName(2, "TXT_style");
  m_oTable.SetTextName(3, "TXT_score");
  // The tracks by their names; the weather and standings lists.
  const int tracks = ONLINE::GetTrackCount() > 256 ? 256 : ONLINE::GetTrackCount();
  for (int t = 0; t < tracks; ++t) OnlineMenuDb::ShowTrackTitle(t, m_oTracks.GetEntry(static_cast<uint8_t>(t)));
  for (uint16_t i = 0; i < 2; ++i) {
    CKD_ZTextEntry weather, standings;
    weather.SetId("WEATHER_CONDITION", i);
    standings.SetId("OL_STANDINGS_VALUES", i);
    m_oWeathers.AddItem(weather);
    m_oStandings.AddItem(standings);
  }
  ZTK_ListModel* const lists[kFilters] = {&m_oStyles, &m_oTracks, &m_oWeathers, &m_oStandings};
  for (int f = 0; f < kFilters; ++f) {
    m_aoButtons[f].SetName(kFilterRows[f].button);
    m_aoButtons[f].SetTextName("TXT_op_name");
    m_aoButtons[f].SetTextKey("OL_LEADERBOARD_OPTIONS", kFilterRows[f].label);
    m_aoSwitches[f].SetNames("TXT_op_value", "BTN_dx", "BTN_sx");
    m_aoSwitches[f].SetModel(lists[f]);
    m_aoSwitches[f].AddListener(this);
    m_aoButtons[f].Append(&m_aoSwitches[f]);
    m_aoClips[f].SetRow(kFilterRows[f].clip, &m_aoSwitches[f]);
    AddPlugin(&m_aoButtons[f]);
    AddPlugin(&m_aoClips[f]);
  }
  // Weather and standings are not offered on this page.
  for (int f : {kWeatherFilter, kStandingsFilter}) HideFilter(f);
}

void ZVOLStatisticsEloView::HideFilter(int filter) {
  m_aoButtons[filter].ResetStates();
  // The row's value clip too: its switch showed the first list's value and
  // an arrow under a row with no name.
  m_abHidden[filter] = true;
  // Only the update side: the render side takes it at the next
  // synchronisation.
  if (CKD_ZDisplayList* list = m_poMovie ? m_poMovie->GetDisplayList() : nullptr)
    for (CKD_ZPlacedObj* o = list->GetUpdateRoot(); o; o = o->GetNextSibling()) HideClip(o);
}

void ZVOLStatisticsEloView::HideClip(CKD_ZPlacedObj* object) {
  for (int f = 0; f < kFilters; ++f)
    if (m_abHidden[f] && ZEqualNoCase(object->GetName(), kFilterRows[f].clip)) {
      object->SetVisible(false);
      object->SetActive(false);
    }
}

ZVOLStatisticsEloView::~ZVOLStatisticsEloView() {
  for (ZTK_LabelSwitch& s : m_aoSwitches) {
    s.RemoveListener(this);
    s.SetModel(nullptr);
  }
}

bool ZVOLStatisticsEloView::InitWindow(int initParameter) {
  const bool result = ZVOLStatsView::InitWindow(initParameter);
  // Championship leaderboards do not depend on the track.
  if (m_iKind != ONLINE::LEADERBOARD_QUICKRACE) HideFilter(kTrackFilter);
  Elo().Elo().SetKind(m_iKind);
  ResetPage(true);
  return result;
}

bool ZVOLStatisticsEloView::RegisterObj(CKD_ZPlacedObj* object) {
  if (object) HideClip(object);
  if (ZVOLStatsView::RegisterObj(object)) return true;
  return m_oTitle.Bind(object);
}

void ZVOLStatisticsEloView::ApplyFilters() {
  ONLINE::EloStatsHelper& elo = Elo().Elo();
  ONLINE::StatsReadDesc& desc = elo.Desc();
  const int track = m_aoSwitches[kTrackFilter].GetValue();
  const int32_t trackId = track >= 0 && track < ONLINE::GetTrackCount() ? track : -1;
  if (m_bFindMe) {
    desc.readType = ONLINE::STATS_READ_TYPE_AROUND_ME;
    m_bFindMe = false;
  } else if (m_aoSwitches[kStandingsFilter].GetValue() == 1) {
    desc.readType = ONLINE::STATS_READ_TYPE_NO_LIST;
  } else {
    desc.readType = ONLINE::STATS_READ_TYPE_PAGE;
  }
  elo.SetKind(m_iKind);
  elo.SetRace(m_aoSwitches[kStyleFilter].GetValue(), trackId);
}

void ZVOLStatisticsEloView::OnEvent(IObject* source, int32_t type, int32_t data) {
  for (ZTK_LabelSwitch& s : m_aoSwitches)
    if (source == &s) {
      // A run of changes leads to one read after the last of them.
      if (type == 0) ResetPage(false);
      return;
    }
  ZVOLStatsView::OnEvent(source, type, data);
}
