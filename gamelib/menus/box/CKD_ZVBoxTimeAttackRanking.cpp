/*
 * Merges the track's stored times with the player's session laps into one ranked list and shows it
 * in pages. The constructor runs Fill, ShowPanel and Show in that order, since the last two read
 * what Fill worked out. Records lie in the pool m_aoRecords, while m_apoList holds pointers to
 * them in rank order. Afterwards only the page changes: OnInput lets TurnPage move m_iPage and
 * calls Show again.
 */
#include "gamelib/menus/box/CKD_ZVBoxTimeAttackRanking.h"

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/racekinds/CDB_TimeAttack.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/racekinds/IKD_RaceSide.h"
#include "gamelib/menus/base/MenuPictures.h"
#include "gamelib/menus/base/PositionRowNames.h"
#include "gamelib/menus/box/BoxRankings.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "libs/plyxplayer/ZFlashFile.h"

namespace {

constexpr float kNone = CKD_ZOTime::kNoTime;

// A record's text in the column it names; 0xffff names none.
void ShowOwnColumn(CKD_ZTextEntry& entry, const CDB_TextEntry& text, uint16_t fallback) {
  KD_ShowDbText(entry, text, text.m_uRow == 0xffff ? fallback : text.m_uRow);
}

}  // namespace

CKD_ZVBoxTimeAttackRanking::CKD_ZVBoxTimeAttackRanking(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  static const char* const kTextNames[kTexts] = {"TXT_track", "TXT_weather", "TXT_rider", "TXT_team", "TXT_pos"};
  for (int t = 0; t < kTexts; ++t) m_aoTexts[t].SetName(kTextNames[t]);
  NamePositionRows(m_aoRows, m_aoPlayerRows, kRows, 0);
  for (int r = 0; r < kRows; ++r) {
    for (CKD_ZOStandingRow* row : {&m_aoRows[r], &m_aoPlayerRows[r]}) {
      row->SetHideMissingTime(false);
      row->SetHideMissingGap(true);
    }
  }
  if (movie) movie->AddTextureLibrary(kTrackLogoLibrary, true);
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  const CDB_TimeAttack* race = races ? races->m_poTimeAttack : nullptr;
  const CDB_Track* track = race ? race->CurrentTrack() : nullptr;
  const int32_t weather = race ? race->m_eWeather : 0;
  if (track)
    KD_ShowDbText(m_aoTexts[kTrack], track->m_oTitle, 0);
  else
    m_aoTexts[kTrack].SetId("EMPTY_STRING", 0);
  // 0 sunny, 1 wet, 2 cloudy, 3 rainy; anything else reads as sunny.
  m_aoTexts[kWeather].SetId("WEATHER_CONDITION", static_cast<uint16_t>(weather >= 0 && weather <= 3 ? weather : 0));
  m_oTrackLogoItem.SetTextureName(KD_TrackLogoPicture(track).c_str());
  m_oTrackLogo.SetMaxItemNr(&m_oTrackLogoItem, 1);
  m_oTrackLogo.ShowItem(0);
  Fill();
  ShowPanel();
  Show();
  m_aoPcButtons[kBack].SetEnabled(true);
  OfferPcButton(kConfirm, false);
}

// Moves the pointers from `at` on one place down and leaves the records where they are: with 3
// listed and `at` 1, entries 2 and 1 go to 3 and 2. That is why m_abPlayer is indexed by pool
// place and not by rank. An `at` equal to m_iListed appends.
bool CKD_ZVBoxTimeAttackRanking::Insert(int32_t at, SKD_ZOStandingRowData* record) {
  if (m_iListed >= kRecords || at < 0 || at > m_iListed) return false;
  for (int32_t k = m_iListed; k > at; --k) m_apoList[k] = m_apoList[k - 1];
  m_apoList[at] = record;
  ++m_iListed;
  return true;
}

void CKD_ZVBoxTimeAttackRanking::Fill() {
  m_iListed = m_iUsed = m_iRows = 0;
  m_fBestLap = -1.f;
  m_iBestRank = 0;
  m_oDiffTime.Clear();
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  const CDB_TimeAttack* race = races ? races->m_poTimeAttack : nullptr;
  const CDB_Track* track = race ? race->CurrentTrack() : nullptr;
  const int32_t weather = race ? race->m_eWeather : 0;
  // The track's stored best times for the weather, up to the first empty one.
  for (int k = 0; track && k < kStoredTimes; ++k) {
    const SKD_TrackRecord* stored = track->GetBestTimeEntry(k, weather);
    if (!stored || stored->m_fTime == -1.f) break;
    SKD_ZOStandingRowData& d = m_aoRecords[m_iUsed];
    d.Reset();
    // The flag is written at the record's own pool index before m_iUsed moves on, the same index
    // IsPlayers later finds by subtracting pointers.
    m_abPlayer[m_iUsed++] = false;
    d.time = stored->m_fTime;
    ShowOwnColumn(d.rider, stored->m_oDriver, 0);
    ShowOwnColumn(d.team, stored->m_oBike, 0);
    Insert(m_iListed, &d);
    ++m_iRows;
  }
  // The player's laps of the session, each ranked after any equal time.
  const CDB_Pilot* player = race ? race->CurrentPilot() : nullptr;
  const CDB_Team* team = race ? race->CurrentTeam() : nullptr;
  float laps[kSessionLaps];
  const IKD_RaceSide* side = KD_GetRaceSide();
  int32_t lapCount = side ? side->GetHumanLaps(laps, kSessionLaps) : 0;
  // The count returned may not exceed the buffer, or the loop would read past the end of laps.
  if (lapCount > kSessionLaps) lapCount = kSessionLaps;
  for (int32_t i = 0; i < lapCount && laps[i] != -1.f; ++i) {
    const float lap = laps[i];
    // Written as a negation so that a NaN is skipped along with times below -1.
    if (!(lap > -1.f)) continue;
    // Counts the entries no slower than the lap: among 90, 91, 91 and 92 a lap of 91 gets v = 3.
    // This relies on the list being in ascending order, which inserting at v preserves.
    int32_t v = 0;
    while (v < m_iListed && !(m_apoList[v]->time > lap)) ++v;
    if (m_fBestLap == -1.f || lap < m_fBestLap) {
      if (m_fBestLap == -1.f && player) KD_ShowDbText(m_oPlayerName, player->m_oMenu.m_oTexts, 0);
      m_fBestLap = lap;
      // The rank stays right without being updated, because later laps that are equal or slower
      // are placed behind this one and a faster one replaces it.
      m_iBestRank = v;
      // The gap to the table's top at that moment (an earlier lap of the
      // player's, maybe); without a table there is nothing to compare.
      if (m_iListed > 0 && m_apoList[0]->time != kNone) {
        m_oDiffTime.SetActive(true);
        m_oDiffTime.SetTimeDifference(lap, m_apoList[0]->time);
      }
    }
    // A lap ranked eleventh or lower is not listed, though it has already counted for the best lap
    // and its rank. Listed laps push others down without removing them, so 10 stored times and 20
    // laps can fill all 30 records.
    if (v >= kStoredTimes || m_iUsed >= kRecords) continue;
    SKD_ZOStandingRowData& d = m_aoRecords[m_iUsed];
    d.Reset();
    m_abPlayer[m_iUsed++] = true;
    d.time = lap;
    if (player) KD_ShowDbText(d.rider, player->m_oMenu.m_oTexts, 0);
    if (team) KD_ShowDbText(d.team, team->m_oTexts, 0);
    Insert(v, &d);
    ++m_iRows;
  }
  // Fewer than a page: blank rows fill it (not counted).
  while (m_iListed < kRows && m_iUsed < kRecords) {
    m_aoRecords[m_iUsed].Reset();
    m_abPlayer[m_iUsed] = false;
    Insert(m_iListed, &m_aoRecords[m_iUsed++]);
  }
  // Positions and gaps are worked out last because each insertion can change both the ranks and
  // the leader. The first row and rows without a time get no gap.
  const float reference = m_iListed > 0 ? m_apoList[0]->time : kNone;
  for (int32_t k = 0; k < m_iListed; ++k) {
    SKD_ZOStandingRowData& d = *m_apoList[k];
    d.position = k;
    d.gap = k == 0 || d.time == kNone || reference == kNone ? kNone : KDBoxRanking::Gap(d.time, reference);
  }
  m_iPages = KDBoxRanking::PageCount(m_iRows);
}

void CKD_ZVBoxTimeAttackRanking::ShowPanel() {
  // No lap was timed in the session, so the panel is emptied; m_iBestRank is 0 then and must not
  // be shown as first place.
  if (m_fBestLap == -1.f) {
    m_oLapTime.Clear();
    m_oDiffTime.Clear();
    for (int t : {kRider, kTeam, kPos}) m_aoTexts[t].SetId("EMPTY_STRING", 1);
    return;
  }
  m_oLapTime.SetTime(m_fBestLap);
  m_aoTexts[kRider].Assign(m_oPlayerName);
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  const CDB_Team* team = races && races->m_poTimeAttack ? races->m_poTimeAttack->CurrentTeam() : nullptr;
  if (team)
    KD_ShowDbText(m_aoTexts[kTeam], team->m_oTexts, 0);
  else
    m_aoTexts[kTeam].SetId("EMPTY_STRING", 1);
  // Ranks count from 0 inside the page and from 1 on screen.
  m_aoTexts[kPos].SetNumber(m_iBestRank + 1, 0, 0);
}

// Both arrows are shown first and then hidden at the ends of the list. With 11 rows, page 1 starts
// at k = 8; row 2 holds k = 10, the last, and hides the down arrow, and rows 3 to 7 are cleared.
void CKD_ZVBoxTimeAttackRanking::Show() {
  m_oUp.Show();
  m_oDown.Show();
  if (m_iPage == 0) m_oUp.Hide();
  for (int r = 0; r < kRows; ++r) {
    const int32_t k = r + kRows * m_iPage;
    if (k >= m_iRows) {
      m_aoRows[r].SetActive(true);
      m_aoRows[r].ClearRow();
      m_aoPlayerRows[r].SetActive(false);
      m_oDown.Hide();
      continue;
    }
    const SKD_ZOStandingRowData& d = *m_apoList[k];
    // A place on the page has an ordinary row and a player row, and just one of the two is active
    // at a time.
    const bool player = d.time != kNone && IsPlayers(k);
    m_aoRows[r].SetActive(!player);
    m_aoPlayerRows[r].SetActive(player);
    if (d.time == kNone)
      m_aoRows[r].ClearRow();
    else
      (player ? m_aoPlayerRows[r] : m_aoRows[r]).SetRow(d);
    if (k + 1 == m_iRows) m_oDown.Hide();
  }
}

bool CKD_ZVBoxTimeAttackRanking::RegisterObj(CKD_ZPlacedObj* object) {
  if (m_aoTexts[kTrack].Bind(object) || m_aoTexts[kWeather].Bind(object) || m_oTrackLogo.Bind(object) ||
      m_oLapTime.Bind(object) || m_aoTexts[kRider].Bind(object) || m_oDiffTime.Bind(object) ||
      m_aoTexts[kPos].Bind(object) || m_oUp.Bind(object) || m_oDown.Bind(object) || m_aoTexts[kTeam].Bind(object))
    return true;
  for (int r = 0; r < kRows; ++r)
    if (m_aoRows[r].Bind(object) || m_aoPlayerRows[r].Bind(object)) return true;
  return CVOS_ZView::RegisterObj(object);
}

bool CKD_ZVBoxTimeAttackRanking::OnInput(const SInputMessage* message) {
  // TurnPage receives the page by address and may change it, so the rows are redrawn only on
  // kMoved. Other paging results are consumed without a redraw.
  switch (KDBoxRanking::TurnPage(message, &m_iPage, m_iPages)) {
    case KDBoxRanking::kNotPaging:
      // Nothing else is this page's, nor its base's.
      return true;
    case KDBoxRanking::kMoved:
      Show();
      return false;
    default:
      return false;
  }
}
