/*
 * Lists the sessions of the current weekend and lets the player ask to change to one that is open.
 * RefreshSessions sets each row from the weekend's state, and OnSelectionChanged keeps the info
 * text and the confirm button in step with the focused row. A press is a two-step exchange in
 * OnTransition: the session is kept in m_iChosen while "ASK_CHNGSESSION" puts the question, then
 * "TAB_CHNGSESSION" hands it to s_pfnRequest or "TAB_NOTCHNGSESS" gives the input back.
 */
#include "gamelib/menus/champ/CVOS_ZVTabSessions.h"

#include <cstdio>
#include <cstring>

#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

// One hook shared by all instances of the page. While it is null, a confirmed change is not passed
// on.
void (*CVOS_ZVTabSessions::s_pfnRequest)(int32_t session) = nullptr;

namespace {

const CDB_WeekEndMng* SessionsWeekEnd() {
  const CDB_RaceMng* races = CDB_RaceMng::Instance();
  return races ? races->GetCurrentWeekEnd() : nullptr;
}

// The two tests in the order the rows are tried: the first free practice,
// the second, then the others in row order.
constexpr int kSessionsRowOrder[CVOS_ZVTabSessions::kRows] = {0, 3, 1, 2, 4, 5, 6, 7};

}  // namespace

CVOS_ZVTabSessions::CVOS_ZVTabSessions(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  for (int r = 0; r < kRows; ++r) {
    char name[32];  // room for any int
    std::snprintf(name, sizeof name, "BTN_sess%d", r + 1);
    m_aoRows[r].SetName(name);
    m_aoRows[r].SetTextName("TXT_op_value");
    m_aoRows[r].SetTextKey("TAB_RACE_SESSION", kRowColumns[r]);
    // The description names the row's own session (by the row index it
    // would name another session for rows 1 to 3).
    m_aoRows[r].SetDescriptionKey("TAB_RACE_SESSION", kRowColumns[r]);
    // Every row starts enabled because RefreshSessions disables the closed ones and enables none
    // but the current session's.
    m_aoRows[r].SetEnabled(true);
    std::snprintf(name, sizeof name, "MC_sess%d", r + 1);
    m_aoClips[r].GetInterface().SetName(name);
    AddPlugin(&m_aoRows[r]);
    AddPlugin(&m_aoClips[r]);
  }
  RefreshSessions();
  Info().SetId("TAB_SESSION_DESC", 0);
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
}

// Sessions 6, 7 and 8 share row 4. A value without a case gives row 0, so the result can index the
// rows directly.
int CVOS_ZVTabSessions::RowOfSession(int32_t session) {
  switch (session) {
    case 3: return 1;
    case 4: return 2;
    case 5: return 3;
    case 6:
    case 7:
    case 8: return 4;
    case 9: return 5;
    case 10: return 6;
    case 11: return 7;
    default: return 0;
  }
}

// Works in three passes whose order matters: states and crosses first, then disabling the closed
// rows, and the current session's row last. Without a weekend every row is closed and none is
// crossed.
void CVOS_ZVTabSessions::RefreshSessions() {
  const CDB_WeekEndMng* weekend = SessionsWeekEnd();
  const int32_t current = CDB_WeekEndMng::CurrentSession();
  for (int r = 0; r < kRows; ++r) {
    const int32_t s = kRowSessions[r];
    const bool open = weekend && weekend->CanChangeToSession(s);
    m_aoRows[r].SetState(open ? CKD_ZOMultiStateObject::kNormal : CKD_ZOMultiStateObject::kDisabled);
    // Crosses out the sessions already behind the current one, or every row once the weekend is
    // over.
    m_aoClips[r].Cross().SetActive(weekend && (current == kWeekendOver || weekend->IsSessionBeforeCurrent(s)));
  }
  for (int r = 0; r < kRows; ++r) {
    const int32_t state = m_aoRows[r].GetState();
    if (state == CKD_ZOMultiStateObject::kLocked || state == CKD_ZOMultiStateObject::kDisabled)
      m_aoRows[r].SetEnabled(false);
  }
  // The current row ends up locked yet enabled: it can hold the focus but not be confirmed. Before
  // the pass above, its locked state would get it disabled.
  if (current != kWeekendOver) {
    CKD_ZOMultiStateTextButton& row = m_aoRows[RowOfSession(current)];
    row.SetState(CKD_ZOMultiStateObject::kLocked);
    row.SetEnabled(true, CKD_ZOMultiStateObject::kLocked);
    if (m_poNavigation && row.Current().GetNavigationObj()) m_poNavigation->SetFocus(row.Current().GetNavigationObj());
  }
}

bool CVOS_ZVTabSessions::InitWindow(int initParameter) {
  const bool ok = CVOS_ZView::InitWindow(initParameter);
  if (CDB_WeekEndMng::CurrentSession() == kWeekendOver) PcButton(kConfirm).SetActive(false);
  return ok;
}

bool CVOS_ZVTabSessions::RegisterObj(CKD_ZPlacedObj* object) {
  if (CVOS_ZView::RegisterObj(object)) return true;
  for (CKD_ZOSessionCrossClip& clip : m_aoClips)
    if (clip.GetInterface().Bind(object)) return true;
  return false;
}

void CVOS_ZVTabSessions::OnSelectionChanged(CKD_ZNavigationObj* selection) {
  // Returning before the flag below is touched keeps the first-time focus waiting until a
  // selection arrives with input on.
  if (!m_poMovie || !m_poMovie->IsInputEnabled()) return;
  if (m_bFirstSelection) {
    m_bFirstSelection = false;
    const int32_t current = CDB_WeekEndMng::CurrentSession();
    if (current != kWeekendOver && m_poNavigation) {
      CKD_ZNavigationObj* row = m_aoRows[RowOfSession(current)].Current().GetNavigationObj();
      if (row) {
        m_poNavigation->SetFocus(row);
        // The loop below then describes the current session's row, not the one first reported.
        selection = row;
      }
    }
  }
  for (int r = 0; r < kRows; ++r)
    if (selection && m_aoRows[r].Current().GetNavigationObj() == selection) {
      Info().SetId("TAB_RACE_SESSION", kRowColumns[r]);
      const int32_t state = m_aoRows[r].GetState();
      // Confirm is off on the current session's row, which is locked, and on closed ones.
      PcButton(kConfirm).SetActive(state != CKD_ZOMultiStateObject::kLocked &&
                                   state != CKD_ZOMultiStateObject::kDisabled);
      return;
    }
  Info().SetId("TAB_SESSION_DESC", 0);
}

int CVOS_ZVTabSessions::OnTransition(SKD_ZTransition* transition) {
  const int answer = CVOS_ZView::OnTransition(transition);
  if (answer == 0 || !transition) return 0;
  for (int r : kSessionsRowOrder) {
    CKD_ZPlacedObj* look = m_aoRows[r].Current().GetPlacedObj();
    if (!look || !transition->IsForObject(look)) continue;
    m_iChosen = kRowSessions[r];
    if (m_poMovie && m_poMovie->GetTransitionMng())
      m_poMovie->GetTransitionMng()->AddTransition("ASK_CHNGSESSION", transition->code, nullptr);
    // No second row can be pressed while the question is open, which would overwrite m_iChosen.
    if (m_poNavigation) m_poNavigation->SetInputEnabled(false);
    return 0;
  }
  if (std::strcmp(transition->name, "TAB_CHNGSESSION") == 0) {
    // A value of 0 stands for no choice. Clearing it afterwards keeps a repeated "TAB_CHNGSESSION"
    // from sending the same request twice.
    if (s_pfnRequest && m_iChosen) s_pfnRequest(m_iChosen);
    m_iChosen = 0;
    m_bSessionChanged = true;
    return answer;
  }
  if (std::strcmp(transition->name, "TAB_NOTCHNGSESS") == 0) {
    if (m_poNavigation) m_poNavigation->SetInputEnabled(true);
    return 0;
  }
  CKD_ZPlacedObj* confirm = PcButton(kConfirm).GetPlacedObj();
  // The name is tested as well because the confirm button may have no placed object to compare.
  if ((confirm && transition->IsForObject(confirm)) || std::strcmp(transition->name, "PCBTN_CONFIRM") == 0) return 0;
  return answer;
}
