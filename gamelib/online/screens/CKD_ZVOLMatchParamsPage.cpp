/*
 * Runs a scrolling list of match options whose rows are reused as a window over a larger table.
 * The constructor picks the table for the game mode and builds one value list per option;
 * LoadValues then fills m_aiValues from the mode's record, RefreshRows shows the values in the row
 * switches, and StoreRows reads them back. m_iFirst ties rows to options, so rows have to be
 * stored before it changes and refreshed afterwards. SaveValues and BuildMatchData work from
 * m_aiValues alone, so edits still in the switches must be stored first.
 */
#include "gamelib/online/screens/CKD_ZVOLMatchParamsPage.h"

#include <cstdio>
#include <string>

#include "gamelib/database/online/CKD_OLMatchOptions.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/menus/toolkit/ZTK_KeyColumnListModel.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTextEntry.h"

namespace {

using Page = CKD_ZVOLMatchParamsPage;

// The order here is the order on screen. The third field is the position in the match-option
// record and is independent of that order; the last one matters only on the create page, since the
// search page adds its extra entry to every option.
const Page::SOption kQuickRaceOptions[] = {
    {0, Page::kStyle, CKD_OLMatchOptions::WORD_GAME_STYLE, false},
    {2, Page::kTracks, 3, true},
    {4, Page::kLaps, CKD_OLMatchOptions::WORD_LAPS, true},
    {6, Page::kWeather, CKD_OLMatchOptions::WORD_WEATHER, true},
    {8, Page::kPlayers, CKD_OLMatchOptions::WORD_MAX_PLAYERS, false},
    {12, Page::kYesNo, CKD_OLMatchOptions::WORD_FORCE_MT, false},
    {14, Page::kYesNo, CKD_OLMatchOptions::WORD_COLLISIONS, false},
    {10, Page::kYesNo, CKD_OLMatchOptions::WORD_FORCE_COCKPIT, false},
};
const Page::SOption kChampionshipOptions[] = {
    {0, Page::kStyle, CKD_OLMatchOptions::WORD_GAME_STYLE, false},
    {18, Page::kRaces, CKD_OLMatchOptions::WORD_RACES, false},
    {20, Page::kQualifying, CKD_OLMatchOptions::WORD_QUAL_TIME, false},
    {4, Page::kLaps, CKD_OLMatchOptions::WORD_LAPS, false},
    {6, Page::kWeather, CKD_OLMatchOptions::WORD_WEATHER, false},
    {8, Page::kPlayers, CKD_OLMatchOptions::WORD_MAX_PLAYERS, false},
    {12, Page::kYesNo, CKD_OLMatchOptions::WORD_FORCE_MT, false},
    {14, Page::kYesNo, CKD_OLMatchOptions::WORD_COLLISIONS, false},
    {10, Page::kYesNo, CKD_OLMatchOptions::WORD_FORCE_COCKPIT, false},
};
// Neither count may exceed kMaxOptions, which sizes the value, list and filter arrays. The
// championship table already fills all nine places.
constexpr int kQuickRaceCount = sizeof kQuickRaceOptions / sizeof kQuickRaceOptions[0];
constexpr int kChampionshipCount = sizeof kChampionshipOptions / sizeof kChampionshipOptions[0];

// Makes a list whose entry k shows text k of the given key, so an option's value is also its text
// index. The caller owns the result.
std::unique_ptr<ZTK_ListModel> KeyedList(const char* key, int count) {
  auto* list = new ZTK_TextfieldMapListModel();
  for (int k = 0; k < count; ++k) list->GetEntry(static_cast<uint8_t>(k)).SetId(key, static_cast<uint16_t>(k));
  return std::unique_ptr<ZTK_ListModel>(list);
}

}  // namespace

CKD_ZVOLMatchParamsPage::CKD_ZVOLMatchParamsPage(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager,
                                                 bool search)
    : CKD_ZVOLBaseView(movie, manager), m_bSearch(search) {
  // The mode is read once, here. The table and count below depend on it, and BuildLists needs
  // both, so this order must stay.
  m_iMode = OnlineMenuDb::GetGameMode() == DB::ONLINE_CHAMPIONSHIP ? 11 : 10;
  m_pOptions = IsChampionship() ? kChampionshipOptions : kQuickRaceOptions;
  m_iCount = IsChampionship() ? kChampionshipCount : kQuickRaceCount;
  for (int r = 0; r < kRows; ++r) {
    char name[24];
    std::snprintf(name, sizeof name, "BTN_option%d", r);
    m_aoRows[r].SetName(name);
    m_aoRows[r].SetTextName("TXT_op_name");
    m_aoSwitches[r].SetNames("TXT_op_value", "BTN_dx", "BTN_sx");
    // The switch belongs both to the button row and to the clip with the same number, so the three
    // arrays must be kept in step.
    m_aoRows[r].Append(&m_aoSwitches[r]);
    std::snprintf(name, sizeof name, "MC_option%d", r);
    m_aoClips[r].SetRow(name, &m_aoSwitches[r]);
    AddPlugin(&m_aoRows[r]);
    AddPlugin(&m_aoClips[r]);
  }
  BuildLists();
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
  PcButton(kExtra2).SetEnabled(true);
}

void CKD_ZVOLMatchParamsPage::BuildLists() {
  const bool team = OnlineMenuDb::IsTeamChampionship();
  // The lowest player count: two, or four for teams (on the search page
  // and the championship's create page).
  const int lowestPlayers = team && (m_bSearch || IsChampionship()) ? 4 : 2;
  int lowLaps, highLaps;
  OnlineMenuDb::GetCreateLapsRange(IsChampionship(), &lowLaps, &highLaps);
  // Entries are addressed with a uint8_t, so 256 tracks is the limit: index 256 would wrap to 0
  // and overwrite the first title.
  const int tracks = ONLINE::GetTrackCount() > 256 ? 256 : ONLINE::GetTrackCount();
  for (int i = 0; i < m_iCount; ++i) {
    std::unique_ptr<ZTK_ListModel>& list = m_apLists[i];
    switch (m_pOptions[i].list) {
      case kYesNo: {
        auto* map = new ZTK_TextfieldMapListModel();
        map->GetEntry(0).SetId("NO", 0);
        map->GetEntry(1).SetId("YES", 0);
        list.reset(map);
        break;
      }
      case kStyle: list = KeyedList("REALISM_STYLE", 5); break;
      // Sunny to rainy, then random, which the host draws from the track.
      case kWeather: list.reset(new ZTK_WeatherSelectionListModel()); break;
      case kTracks: {
        auto* map = new ZTK_TextfieldMapListModel();
        for (int t = 0; t < tracks; ++t) OnlineMenuDb::ShowTrackTitle(t, map->GetEntry(static_cast<uint8_t>(t)));
        list.reset(map);
        break;
      }
      case kQualifying: {
        // The option's value is the entry number, not the minutes. Entry 0 is a fixed text and
        // entries 1 to 4 show 3, 5, 7 and 10, so choosing 7 minutes stores 3.
        static const int32_t kMinutes[4] = {3, 5, 7, 10};
        auto* map = new ZTK_TextfieldMapListModel();
        map->GetEntry(0).SetId("OL_CHAMP_TRACK_SEL", 4);
        for (int k = 0; k < 4; ++k) map->GetEntry(static_cast<uint8_t>(k + 1)).SetNumber(kMinutes[k], 0, 0);
        list.reset(map);
        break;
      }
      case kPlayers: list.reset(new ZTK_DefaultListModel(lowestPlayers, 12, 1)); break;
      case kLaps: list.reset(new ZTK_DefaultListModel(lowLaps, highLaps, 1)); break;
      // The upper end never drops below 2, so with no track or a single one the range is still
      // valid and holds just the value 2.
      case kRaces: list.reset(new ZTK_DefaultListModel(2, tracks > 2 ? tracks : 2, 1)); break;
    }
    // The filter works over the plain list, which stays owned by m_apLists and must outlive it.
    // Options that get no filter here offer no -1 entry.
    if (m_bSearch)
      m_apFilters[i].reset(new ZTK_OLServerSearchFilterModel(list.get(), "OL_SEARCH_NOT_IMPORTANT"));
    else if (m_pOptions[i].freeOnCreate)
      m_apFilters[i].reset(new ZTK_OLServerSearchFilterModel(list.get(), "OL_CREATE_PARAM_FREE"));
  }
}

CKD_ZVOLMatchParamsPage::~CKD_ZVOLMatchParamsPage() {
  // The switches are declared before the lists and are therefore destroyed after them. Detaching
  // the models here keeps the switches from holding pointers to deleted lists.
  for (ZTK_LabelSwitch& s : m_aoSwitches) s.SetModel(nullptr);
}

ZTK_ListModel* CKD_ZVOLMatchParamsPage::GetList(int option) const {
  if (option < 0 || option >= m_iCount) return nullptr;
  // The filter comes first where there is one, so callers see the list including its -1 entry.
  return m_apFilters[option] ? m_apFilters[option].get() : m_apLists[option].get();
}

int CKD_ZVOLMatchParamsPage::FindOption(int index) const {
  for (int i = 0; i < m_iCount; ++i)
    if (m_pOptions[i].index == index) return i;
  return -1;
}

bool CKD_ZVOLMatchParamsPage::SetValue(int option, int32_t value) {
  ZTK_ListModel* list = GetList(option);
  // An empty list has its last entry below its first and accepts no value. On any failure the
  // option keeps the value it had.
  if (!list || list->GetLast() < list->GetFirst()) return false;
  // Walk the list: a keyed list may have gaps, a range has its step.
  for (int row = list->GetFirst();; row = list->Next(row)) {
    if (row == value) {
      m_aiValues[option] = value;
      return true;
    }
    // The walk ends at the last entry, or where Next no longer moves on, which would otherwise
    // loop forever.
    if (row == list->GetLast() || list->Next(row) == row) return false;
  }
}

bool CKD_ZVOLMatchParamsPage::RegisterObj(CKD_ZPlacedObj* object) {
  if (m_oUp.Bind(object) || m_oDown.Bind(object) || m_oPageTitle.Bind(object)) return true;
  if (CKD_ZVOLBaseView::RegisterObj(object)) return true;
  for (CKD_ZORowClip& clip : m_aoClips)
    if (clip.GetInterface().Bind(object)) return true;
  return false;
}

bool CKD_ZVOLMatchParamsPage::OnInput(const SInputMessage* message) {
  if (message) {
    const int a = message->action;
    const bool up = a == CKD_ZInputMng::kPovUp || a == CKD_ZInputMng::kJoy1Up;
    const bool down = a == CKD_ZInputMng::kPovDown || a == CKD_ZInputMng::kJoy1Down;
    if (up || down) {
      // The list moves here only if ShowPressed returns true. Either way the key is used up and
      // does not reach the base class.
      if ((up ? m_oUp : m_oDown).ShowPressed(true)) ScrollBy(up ? -1 : 1);
      return false;
    }
  }
  return CKD_ZVOLBaseView::OnInput(message);
}

int CKD_ZVOLMatchParamsPage::OnFrameLabelEx(const char* label) {
  if (!label) return 0;
  const bool left = ZEqualNoCase(label, "FRM_swap_left");
  if (left || ZEqualNoCase(label, "FRM_swap_right")) {
    // Rows are stored while m_iFirst still matches what they show; after the change StoreRows
    // would pair each switch with a neighbouring option. A swap to the left moves on by one
    // option, to the right back by one.
    StoreRows();
    m_iFirst += left ? 1 : -1;
    if (m_iFirst < 0) m_iFirst = 0;
    if (m_iFirst > m_iCount - 1) m_iFirst = m_iCount - 1;
    // Input stays off while the rows slide, until "FRM_start" turns it on again and shows the rows
    // at their new options.
    if (m_poMovie) m_poMovie->SetInputEnabled(false);
    m_bAnimating = true;
  } else if (ZEqualNoCase(label, "FRM_start")) {
    if (m_poMovie) m_poMovie->SetInputEnabled(true);
    RefreshRows();
    m_bAnimating = false;
  } else if (ZEqualNoCase(label, "FRM_NAV_EN")) {
    FocusCurrentRow();
  }
  return 0;
}

void CKD_ZVOLMatchParamsPage::FocusCurrentRow() {
  // The rows slide under a fixed focus: the row below the sliding one holds
  // the option Left and Right change. Without the focus on it the value
  // switches never take a key.
  CKD_ZNavigationMng* navigation = GetNavigationMng();
  CKD_ZNavigationObj* row = m_aiRowOption[1] >= 0 ? m_aoRows[1].Current().GetNavigationObj() : nullptr;
  if (navigation && row && !navigation->IsFocused(row)) navigation->SetFocus(row);
}

bool CKD_ZVOLMatchParamsPage::ScrollBy(int delta) {
  const int next = m_iFirst + delta;
  // Refused during the animation, whose label handler has already moved m_iFirst but has not yet
  // refreshed the rows.
  if (m_bAnimating || next < 0 || next > m_iCount - 1 || delta == 0) return false;
  StoreRows();
  m_iFirst = next;
  RefreshRows();
  return true;
}

void CKD_ZVOLMatchParamsPage::RefreshRows() {
  // With eight options, m_iFirst 0 shows options 0 to 5 in rows 1 to 6; m_iFirst 3 shows options 2
  // to 7 in rows 0 to 5; m_iFirst 7 leaves options 6 and 7 in rows 0 and 1.
  const int last = m_iCount - m_iFirst < kRows - 1 ? m_iCount - m_iFirst : kRows - 1;
  const int firstRow = m_iFirst == 0 ? 1 : 0;
  for (int r = 0; r < kRows; ++r) {
    ZTK_LabelSwitch& chooser = m_aoSwitches[r];
    // A row without an option hides its value's clip too: its arrows and
    // text are objects of their own beside the row's button.
    const bool shown = r >= firstRow && r <= last;
    m_aoClips[r].GetInterface().SetVisible(shown);
    if (!shown) {
      m_aoRows[r].ResetStates();
      m_aiRowOption[r] = -1;
      continue;
    }
    // Row 0 shows the option before the first: the scroll slides it in.
    const int option = (r + m_iFirst - 1 + m_iCount) % m_iCount;
    m_aiRowOption[r] = option;
    m_aoRows[r].ShowCurrent();
    chooser.SetModel(nullptr);
    // The option's list goes in before its value, because the value has a meaning only within that
    // list.
    chooser.SetModel(GetList(option));
    chooser.SetValue(m_aiValues[option], false);
    m_aoRows[r].SetTextKey("OL_SERVER_OPTIONS", m_pOptions[option].column);
    m_aoRows[r].SetDescriptionKey("OL_SERVER_OPTIONS", static_cast<uint16_t>(m_pOptions[option].column + 1));
  }
  if (m_iFirst > 0)
    m_oUp.Show();
  else
    m_oUp.Hide();
  // The down arrow goes only when the last option has reached row 1, not as soon as it becomes
  // visible, since the list scrolls until each option can take the focus.
  if (m_iFirst == m_iCount - 1)
    m_oDown.Hide();
  else
    m_oDown.Show();
  FocusCurrentRow();
}

// Reads the rows from 1 on, as row 0 only repeats the option before the focused one. A switch
// counts only if it still holds its option's list, which leaves out rows not yet refreshed, and
// SetValue drops values the list does not contain.
void CKD_ZVOLMatchParamsPage::StoreRows() {
  const int last = m_iCount - m_iFirst < kRows - 1 ? m_iCount - m_iFirst : kRows - 1;
  for (int r = 1; r <= last; ++r) {
    const int option = (m_iFirst + r - 1) % m_iCount;
    if (m_aoSwitches[r].GetModel() == GetList(option)) SetValue(option, m_aoSwitches[r].GetValue());
  }
}

void CKD_ZVOLMatchParamsPage::LoadValues() {
  const CKD_OLMatchOptions* record = Record();
  for (int i = 0; i < m_iCount; ++i) {
    const int index = m_pOptions[i].index;
    // Without a record the value is -1: a filtered option then shows its extra entry, a plain one
    // falls back to its first entry below.
    int32_t value = record && index >= 0 && index < CKD_OLMatchOptions::kWords ? record->m_aiCurrent[index] : -1;
    // On the championship's create page the laps are capped by the record's own maximum: a stored
    // 20 with a maximum of 12 becomes 12 before the list check.
    if (!m_bSearch && IsChampionship() && index == CKD_OLMatchOptions::WORD_LAPS && record) {
      const int32_t highest = record->m_aiCurrent[CKD_OLMatchOptions::WORD_MAX_LAPS];
      if (value > highest) value = highest;
    }
    // A value its list does not hold (an old or damaged record) falls back
    // to the list's first entry.
    if (!SetValue(i, value)) {
      ZTK_ListModel* list = GetList(i);
      m_aiValues[i] = list ? list->GetFirst() : -1;
    }
  }
}

void CKD_ZVOLMatchParamsPage::SaveValues() {
  CKD_OLMatchOptions* record = Record();
  if (!record) return;
  for (int i = 0; i < m_iCount; ++i) {
    const int index = m_pOptions[i].index;
    if (index >= 0 && index < CKD_OLMatchOptions::kWords) record->m_aiCurrent[index] = m_aiValues[i];
  }
}

// Fields are matched by record index, so one switch serves both tables. Options the mode's table
// lacks, such as the track in a championship, keep the value MatchData starts with.
ONLINE::MatchData CKD_ZVOLMatchParamsPage::BuildMatchData() const {
  ONLINE::MatchData m;
  m.m_uMatchType = static_cast<uint32_t>(OnlineMenuDb::GetMatchType());
  m.m_iGameMode = m_iMode;
  for (int i = 0; i < m_iCount; ++i) {
    const int32_t v = m_aiValues[i];
    switch (m_pOptions[i].index) {
      case CKD_OLMatchOptions::WORD_GAME_STYLE: m.m_iStyle = v; break;
      case 3: m.SetTrack(v); break;
      case CKD_OLMatchOptions::WORD_LAPS: m.SetLaps(v); break;
      case CKD_OLMatchOptions::WORD_WEATHER: m.SetWeather(v); break;
      case CKD_OLMatchOptions::WORD_MAX_PLAYERS: m.m_iPublicSlots = v; break;
      case CKD_OLMatchOptions::WORD_FORCE_MT: m.m_iOptionMT = v; break;
      case CKD_OLMatchOptions::WORD_COLLISIONS: m.m_iOptionCOL = v; break;
      case CKD_OLMatchOptions::WORD_FORCE_COCKPIT: m.m_iOptionFCKPT = v; break;
      case CKD_OLMatchOptions::WORD_RACES: m.m_iChampRaces = v; break;
      case CKD_OLMatchOptions::WORD_QUAL_TIME: m.m_iQualifying = v; break;
      default: break;
    }
  }
  return m;
}
