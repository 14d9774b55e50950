/*
 * Builds a page of four category buttons and gives each the picture of the medal earned in its
 * category. The constructor does all of this once: CategoryMedal reads the database,
 * CategoryMedalItem turns the result into a picture index, and the button shows that picture. The
 * medals are not worked out again later, so a change in the database shows only on a page made
 * afterwards. The remaining two methods only steer the focus to the first category.
 */
#include "gamelib/menus/challenge/CKD_ZVChallenge.h"

#include "gamelib/database/challenges/CDB_Challenge.h"
#include "gamelib/database/challenges/CDB_ChallengeCategory.h"
#include "gamelib/database/challenges/CDB_ChallengeMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/menus/base/MenuPictures.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"

// The names must stay in the order of eChallengeMedalItem, whose values index the array:
// kMedalItemCategoryGold is 5 and picks "Gold_big". The names are set even without a movie.
void KD_NameMedalItems(CKD_ZFlashFile* movie, CVOS_ZOBitmap::CKD_ZOBitmapData items[kMedalItems]) {
  static const char* const kNames[kMedalItems] = {"Platinum",     "Gold",       "Silver",     "Bronze",
                                                   "Platinum_big", "Gold_big",   "Silver_big", "Bronze_big",
                                                   "Lock",         "Undone"};
  for (int i = 0; i < kMedalItems; ++i) items[i].SetTextureName(kNames[i]);
  if (movie) movie->AddTextureLibrary(kMedalLibrary, true);
}

CKD_ZVChallenge::CKD_ZVChallenge(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  KD_NameMedalItems(movie, m_aoMedalPictures);
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  if (db) db->SetGameMode(DB::CHALLENGE);
  const CDB_ChallengeMng* list = db ? db->GetChallengeMng() : nullptr;
  for (int c = 0; c < kCategories; ++c) {
    CKD_ZOMultiStateTextImageButton& b = m_aoCategories[c];
    b.SetName(kButtonNames[c]);
    b.SetTextName("TXT_menu");
    b.SetImageName("IMG_medal");
    CKD_ZTextEntry label;
    label.SetId("CHALLENGE_MAIN", static_cast<uint16_t>(c));
    b.SetText(label);
    AddPlugin(&b);
    // Without a database the list is null, the medal comes out as -1 and the picture is "undone".
    m_aiMedalItems[c] = CategoryMedalItem(CategoryMedal(list, c));
    b.SetImageItems(m_aoMedalPictures, kMedalItems);
    b.ShowImageItem(static_cast<uint32_t>(m_aiMedalItems[c]));
    // A category the data does not hold would open an empty page: no
    // button for it.
    const CDB_ChallengeCategory* record = list ? list->GetItem(static_cast<uint32_t>(c)) : nullptr;
    if (!record || record->GetCount() == 0) b.ResetStates();
  }
  Title().SetId("CHALLENGES", 0);
  PcButton(kBack).SetEnabled(true);
}

int32_t CKD_ZVChallenge::CategoryMedal(const CDB_ChallengeMng* list, int category) {
  const CDB_ChallengeCategory* record =
      list && category >= 0 ? list->GetItem(static_cast<uint32_t>(category)) : nullptr;
  if (!record || record->GetCount() == 0) return -1;
  // A category of fewer than five challenges is judged on those it has.
  int32_t lowest = 3;
  // Medals 3, 1, 2 give 1, while 3, -1, 2 end at the second challenge with -1. Challenges after
  // the fifth do not count.
  for (uint32_t n = 0; n < record->GetCount() && n < static_cast<uint32_t>(kChallengesPerCategory); ++n) {
    const CDB_Challenge* challenge = record->GetChallenge(n);
    const int32_t medal = challenge ? challenge->m_iBestMedal : -1;
    if (medal < 0) return -1;
    if (medal < lowest) lowest = medal;
  }
  return lowest;
}

// Medals rise from 0 for bronze to 3 for platinum but the pictures start with platinum, so the
// value cannot serve as an index.
int CKD_ZVChallenge::CategoryMedalItem(int32_t medal) {
  switch (medal) {
    case 0: return kMedalItemCategoryBronze;
    case 1: return kMedalItemCategorySilver;
    case 2: return kMedalItemCategoryGold;
    case 3: return kMedalItemCategoryPlatinum;
    default: return kMedalItemUndone;
  }
}

bool CKD_ZVChallenge::RegisterObj(CKD_ZPlacedObj* object) {
  const bool taken = CVOS_ZView::RegisterObj(object);
  // The first category takes the focus as soon as it is placed.
  CKD_ZNavigationObj* first = m_aoCategories[0].Current().GetNavigationObj();
  if (taken && m_poNavigation && first && m_aoCategories[0].Current().GetPlacedObj() == object) {
    m_poNavigation->SetFocus(first);
  }
  return taken;
}

void CKD_ZVChallenge::OnSelectionChanged(CKD_ZNavigationObj* /*selection*/) {
  if (!m_bFocusPending) return;
  // Cleared before SetFocus, so a selection change raised by that call returns at once. Later
  // changes are left to the player.
  m_bFocusPending = false;
  if (CKD_ZNavigationObj* first = m_aoCategories[0].Current().GetNavigationObj())
    if (m_poNavigation) m_poNavigation->SetFocus(first);
}
