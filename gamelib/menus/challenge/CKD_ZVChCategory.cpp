/*
 * Fills a page of challenge rows from one category and starts the race for the row the player
 * presses. SelectCategory loads the rows' labels, medals and locks; the normal page calls it from
 * InitWindow with the name it was opened on, the tutorial from its constructor. OnSelectionChanged
 * records the focused row and describes its challenge. OnTransition then uses that recorded row,
 * so the selection must reach the page before the press does.
 */
#include "gamelib/menus/challenge/CKD_ZVChCategory.h"

#include <cstdio>
#include <cstring>

#include "gamelib/database/challenges/CDB_Challenge.h"
#include "gamelib/database/challenges/CDB_ChallengeCategory.h"
#include "gamelib/database/challenges/CDB_ChallengeMng.h"
#include "gamelib/database/challenges/CDB_ChallengeRace.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/menus/base/MenuPageOpenText.h"
#include "gamelib/menus/challenge/CKD_ZVChallenge.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "libs/plyxplayer/ZTransition.h"

namespace {

// Null without a database; SelectCategory then shows a page of empty, disabled rows.
const CDB_ChallengeMng* CategoryPageList() {
  const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  return db ? db->GetChallengeMng() : nullptr;
}

// Null without a race manager, in which case the page still works but sets up no race.
CDB_ChallengeRace* CategoryPageRace() {
  const CDB_RaceMng* races = CDB_RaceMng::Instance();
  return races ? races->GetChallengeRace() : nullptr;
}

}  // namespace

CKD_ZVChCategory::CKD_ZVChCategory(CKD_ZFlashFile* movie) : CKD_ZVChCategory(movie, false) {}

// Builds the parts both pages share but selects no category, since the normal page learns its
// category only when it opens.
CKD_ZVChCategory::CKD_ZVChCategory(CKD_ZFlashFile* movie, bool tutorial)
    : CVOS_ZView(movie), m_bTutorial(tutorial) {
  KD_NameMedalItems(movie, m_aoMedalPictures);
  static const char* const kTextNames[kTexts] = {"TXT_title", "TXT_minititle", "TXT_track", "TXT_rider"};
  for (int t = 0; t < kTexts; ++t) m_aoTexts[t].SetName(kTextNames[t]);
  // The tutorial looks for its rider text under another name, so the one given by the loop is
  // replaced.
  if (tutorial) m_aoTexts[kRider].SetName("TXT_raider");
  m_aoTexts[kTitle].SetId("CH_TITLE", 1);
  m_aoTexts[kMiniTitle].SetId(tutorial ? "TUTORIAL" : "CH_TITLE", tutorial ? 0 : 1);
  m_aoTexts[kTrack].SetId("EMPTY_STRING", 1);
  m_aoTexts[kRider].SetId("EMPTY_STRING", 1);
  static const char* const kArrows[2] = {"BTN_sx", "BTN_dx"};
  for (int a = 0; a < 2; ++a) {
    m_aoArrows[a].SetName(kArrows[a]);
    // The arrows are added as plugins but kept disabled, and nothing here enables them again.
    m_aoArrows[a].SetEnabled(false);
    AddPlugin(&m_aoArrows[a]);
  }
  for (int r = 0; r < kRows; ++r) {
    // Room for BTN_row1 to BTN_row5, nine characters with the terminator; more digits from a
    // larger kRows would still have to fit.
    char name[16];
    std::snprintf(name, sizeof name, "%s%u", "BTN_row", static_cast<unsigned>(r + 1));
    m_aoRows[r].SetName(name);
    m_aoRows[r].SetEnabled(true);
    m_aoRows[r].SetTextName("TXT_op_value");
    m_aoRows[r].SetImageName("IMG_medal");
    // Every row starts without a medal, in both the stored item and the picture, until
    // SelectCategory reads the challenges.
    m_aiMedalItems[r] = kMedalItemUndone;
    m_aoRows[r].SetImageItems(m_aoMedalPictures, kMedalItems);
    m_aoRows[r].ShowImageItem(kMedalItemUndone);
    AddPlugin(&m_aoRows[r]);
  }
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
}

// The match is exact, including case. A null or unknown name gives -1, which SelectCategory takes
// as no category.
int CKD_ZVChCategory::CategoryOfButton(const char* name) {
  for (int c = 0; name && c < CKD_ZVChallenge::kCategories; ++c)
    if (std::strcmp(name, CKD_ZVChallenge::kButtonNames[c]) == 0) return c;
  return -1;
}

// The lock is tested before the medal, so a locked challenge shows the lock even if it has a best
// medal. Medal 2 gives gold; a value outside 0 to 3 gives the undone picture, as does a null
// challenge.
int CKD_ZVChCategory::RowMedalItem(const CDB_Challenge* challenge, bool lockTest) {
  if (!challenge) return kMedalItemUndone;
  if (lockTest && challenge->m_bLocked) return kMedalItemLock;
  switch (challenge->m_iBestMedal) {
    case 0: return kMedalItemBronze;
    case 1: return kMedalItemSilver;
    case 2: return kMedalItemGold;
    case 3: return kMedalItemPlatinum;
    default: return kMedalItemUndone;
  }
}

// Null without a category or for a negative row, so callers treat a short category and a missing
// one alike.
CDB_Challenge* CKD_ZVChCategory::RowChallenge(int row) const {
  return m_poCategory && row >= 0 ? m_poCategory->GetChallenge(static_cast<uint32_t>(row)) : nullptr;
}

// Category and pointer are stored first because RowChallenge reads them in the loop. With -1, or
// without a challenge list, no row has a challenge and all are disabled.
void CKD_ZVChCategory::SelectCategory(int category) {
  const CDB_ChallengeMng* list = CategoryPageList();
  m_iCategory = category;
  m_poCategory = list && category >= 0 ? list->GetItem(static_cast<uint32_t>(category)) : nullptr;
  for (int r = 0; r < kRows; ++r) {
    const CDB_Challenge* challenge = RowChallenge(r);
    CKD_ZTextEntry label;
    // Lesson labels come from the row number, not from the challenge, so a tutorial row has its
    // label even without one.
    if (m_bTutorial)
      label.SetId("TUTORIAL_MAIN", static_cast<uint16_t>(r));
    else if (challenge)
      KD_ShowDbText(label, challenge->m_oHeader, challenge->m_oHeader.m_uRow);
    else
      label.SetId("EMPTY_STRING", 1);
    m_aoRows[r].SetText(label);
    // The tutorial passes false for the lock test, matching its open rows below: a lesson's lock
    // is neither shown nor obeyed.
    m_aiMedalItems[r] = RowMedalItem(challenge, !m_bTutorial);
    m_aoRows[r].ShowImageItem(static_cast<uint32_t>(m_aiMedalItems[r]));
    // A locked challenge, or a row without one, cannot be pressed.
    const bool open = challenge && (m_bTutorial || !challenge->m_bLocked);
    m_aoRows[r].SetEnabled(open);
    m_aoRows[r].SetState(open ? CKD_ZOMultiStateObject::kNormal : CKD_ZOMultiStateObject::kDisabled);
  }
  // A press before any selection change thus means the first row, not a row left from another
  // category.
  m_iCurrentRow = 0;
  // For the tutorial, or without a category, the title keeps the text it already has.
  if (!m_bTutorial && category >= 0) Title().SetId("CH_TITLE", static_cast<uint16_t>(category));
  // The race keeps its own challenge number here and changes only category, with -1 taken as 0.
  // The number is replaced when a row is pressed.
  if (CDB_ChallengeRace* race = CategoryPageRace()) race->SetChallenge(category < 0 ? 0 : category, race->m_iNumber);
}

// The rows are filled before the base class opens the window.
bool CKD_ZVChCategory::InitWindow(int initParameter) {
  SelectCategory(CategoryOfButton(KD_TakePageOpenText()));
  return CVOS_ZView::InitWindow(initParameter);
}

// The base class has first claim on an object; the page's texts try what it leaves.
bool CKD_ZVChCategory::RegisterObj(CKD_ZPlacedObj* object) {
  if (CVOS_ZView::RegisterObj(object)) return true;
  for (CVOS_ZOText& t : m_aoTexts)
    if (t.Bind(object)) return true;
  return false;
}

void CKD_ZVChCategory::OnSelectionChanged(CKD_ZNavigationObj* selection) {
  for (int r = 0; selection && r < kRows; ++r) {
    if (m_aoRows[r].Current().GetNavigationObj() != selection) continue;
    // Stored before the challenge is checked, so a press on a row without one is refused in
    // OnTransition instead of starting the row focused earlier.
    m_iCurrentRow = r;
    const CDB_Challenge* challenge = RowChallenge(r);
    if (!challenge) return;
    KD_ShowDbText(m_aoTexts[kMiniTitle], challenge->m_oHeader, challenge->m_oHeader.m_uRow);
    KD_ShowDbText(Info(), challenge->m_oMainHelp, challenge->m_oMainHelp.m_uRow);
    if (const CDB_Track* track = challenge->m_oRace.m_poTrack) KD_ShowDbText(m_aoTexts[kTrack], track->m_oTitle, 0);
    if (const CDB_Pilot* rider = challenge->m_oRace.m_poPilot)
      KD_ShowDbText(m_aoTexts[kRider], rider->m_oMenu.m_oTexts, 1);
    return;
  }
}

// The base class answers first, and an answer of 0 ends the matter here. Other transitions than
// row presses pass its answer on unchanged.
int CKD_ZVChCategory::OnTransition(SKD_ZTransition* transition) {
  const int answer = CVOS_ZView::OnTransition(transition);
  if (answer == 0 || !transition) return answer;
  int row = -1;
  if (!transition->MatchPrefix("BTN_row", 7, &row) || row < 0 || row >= kRows) return answer;
  // The number read from the button only tells that a row was pressed; the challenge is that of
  // the recorded row.
  const CDB_Challenge* challenge = RowChallenge(m_iCurrentRow);
  if (!challenge || (!m_bTutorial && challenge->m_bLocked)) {
    // A refused press returns 0 in place of the base answer and keeps the confirm sound quiet.
    PcButton(kConfirm).SilenceNextSound();
    return 0;
  }
  // The press starts the race from its menu: the chosen challenge sets up
  // the race kind (track, weather, opponents) the race is built from.
  if (CDB_ChallengeRace* race = CategoryPageRace()) {
    // The race needs its challenge before Prepare, and the recorded row serves as the challenge
    // number: the third row is number 2.
    race->SetChallenge(m_iCategory < 0 ? 0 : m_iCategory, m_iCurrentRow);
    race->Prepare();
  }
  return answer;
}

// The game mode is set before SelectCategory asks the database for the challenge list.
CKD_ZVTutorial::CKD_ZVTutorial(CKD_ZFlashFile* movie) : CKD_ZVChCategory(movie, true) {
  if (CDB_QRBDatabase* db = CDB_QRBDatabase::Instance()) db->SetGameMode(DB::TUTORIAL);
  Title().SetId("TUTORIAL", 0);
  // The lessons are the tutorial list's first category.
  SelectCategory(0);
}

// Goes past the category page's own InitWindow, which would select again by the opening text and
// replace the lessons chosen in the constructor.
bool CKD_ZVTutorial::InitWindow(int initParameter) { return CVOS_ZView::InitWindow(initParameter); }
