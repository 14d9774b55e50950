/*
 * Fills a challenge's loading screen with its name, help, objectives and aids, and a board of the
 * medals won so far. The constructor does all of this from the challenge database, and
 * ViewRegisterObj later binds the movie's objects to the widgets named here. Fill handles the
 * current challenge and uses FillObjective for each goal, while the board is built from the whole
 * challenge list. The medal pictures share one item table, m_aoItems, whose textures are set
 * before any of them uses it. The waiting itself is left to the base class.
 */
#include "gamelib/menus/front/CKD_ZVLoadingCh.h"

#include <cstdio>

#include "gamelib/database/challenges/CDB_Challenge.h"
#include "gamelib/database/challenges/CDB_ChallengeCategory.h"
#include "gamelib/database/challenges/CDB_ChallengeMng.h"
#include "gamelib/database/challenges/CDB_ChallengeRace.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/menus/front/IKD_FrontServices.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "libs/plyxplayer/ZFlashFile.h"

namespace {

// The order matters, as medals index this table directly: the small pictures stand at 0 to 3 and
// the big ones at 4 to 7 in the same order, so adding 4 to a medal gives its big picture.
const char* const kLoadingChItems[CKD_ZVLoadingCh::kMedalItems] = {
    "Bronze", "Silver", "Gold", "Platinum", "Bronze_big", "Silver_big", "Gold_big", "Platinum_big", "Lock", "Undone"};

// The aids in the order the lines take them, with their texts' columns.
struct SLoadingChAid {
  int option;
  int column;
};
constexpr SLoadingChAid kLoadingChAids[] = {
    {CDB_Challenge::R_AUTOMATIC_DRIVE, 10},   {CDB_Challenge::R_BIKE_DAMAGES, 7},
    {CDB_Challenge::R_BRAKE_HELP, 0},         {CDB_Challenge::R_BRAKE_JOIN, 15},
    {CDB_Challenge::R_BRAKING_POWER, 1},      {CDB_Challenge::R_HELP_ON_START, 9},
    {CDB_Challenge::R_HELP_OUT_OF_TRACK, 4},  {CDB_Challenge::R_MANUAL_RIDER_MOVEMENT, 5},
    {CDB_Challenge::R_DRIVING_ASSISTANCE, 11}, {CDB_Challenge::R_RIDER_HEALTH, 6},
    {CDB_Challenge::R_RULES, 13},             {CDB_Challenge::R_SHOOT_LAP, 14},
    {CDB_Challenge::R_TIRES_WEAR, 8},         {CDB_Challenge::R_TRACTION_CONTROL, 2},
};

}  // namespace

// Writes the columns of the aids the challenge sets, in the table's order, and returns how many
// were written. A challenge that sets only brake help and traction control gives 0 and 2 and
// returns 2. Aids beyond max are dropped, so columns needs room for max entries.
int CKD_ZVLoadingCh::AidColumns(const CDB_Challenge& challenge, int* columns, int max) {
  int n = 0;
  for (const SLoadingChAid& aid : kLoadingChAids)
    if (n < max && challenge.m_oRealism.m_abGiven[aid.option]) columns[n++] = aid.column;
  return n;
}

CKD_ZVLoadingCh::CKD_ZVLoadingCh(CKD_ZFlashFile* movie) : CKD_ZVLoading(movie) {
  for (int i = 0; i < kMedalItems; ++i) m_aoItems[i].SetTextureName(kLoadingChItems[i]);
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  CDB_ChallengeRace* race = races ? races->GetChallengeRace() : nullptr;
  const CDB_Challenge* challenge = race ? race->GetChallenge() : nullptr;
  if (movie) {
    movie->AddTextureLibrary("iconsChall.lib", 1);
    movie->AddTextureLibrary("iconsBikeName.lib", 1);
  }
  if (challenge) Fill(*challenge);
  // The board shows the challenge list even in the tutorial.
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const CDB_ChallengeMng* list = db ? db->m_poChallenges : nullptr;
  // Without a database or a list the count is 0, so each place below finds no category and is
  // hidden.
  const uint32_t categories = list ? list->GetCount() : 0;
  // Every place of the board is named, so the places past the list's
  // categories and challenges are hidden like those of medals not won.
  for (uint32_t c = 0; c < static_cast<uint32_t>(kBoardRows); ++c) {
    const CDB_ChallengeCategory* category = c < categories ? list->GetItem(c) : nullptr;
    for (uint32_t k = 0; k < static_cast<uint32_t>(kBoardColumns); ++k) {
      CKD_WonMedal& won = m_aoBoard[c][k];
      char name[24];
      // Clip names count from 1: row 0, column 2 is "MOV_medal1_3".
      std::snprintf(name, sizeof name, "MOV_medal%u_%u", c + 1, k + 1);
      won.clip.SetName(name);
      won.medal.SetName("IMG_medal_big");
      won.clip.Link(&won.medal);
      won.medal.SetMaxItemNr(m_aoItems, kMedalItems);
      const CDB_Challenge* each = category ? category->GetChallenge(k) : nullptr;
      const int medal = each ? each->m_iBestMedal : CDB_Challenge::NO_MEDAL;
      if (medal >= CDB_Challenge::BRONZE && medal <= CDB_Challenge::PLATINUM) {
        // The board uses the big pictures: medal 1 shows item 5, "Silver_big".
        won.medal.ShowItem(static_cast<uint32_t>(4 + medal));
        won.medal.SetActive(true);
        won.clip.SetVisible(true);
      } else if (medal == CDB_Challenge::NO_MEDAL) {
        won.medal.ShowItem(0);
        won.medal.SetActive(false);
        // An inactive picture sets no sprite on its shape, which every
        // medal of the page shares: shown, the place would draw the last
        // medal drawn before it.
        won.clip.SetVisible(false);
      }
    }
  }
}

void CKD_ZVLoadingCh::Fill(const CDB_Challenge& challenge) {
  // With gold or platinum already won, platinum is the one goal still shown.
  m_bPlatinumOnly = challenge.m_iBestMedal == CDB_Challenge::GOLD || challenge.m_iBestMedal == CDB_Challenge::PLATINUM;
  KD_ShowDbText(m_oName, challenge.m_oHeader, 0);
  KD_ShowDbText(m_oHelp, challenge.m_oMainHelp, 0);
  for (int r = 0; r < kObjectives; ++r) FillObjective(m_aoObjectives[r], r + 1, r, challenge);
  if (m_bPlatinumOnly) {
    // Platinum moves up to the first place, "MOV_ob1", instead of its usual fourth. The other rows
    // are switched off afterwards because FillObjective has switched each of them on.
    FillObjective(m_oPlatinum, 1, CDB_Challenge::PLATINUM, challenge);
    for (SObjectiveRow& row : m_aoObjectives) row.row.SetActive(false);
  } else {
    FillObjective(m_oPlatinum, 4, CDB_Challenge::PLATINUM, challenge);
    m_oPlatinum.row.SetVisible(false);
  }
  int columns[kAidLines];
  const int aids = AidColumns(challenge, columns, kAidLines);
  for (int i = 0; i < kAidLines; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "TXT_helpdis%d", i + 1);
    m_aoAids[i].SetName(name);
    // Each line starts out empty, and only the first aids lines get a text: with two aids,
    // "TXT_helpdis1" and "TXT_helpdis2" are active and the others are not.
    m_aoAids[i].SetId("EMPTY_STRING", 1);
    if (i < aids) m_aoAids[i].SetId("OPTIONS_REALISM", static_cast<uint16_t>(columns[i]));
    m_aoAids[i].SetActive(i < aids);
  }
}

// The place on the page and the medal are separate arguments because platinum can stand in place 1
// or 4. number picks the clip and text names, while medal picks both the goal and the small
// picture.
void CKD_ZVLoadingCh::FillObjective(SObjectiveRow& row, int number, int medal, const CDB_Challenge& challenge) {
  char name[24];
  std::snprintf(name, sizeof name, "MOV_ob%d", number);
  row.row.SetName(name);
  std::snprintf(name, sizeof name, "TXT_ob%d", number);
  row.text.SetName(name);
  row.text.SetId("EMPTY_STRING", 1);
  row.row.SetActive(true);
  const CDB_Challenge::SMedal& goal = challenge.m_aoMedals[medal];
  // The goal in the player's units: the standard text in metric units,
  // the English one in imperial units.
  KD_ShowDbText(row.text, FrontServices().UsesImperialUnits() ? goal.m_oEnglishText : goal.m_oStandardText, 0);
  row.medal.SetName("IMG_medal");
  row.medal.SetMaxItemNr(m_aoItems, kMedalItems);
  row.medal.ShowItem(static_cast<uint32_t>(medal));
  row.row.Link(&row.medal);
  row.row.Link(&row.text);
}

void CKD_ZVLoadingCh::ViewRegisterObj(CKD_ZPlacedObj* object) {
  // The platinum row is tried before the objectives: when it has moved up, it shares the name
  // "MOV_ob1" with the first of them, and the movie's clip has to go to the platinum row, the
  // active one.
  if (m_oName.Bind(object) || m_oPlatinum.row.Bind(object)) return;
  for (SObjectiveRow& row : m_aoObjectives)
    if (row.row.Bind(object)) return;
  for (CVOS_ZOText& aid : m_aoAids)
    if (aid.Bind(object)) return;
  if (m_oHelp.Bind(object)) return;
  for (auto& boardRow : m_aoBoard)
    for (CKD_WonMedal& won : boardRow)
      if (won.clip.GetName()[0] && won.clip.Bind(object)) return;
  CKD_ZVLoading::ViewRegisterObj(object);
}
