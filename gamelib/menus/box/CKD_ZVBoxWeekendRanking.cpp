/*
 * Shows one weekend session's ranking as a paged table, with the player's own place and time
 * beside it. Fill turns the session picked on the switch into row data, and Show lays the current
 * page of that data over the placed rows. Show reads what Fill stored, so Fill has to run first;
 * Update repeats both each frame before the base update. Page turns only need Show, while skipping
 * session time needs both again.
 */
#include "gamelib/menus/box/CKD_ZVBoxWeekendRanking.h"

#include <cstdio>

#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/racekinds/CDB_RankingItem.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/menus/base/MenuTextRoutines.h"
#include "gamelib/menus/box/BoxSession.h"
#include "gamelib/menus/box/IKD_BoxFlow.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZInputMng.h"

namespace {

CDB_WeekEndMng* RankingWeekend() {
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  return races ? races->GetCurrentWeekEnd() : nullptr;
}

const CDB_Pilot* RankingPlayer() {
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  return races ? races->m_poPilot : nullptr;
}

}  // namespace

CKD_ZVBoxWeekendRanking::CKD_ZVBoxWeekendRanking(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  m_oSession.SetName("BTN_track1");
  m_oSession.Append(&m_oSwitch);
  m_oSessionClip.SetRow("MC_track1", &m_oSwitch);
  // The pages have to exist before Fill below, which asks the switch for its page code.
  m_oSwitch.BuildPages(RankingWeekend(), KD_BoxRaceSession());
  static const char* const kTextNames[kTexts] = {"TXT_date", "TXT_day", "TXT_your_num", "TXT_op_num"};
  for (int t = 0; t < kTexts; ++t) m_aoTexts[t].SetName(kTextNames[t]);
  // The arrows only show where the pages go: no look takes the focus.
  for (CKD_ZOMultiStateTextButton* arrow : {&m_oUp, &m_oDown}) arrow->SetEnabled(false);
  AddPlugin(&m_oUp);
  AddPlugin(&m_oDown);
  // A click on an arrow turns the page as up or down do.
  ClickStandsFor(m_oUp, CKD_ZInputMng::kPovUp);
  ClickStandsFor(m_oDown, CKD_ZInputMng::kPovDown);
  AddPlugin(&m_oSession);
  AddPlugin(&m_oSessionClip);
  static const char* const kPatterns[kStyles] = {"MOV_pos%d", "MOV_your_pos%d", "MOV_no_pos%d", "MOV_noyour_pos%d"};
  for (int s = 0; s < kStyles; ++s)
    for (int r = 0; r < kRows; ++r) {
      char name[24];
      // Clip numbers start at 2: row 0 is "MOV_pos2" in the normal style and "MOV_your_pos2" in
      // the player's.
      std::snprintf(name, sizeof name, kPatterns[s], r + 2);
      m_aaoRows[s][r].SetName(name);
      m_aaoRows[s][r].SetHideMissingTime(false);
      m_aaoRows[s][r].SetHideMissingGap(true);
    }
  if (movie) movie->AddTextureLibrary("IconsTrackLogo.lib", true);
  Fill();
  Show();
  const int32_t session = KD_BoxRaceSession();
  PcButton(kExtra2).SetEnabled(true);
  // The skip is offered for session codes 2 to 9 inclusive, judged once from the session running
  // when the page is made.
  OfferPcButton(kExtra2, session >= 2 && session <= 9);
  OfferPcButton(kConfirm, false);
  PcButton(kBack).SetEnabled(true);
}

void CKD_ZVBoxWeekendRanking::Fill() {
  CDB_WeekEndMng* weekend = RankingWeekend();
  if (weekend) {
    FormatDateText(m_aoTexts[kDate], weekend->m_oDate);
    m_aoTexts[kDay].SetId("DAY_OF_THE_WEEK", static_cast<uint16_t>(weekend->m_oWeekday.m_iWeekday));
  } else {
    m_aoTexts[kDate].SetId("EMPTY_STRING", 3);
    m_aoTexts[kDay].SetId("EMPTY_STRING", 0);
  }
  const int32_t code = m_oSwitch.GetPageCode();
  m_oPage = KDBoxRanking::WeekendRankingPage(weekend, code);
  // The player's line is reset before each fill, because the cases below may set nothing and the
  // last session's values would stay.
  m_aoTexts[kYourNum].SetId("EMPTY_STRING", 7);
  m_oYourTime.Clear();
  m_oYourTime.SetActive(true);
  KDBoxRanking::SKD_PlayerLine line;
  const CDB_Pilot* player = RankingPlayer();
  m_iRows = KDBoxRanking::FillWeekendRows(m_oPage, code, player, m_aoData, &line);
  for (int32_t k = 0; k < m_iRows; ++k) {
    const CDB_RankingItem* e = m_oPage.ranking->GetItem(static_cast<uint32_t>(k));
    // The player's row is found by comparing pilot pointers; without a player no row is marked.
    m_abPlayer[k] = player && e && e->GetPilot() == player;
  }
  m_aoTexts[kRowCount].SetNumber(m_iRows, 0, 0);
  // A place of 5 prints 5 and a place of 0 prints "MINUS"; a negative place keeps the text set
  // above.
  if (line.place > 0)
    m_aoTexts[kYourNum].SetNumber(line.place, 0, 0);
  else if (line.place == 0)
    m_aoTexts[kYourNum].SetId("MINUS", 0);
  if (line.time != CKD_ZOTime::kNoTime) m_oYourTime.SetTime(line.time);
  if (!line.timeActive) m_oYourTime.SetActive(false);
  m_iPages = KDBoxRanking::PageCount(m_iRows);
}

// Works only from what Fill stored. Both arrows are shown first and then reset at the ends of the
// list, so an arrow comes back when the page moves away from an end.
void CKD_ZVBoxWeekendRanking::Show() {
  m_oUp.ShowCurrent();
  m_oDown.ShowCurrent();
  if (m_iPage == 0) m_oUp.ResetStates();
  for (int r = 0; r < kRows; ++r) {
    // With eight rows a page, row 3 of page 1 is entry 1 * 8 + 3 = 11.
    const int32_t k = r + kRows * m_iPage;
    if (k >= m_iRows) {
      for (int s = 0; s < kStyles; ++s) m_aaoRows[s][r].SetActive(false);
      continue;
    }
    for (int s = 0; s < kStyles; ++s) m_aaoRows[s][r].SetHideMissingGap(!m_oPage.raceRun);
    // Entries count from 0, so with 16 advancing, entry 15 is still in and entry 16 is the first
    // one out.
    const bool out = k >= m_oPage.advancing;
    const int style = out ? (m_abPlayer[k] ? kPlayerOut : kOut) : (m_abPlayer[k] ? kPlayer : kNormal);
    // Each table line has one row object per style; exactly one is active, and only that one gets
    // the data.
    for (int s = 0; s < kStyles; ++s) m_aaoRows[s][r].SetActive(s == style);
    m_aaoRows[style][r].SetRow(m_aoData[k]);
  }
  // With 20 entries, page 1 ends at 16 and keeps the down arrow, while page 2 ends at 24 and loses
  // it.
  if (kRows * (m_iPage + 1) >= m_iRows) m_oDown.ResetStates();
}

void CKD_ZVBoxWeekendRanking::Update(float dt) {
  // The ranking follows the running session and the switch.
  Fill();
  // Another session may have fewer pages than the one shown before, so the page is pulled back
  // before Show uses it.
  if (m_iPage >= m_iPages) m_iPage = m_iPages - 1;
  Show();
  CVOS_ZView::Update(dt);
}

bool CKD_ZVBoxWeekendRanking::RegisterObj(CKD_ZPlacedObj* object) {
  if (m_oRemainingTime.Bind(object) || m_oYourTime.Bind(object) || m_oSessionClip.GetInterface().Bind(object))
    return true;
  for (CVOS_ZOText& t : m_aoTexts)
    if (t.Bind(object)) return true;
  for (int r = 0; r < kRows; ++r)
    for (int s = 0; s < kStyles; ++s)
      if (m_aaoRows[s][r].Bind(object)) return true;
  return CVOS_ZView::RegisterObj(object);
}

bool CKD_ZVBoxWeekendRanking::OnInput(const SInputMessage* message) {
  // TurnPage moves m_iPage itself. Messages that are not about paging go to the base; a paging
  // message stops here even if the page did not move.
  switch (KDBoxRanking::TurnPage(message, &m_iPage, m_iPages)) {
    case KDBoxRanking::kNotPaging:
      return CVOS_ZView::OnInput(message);
    case KDBoxRanking::kMoved:
      Show();
      return false;
    default:
      return false;
  }
}

int CKD_ZVBoxWeekendRanking::OnTransition(SKD_ZTransition* transition) {
  const int answer = CVOS_ZView::OnTransition(transition);
  // The skip happens only if the base accepted the transition, and the table is rebuilt at once
  // instead of at the next Update.
  if (answer != 0 && transition && ZEqualNoCase(transition->name, "PCBTN_EXTRA2")) {
    if (IKD_BoxFlow* flow = IKD_BoxFlow::Instance()) flow->SkipSessionTime();
    Fill();
    Show();
  }
  return answer;
}
