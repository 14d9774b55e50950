// CKD_ZVOLChampTrackSelection: the online championship's track choice
// ("Menu\mp_champ_track_sel.mwf"), after the championship's create page.
// One race slot per track of the game's track list (at most 16) shows the
// track chosen for that race; slots past the championship's races are
// disabled. Pressing a slot opens the list of 14 entries (the tracks, then
// "default": a track drawn when the championship starts); pressing an
// entry sets the slot's track and closes the list. The choices live in the
// championship's create record (two words of 4-bit track indices) between
// visits; Start creates the match and goes to the lobby.
#pragma once

#include <cstdint>
#include <vector>

#include "gamelib/database/master/SDB_Key.h"
#include "gamelib/menus/widgets/CKD_ZOTextButton.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "gamelib/online/MatchData.h"
#include "gamelib/online/screens/CKD_ZVOLBaseView.h"

class CKD_ZVOLChampTrackSelection : public CKD_ZVOLBaseView {
 public:
  static constexpr int kSlots = 16;
  static constexpr int kListEntries = 14;

  // A race slot: the track's name and the race's number ("TXT_number").
  class CSlotButton : public CKD_ZOTextButton {
   public:
    bool OnPlaceObject(CKD_ZPlacedObj* object) override;
    CVOS_ZOText& Number() { return m_oNumber; }

   private:
    CVOS_ZOText m_oNumber{"TXT_number"};
  };

  explicit CKD_ZVOLChampTrackSelection(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager = nullptr);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* transition) override;
  void OnSelectionChanged(CKD_ZNavigationObj* selection) override;

  // A race slot ("BTN_<two digits>") or list entry ("BTN_LIST_<two
  // digits>"): the entry sets the current slot's track, and either toggles
  // between the slots and the list. False for any other name.
  bool HandleTrackButton(const char* name);
  void ToggleList();
  // The chosen tracks into the create record.
  void StoreTrackList();
  // now: the current time in seconds (its bits reversed become the
  // championship's word).
  void StartChampionship(uint32_t now);
  void StartChampionship();
  // The match data Start creates.
  ONLINE::MatchData BuildMatchData(uint32_t now) const;
  static uint32_t ReverseBits(uint32_t value);

  int GetRaceCount() const { return static_cast<int>(m_oChosen.size()); }
  int GetTrackCount() const { return m_iTracks; }
  bool IsListOpen() const { return m_bListOpen; }
  int GetCurrentSlot() const { return m_iCurrent; }
  const SDB_Key& GetChosenTrack(int race) const;
  CSlotButton& Slot(int slot) { return m_aoSlots[slot >= 0 && slot < kSlots ? slot : 0]; }
  CKD_ZOTextButton& ListEntry(int entry) { return m_aoList[entry >= 0 && entry < kListEntries ? entry : 0]; }
  CVOS_ZOText& SlotText() { return m_oSlotText; }
  CVOS_ZOText& HelpText() { return m_oHelp; }

 private:
  // The list entry that stands for a track (the default entry for none).
  int EntryOf(const SDB_Key& track) const;
  void ShowEntryText(int entry, CKD_ZTextEntry* out) const;
  void RefreshSlots();
  void Focus(CKD_ZOButtonBase& button);

  std::vector<SDB_Key> m_oChosen;
  int m_iTracks = 0;
  int m_iCurrent = 0;
  bool m_bListOpen = false;
  CSlotButton m_aoSlots[kSlots];
  CKD_ZOTextButton m_aoList[kListEntries];
  CKD_ZOTextButton m_oStart{"BTN_start", "TXT_start", "OL_CHAMP_TRACK_SEL", 2};
  CVOS_ZOText m_oTitle{"TXT_title", "OL_CHAMP_TRACK_SEL", 0};
  CVOS_ZOText m_oSlotText{"TXT_track", "OL_CHAMP_TRACK_SEL", 3};
  CVOS_ZOText m_oHelp{"TXT_help"};
};
