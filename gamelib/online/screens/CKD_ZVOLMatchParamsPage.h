// CKD_ZVOLMatchParamsPage: what the create-match and custom-search pages
// ("Menu\mp_free_creates.mwf") share: one scrolling list of the match
// options of the current game mode (10 quick race: eight options; 11
// championship: nine), seven rows of which six show options while the
// first row slides in on a scroll, each row a value chooser over its
// option's value list. Values are signed; -1 is the extra first entry
// ("free" on the create page, "not important" on the search page). The
// values live in the mode's match-option record between visits; values
// read from it are checked against their lists before any row shows them.
#pragma once

#include <memory>

#include "gamelib/menus/modes/CVOS_ZVTabQuickRaceOptions.h"
#include "gamelib/menus/toolkit/ZTK_DefaultListModel.h"
#include "gamelib/menus/toolkit/ZTK_LabelSwitch.h"
#include "gamelib/menus/toolkit/ZTK_TextfieldMapListModel.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/online/MatchData.h"
#include "gamelib/online/screens/CKD_ZVOLBaseView.h"
#include "gamelib/online/screens/ZTK_OLServerSearchFilterModel.h"

class CKD_OLMatchOptions;

class CKD_ZVOLMatchParamsPage : public CKD_ZVOLBaseView {
 public:
  static constexpr int kRows = 7;
  static constexpr int kMaxOptions = 9;
  enum eList { kYesNo, kStyle, kTracks, kLaps, kWeather, kPlayers, kRaces, kQualifying };
  struct SOption {
    uint16_t column;  // "OL_SERVER_OPTIONS": the name; column + 1 its second text
    eList list;
    int index;        // in the match-option record
    bool freeOnCreate;
  };

  CKD_ZVOLMatchParamsPage(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager, bool search);
  ~CKD_ZVOLMatchParamsPage() override;

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;
  int OnFrameLabelEx(const char* label) override;

  void LoadValues();
  void SaveValues();
  void StoreRows();
  void RefreshRows();
  // The navigation's focus on the row whose value Left and Right change.
  void FocusCurrentRow();
  // One step of the list (+1 down, -1 up) at once, for movies without the
  // scroll animation; false at either end.
  bool ScrollBy(int delta);

  int GetOptionCount() const { return m_iCount; }
  const SOption& GetOption(int option) const { return m_pOptions[option >= 0 && option < m_iCount ? option : 0]; }
  int GetFirst() const { return m_iFirst; }
  int32_t GetValue(int option) const { return option >= 0 && option < m_iCount ? m_aiValues[option] : -1; }
  // The value, when its option's list holds it (false otherwise).
  bool SetValue(int option, int32_t value);
  // The option of an option index (-1: not on this page).
  int FindOption(int index) const;
  // The row's shown option (-1: the row is hidden).
  int GetRowOption(int row) const { return row >= 0 && row < kRows ? m_aiRowOption[row] : -1; }
  ZTK_LabelSwitch& RowSwitch(int row) { return m_aoSwitches[row >= 0 && row < kRows ? row : 0]; }
  CKD_ZOTextButton& UpArrow() { return m_oUp; }
  CKD_ZOTextButton& DownArrow() { return m_oDown; }
  ZTK_ListModel* GetList(int option) const;
  bool IsAnimating() const { return m_bAnimating; }
  // The values as match data (-1 stays open).
  ONLINE::MatchData BuildMatchData() const;

 protected:
  virtual CKD_OLMatchOptions* Record() const = 0;
  void BuildLists();
  bool IsChampionship() const { return m_iMode == 11; }

  bool m_bSearch;
  int32_t m_iMode;
  const SOption* m_pOptions = nullptr;
  int m_iCount = 0;
  int m_iFirst = 0;
  bool m_bAnimating = false;
  int32_t m_aiValues[kMaxOptions] = {};
  int m_aiRowOption[kRows] = {-1, -1, -1, -1, -1, -1, -1};
  CKD_ZOTextButton m_oUp{"BTN_up"};
  CKD_ZOTextButton m_oDown{"BTN_down"};
  CVOS_ZOText m_oPageTitle{"TXT_title"};
  CKD_ZOMultiStateTextButton m_aoRows[kRows];
  CKD_ZORowClip m_aoClips[kRows];
  ZTK_LabelSwitch m_aoSwitches[kRows];
  // The value lists: the plain lists and, where the page adds -1, its
  // filter over the plain one.
  std::unique_ptr<ZTK_ListModel> m_apLists[kMaxOptions];
  std::unique_ptr<ZTK_OLServerSearchFilterModel> m_apFilters[kMaxOptions];
};
