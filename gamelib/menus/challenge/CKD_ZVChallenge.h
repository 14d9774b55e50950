// CKD_ZVChallenge: the challenge mode's first page ("Menu\challenge_main"):
// the four challenge categories, each button showing the medal earned in
// the whole category (its lowest, or "undone" while one challenge has none);
// a category without challenges in the data shows no button.
// Opening puts the database into the challenge mode; a category button's
// press goes to the game flow, which opens the category page on its name.
#pragma once

#include <cstdint>

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"

class CDB_ChallengeMng;

// The medal pictures every challenge page holds, in this order.
enum eChallengeMedalItem {
  kMedalItemPlatinum = 0,
  kMedalItemGold,
  kMedalItemSilver,
  kMedalItemBronze,
  kMedalItemCategoryPlatinum,
  kMedalItemCategoryGold,
  kMedalItemCategorySilver,
  kMedalItemCategoryBronze,
  kMedalItemLock,
  kMedalItemUndone,
  kMedalItems
};

// Names the medal pictures of the challenge pages' library in that order
// and adds the library to the page's movie.
void KD_NameMedalItems(CKD_ZFlashFile* movie, CVOS_ZOBitmap::CKD_ZOBitmapData items[kMedalItems]);

class CKD_ZVChallenge : public CVOS_ZView {
 public:
  static constexpr int kCategories = 4;
  static constexpr int kChallengesPerCategory = 5;
  static constexpr const char* kButtonNames[kCategories] = {"BTN_time", "BTN_special", "BTN_scenario1",
                                                            "BTN_scenario2"};

  explicit CKD_ZVChallenge(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void OnSelectionChanged(CKD_ZNavigationObj* selection) override;

  // The category's medal: -1 while one of its challenges has none (or it
  // has no challenge), else the lowest of them.
  static int32_t CategoryMedal(const CDB_ChallengeMng* list, int category);
  // The picture of a category medal: bronze to platinum, else "undone".
  static int CategoryMedalItem(int32_t medal);
  int GetMedalItem(int category) const { return category >= 0 && category < kCategories ? m_aiMedalItems[category] : -1; }
  CKD_ZOMultiStateTextImageButton& Category(int c) { return m_aoCategories[c >= 0 && c < kCategories ? c : 0]; }

 private:
  CVOS_ZOBitmap::CKD_ZOBitmapData m_aoMedalPictures[kMedalItems];
  CKD_ZOMultiStateTextImageButton m_aoCategories[kCategories];
  int m_aiMedalItems[kCategories] = {kMedalItemUndone, kMedalItemUndone, kMedalItemUndone, kMedalItemUndone};
  bool m_bFocusPending = true;
};
