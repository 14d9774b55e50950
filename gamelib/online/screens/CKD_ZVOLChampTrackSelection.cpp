/*
 * Turns the championship's create record into one track choice per race and, on start, into a
 * match. The constructor sizes m_oChosen from the record's race count, restores earlier choices
 * and names the buttons. HandleTrackButton maps those names back to indices; m_iCurrent carries
 * the edited race from the slot press to the entry press, and m_bListOpen decides which group of
 * buttons is enabled. Choices are held as track keys and become list positions for display.
 * Leaving by back or start packs them into the record.
 */
#include "gamelib/online/screens/CKD_ZVOLChampTrackSelection.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/online/CKD_OLMatchOptions.h"
#include "gamelib/online/OnlineManagerBase.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"

namespace {

CDB_TrackMng* Tracks() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  return db ? db->m_poTracks : nullptr;
}

// The downcast relies on the kChampCreate record being a CKD_OLChampMatchOptions. A null record
// passes through, so callers check for it.
CKD_OLChampMatchOptions* CreateRecord() {
  return static_cast<CKD_OLChampMatchOptions*>(OnlineMenuDb::GetMatchOptions(OnlineMenuDb::kChampCreate));
}

// "<prefix><two digits>" and nothing after: the number, else -1.
int TwoDigits(const char* name, const char* prefix) {
  // The exact length keeps the two button families apart: "BTN_07" with prefix "BTN_" gives 7,
  // while "BTN_LIST_07" has 11 characters instead of 6 and gives -1.
  const size_t n = std::strlen(prefix);
  if (!name || std::strlen(name) != n + 2 || !ZEqualNoCaseN(name, prefix, n)) return -1;
  const char a = name[n], b = name[n + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

}  // namespace

// The number text gets the first chance at a child object; what it does not claim goes to the
// ordinary text button.
bool CKD_ZVOLChampTrackSelection::CSlotButton::OnPlaceObject(CKD_ZPlacedObj* object) {
  return m_oNumber.Bind(object) || CKD_ZOTextButton::OnPlaceObject(object);
}

CKD_ZVOLChampTrackSelection::CKD_ZVOLChampTrackSelection(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager)
    : CKD_ZVOLBaseView(movie, manager) {
  CDB_TrackMng* tracks = Tracks();
  m_iTracks = tracks ? static_cast<int>(tracks->GetCount()) : 0;
  if (m_iTracks > kSlots) m_iTracks = kSlots;
  // The championship's races and qualifying from the create record; a
  // damaged record keeps to the slots there are.
  const CKD_OLChampMatchOptions* record = CreateRecord();
  int races = record ? record->m_aiCurrent[CKD_OLMatchOptions::WORD_RACES] : 1;
  if (races < 1) races = 1;
  if (races > kSlots) races = kSlots;
  const bool qualifying = record && record->m_aiCurrent[CKD_OLMatchOptions::WORD_QUAL_TIME] != 0;
  CDB_OLChampionship* champ = OnlineMenuDb::GetChampionship();
  if (champ) champ->SetRaceCount(races, qualifying);
  // The choices of an earlier visit; a code naming tracks this game does
  // not have leaves every race on the default.
  m_oChosen.assign(static_cast<size_t>(races), CDB_OLChampionship::NoTrackKey());
  if (record) {
    // The first word is the low half. Going through uint32_t stops sign extension: a negative low
    // word would otherwise set all the upper 32 bits of the code.
    const uint64_t code = static_cast<uint32_t>(record->m_aiExtra[0]) |
                          static_cast<uint64_t>(static_cast<uint32_t>(record->m_aiExtra[1])) << 32;
    // Unpacked into a separate list, so a failed unpack cannot leave m_oChosen half overwritten.
    std::vector<SDB_Key> keys(m_oChosen.size());
    if (UnpackOnlineTrackList(code, races, keys.data())) m_oChosen = keys;
  }
  // These names are what HandleTrackButton parses, so the two-digit format here and the parsing
  // there must change together.
  for (int i = 0; i < kSlots; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "BTN_%02d", i);
    m_aoSlots[i].SetName(name);
    m_aoSlots[i].SetTextName("TXT_name");
    m_aoSlots[i].Number().SetNumber(i, 0, 0);
  }
  for (int j = 0; j < kListEntries; ++j) {
    char name[24];
    std::snprintf(name, sizeof name, "BTN_LIST_%02d", j);
    m_aoList[j].SetName(name);
    m_aoList[j].SetTextName("TXT_name");
    CKD_ZTextEntry text;
    ShowEntryText(j, &text);
    m_aoList[j].SetText(text);
    m_aoList[j].SetEnabled(false);
  }
  m_oSlotText.SetVisible(false);
  RefreshSlots();
  PcButton(kBack).SetEnabled(true);
}

// An index outside the races yields a shared "no track" key, so the returned reference is valid
// for any argument.
const SDB_Key& CKD_ZVOLChampTrackSelection::GetChosenTrack(int race) const {
  static const SDB_Key none = CDB_OLChampionship::NoTrackKey();
  return race >= 0 && race < GetRaceCount() ? m_oChosen[static_cast<size_t>(race)] : none;
}

// A key that is unknown or has no list entry falls back to the entry just after the tracks: with
// 10 tracks that is entry 10, which ShowEntryText labels as the default. The result stays below
// kListEntries, so ToggleList can index m_aoList with it.
int CKD_ZVOLChampTrackSelection::EntryOf(const SDB_Key& track) const {
  CDB_TrackMng* tracks = Tracks();
  const CDB_Track* t = tracks ? tracks->FindById(track) : nullptr;
  const int index = t ? tracks->IndexOf(t) : -1;
  if (index >= 0 && index < m_iTracks && index < kListEntries) return index;
  return m_iTracks < kListEntries ? m_iTracks : kListEntries - 1;
}

void CKD_ZVOLChampTrackSelection::ShowEntryText(int entry, CKD_ZTextEntry* out) const {
  if (entry < 0 || entry >= m_iTracks) {
    out->SetId("OL_CHAMP_TRACK_SEL", 1);
    return;
  }
  OnlineMenuDb::ShowTrackTitle(entry, *out);
}

// Slots fall into three groups. With 10 tracks and 3 races, slots 0 to 2 show their choice, 3 to 9
// show the unused text and are disabled, and 10 to 15 are hidden. While the list is open no slot
// is enabled, so this must run again whenever m_bListOpen changes.
void CKD_ZVOLChampTrackSelection::RefreshSlots() {
  for (int i = 0; i < kSlots; ++i) {
    CSlotButton& slot = m_aoSlots[i];
    if (i >= m_iTracks) {
      slot.Hide();
      slot.SetEnabled(false);
      continue;
    }
    CKD_ZTextEntry text;
    if (i < GetRaceCount()) {
      ShowEntryText(EntryOf(m_oChosen[static_cast<size_t>(i)]), &text);
    } else {
      text.SetId("OL_CHAMP_TRACK_SEL", 3);
    }
    slot.SetText(text);
    slot.SetEnabled(!m_bListOpen && i < GetRaceCount());
  }
}

bool CKD_ZVOLChampTrackSelection::RegisterObj(CKD_ZPlacedObj* object) {
  if (m_oTitle.Bind(object) || m_oSlotText.Bind(object) || m_oHelp.Bind(object) || m_oStart.Bind(object)) return true;
  for (CSlotButton& slot : m_aoSlots)
    if (slot.Bind(object)) return true;
  for (CKD_ZOTextButton& entry : m_aoList)
    if (entry.Bind(object)) return true;
  return CKD_ZVOLBaseView::RegisterObj(object);
}

// A false result lets OnTransition go on to test the back and start buttons. List entries count
// only while the list is open and slots only while it is closed, so a press from the inactive
// group changes nothing.
bool CKD_ZVOLChampTrackSelection::HandleTrackButton(const char* name) {
  const int entry = TwoDigits(name, "BTN_LIST_");
  const int slot = entry < 0 ? TwoDigits(name, "BTN_") : -1;
  if (entry < 0 && slot < 0) return false;
  if (entry >= 0) {
    if (entry >= kListEntries || !m_bListOpen) return false;
    // An entry past the track list stands for the default track, never
    // for a track beyond the list.
    if (m_iCurrent >= 0 && m_iCurrent < GetRaceCount()) {
      CDB_TrackMng* tracks = Tracks();
      m_oChosen[static_cast<size_t>(m_iCurrent)] = entry < m_iTracks && tracks
                                                       ? tracks->GetTrack(static_cast<uint32_t>(entry))->m_oKey
                                                       : CDB_OLChampionship::NoTrackKey();
    }
  } else {
    if (slot >= m_iTracks || slot >= GetRaceCount() || m_bListOpen) return false;
    m_iCurrent = slot;
  }
  // Shared by both cases: after a slot press this opens the list, after an entry press it closes
  // it.
  ToggleList();
  return true;
}

void CKD_ZVOLChampTrackSelection::Focus(CKD_ZOButtonBase& button) {
  CKD_ZNavigationMng* navigation = GetNavigationMng();
  CKD_ZNavigationObj* object = button.GetNavigationObj();
  if (navigation && object && !navigation->IsFocused(object)) navigation->SetFocus(object);
}

// Both groups of buttons are switched before the focus moves. Opening puts the focus on the entry
// of the race's present track; closing returns it to the slot being edited.
void CKD_ZVOLChampTrackSelection::ToggleList() {
  m_bListOpen = !m_bListOpen;
  for (CKD_ZOTextButton& entry : m_aoList) entry.SetEnabled(m_bListOpen);
  m_oSlotText.SetVisible(m_bListOpen);
  RefreshSlots();
  if (m_bListOpen)
    Focus(m_aoList[EntryOf(GetChosenTrack(m_iCurrent))]);
  else if (m_iCurrent >= 0 && m_iCurrent < kSlots)
    Focus(m_aoSlots[m_iCurrent]);
}

// Highlighting a slot already makes it the current race. Highlighting a list entry only changes
// the help text and leaves m_iCurrent alone, so the race being edited stays the same while the
// player moves through the list.
void CKD_ZVOLChampTrackSelection::OnSelectionChanged(CKD_ZNavigationObj* selection) {
  if (!selection) return;
  for (int i = 0; i < m_iTracks && i < GetRaceCount(); ++i)
    if (m_aoSlots[i].GetNavigationObj() == selection) {
      m_iCurrent = i;
      return;
    }
  for (int j = 0; j < kListEntries; ++j)
    if (m_aoList[j].GetNavigationObj() == selection) {
      CKD_ZTextEntry text;
      ShowEntryText(j, &text);
      m_oHelp.Assign(text);
      return;
    }
}

// If the tracks cannot be packed, the record keeps the two words it had.
void CKD_ZVOLChampTrackSelection::StoreTrackList() {
  CKD_OLChampMatchOptions* record = CreateRecord();
  uint64_t code = 0;
  if (!record || !PackOnlineTrackList(m_oChosen.data(), GetRaceCount(), &code)) return;
  record->m_aiExtra[0] = static_cast<int32_t>(static_cast<uint32_t>(code));
  record->m_aiExtra[1] = static_cast<int32_t>(static_cast<uint32_t>(code >> 32));
}

// Mirrors all 32 bits. The loop appends the bits of v lowest first and stops once v is used up;
// the final shift makes up for the leading zeros. For 6 (binary 110), r goes 6, 13, 27 while s
// drops to 29, and 27 << 29 keeps 0x60000000: bits 1 and 2 have become bits 30 and 29. Zero stays
// zero.
uint32_t CKD_ZVOLChampTrackSelection::ReverseBits(uint32_t v) {
  uint32_t r = v;
  int s = 31;
  for (v >>= 1; v; v >>= 1) {
    r = (r << 1) | (v & 1u);
    --s;
  }
  return r << s;
}

// Without a create record the option fields keep MatchData's own defaults; the championship fields
// below are filled in either way.
ONLINE::MatchData CKD_ZVOLChampTrackSelection::BuildMatchData(uint32_t now) const {
  ONLINE::MatchData m;
  const CKD_OLChampMatchOptions* record = CreateRecord();
  if (record) {
    const int32_t* w = record->m_aiCurrent;
    m.m_iStyle = w[CKD_OLMatchOptions::WORD_GAME_STYLE];
    m.SetLaps(w[CKD_OLMatchOptions::WORD_LAPS]);
    m.SetWeather(w[CKD_OLMatchOptions::WORD_WEATHER]);
    m.m_iPublicSlots = w[CKD_OLMatchOptions::WORD_MAX_PLAYERS];
    m.m_iOptionMT = w[CKD_OLMatchOptions::WORD_FORCE_MT];
    m.m_iOptionFCKPT = w[CKD_OLMatchOptions::WORD_FORCE_COCKPIT];
    m.m_iOptionCOL = w[CKD_OLMatchOptions::WORD_COLLISIONS];
    m.m_iQualifying = w[CKD_OLMatchOptions::WORD_QUAL_TIME];
  }
  // No single track is set: the tracks of the rounds travel together in m_uChampTracks.
  m.SetTrack(-1);
  m.m_uMatchType = 1;
  m.m_iGameMode = OnlineMenuDb::GetGameMode();
  m.m_iChampRaces = GetRaceCount();
  uint64_t code = ~0ull;
  // When packing fails, m_uChampTracks keeps the value MatchData gave it.
  if (PackOnlineTrackList(m_oChosen.data(), GetRaceCount(), &code)) m.m_uChampTracks = code;
  m.m_iChampWord = static_cast<int32_t>(ReverseBits(now));
  m.m_iTeamChamp = OnlineMenuDb::IsTeamChampionship() ? 1 : 0;
  return m;
}

void CKD_ZVOLChampTrackSelection::StartChampionship(uint32_t now) {
  const ONLINE::MatchData m = BuildMatchData(now);
  if (Manager()) Manager()->CreateMatch(m);
  // Every round in the match's weather, as the guests set theirs up: a
  // round left on its own (random) weather would race in whatever the
  // host's championship drew, not in the weather chosen.
  const int32_t weather = m.GetWeather() >= DB::WEATHER_SUNNY && m.GetWeather() <= CDB_OLChampionship::kRandomWeather
                             ? m.GetWeather()
                             : CDB_OLChampionship::kRandomWeather;
  if (CDB_OLChampionship* champ = OnlineMenuDb::GetChampionship())
    for (int i = 0; i < GetRaceCount(); ++i) champ->SetRace(i, m_oChosen[static_cast<size_t>(i)], weather);
  if (Manager()) Manager()->SetLobbyOrigin(2);
  RaiseTransition("GOTO_LOBBY");
}

void CKD_ZVOLChampTrackSelection::StartChampionship() {
  StartChampionship(static_cast<uint32_t>(std::time(nullptr)));
}

// The plugin view's verdict comes first: a zero ends the handling before any choice or record is
// touched.
int CKD_ZVOLChampTrackSelection::OnTransition(SKD_ZTransition* transition) {
  const int verdict = CKD_ZPluginView::OnTransition(transition);
  if (verdict == 0 || !transition) return 0;
  if (HandleTrackButton(RequestName(transition))) return verdict;
  if (IsFrom(transition, "PCBTN_back")) {
    // Back with the list open only closes it.
    if (m_bListOpen) {
      ToggleList();
      return 0;
    }
    StoreTrackList();
  } else if (IsFrom(transition, "BTN_start")) {
    StartChampionship();
    // The match was built from m_oChosen, not from the packed words, so storing afterwards only
    // keeps the choices for the next visit.
    StoreTrackList();
  }
  return verdict;
}
