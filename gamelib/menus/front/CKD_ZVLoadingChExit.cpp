/*
 * Fills the page once, in the constructor, from the race manager's challenge race: its last medal,
 * its category and the challenge's texts. The manager, the race and the challenge may each be
 * null, and without a race the page falls back to the tutorial title and no medal. ViewRegisterObj
 * later ties the widgets filled here to the movie's objects.
 */
#include "gamelib/menus/front/CKD_ZVLoadingChExit.h"

#include "gamelib/database/challenges/CDB_Challenge.h"
#include "gamelib/database/challenges/CDB_ChallengeRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/menus/front/IKD_FrontServices.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "libs/plyxplayer/ZFlashFile.h"

CKD_ZVLoadingChExit::CKD_ZVLoadingChExit(CKD_ZFlashFile* movie) : CKD_ZVLoading(movie) {
  static const char* const kItems[kMedalItems] = {"bronze", "gold", "platinum", "silver"};
  for (int i = 0; i < kMedalItems; ++i) m_aoItems[i].SetTextureName(kItems[i]);
  if (movie) movie->AddTextureLibrary("iconsChMedal.lib", 1);
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  CDB_ChallengeRace* race = races ? races->GetChallengeRace() : nullptr;
  const CDB_Challenge* challenge = race ? race->GetChallenge() : nullptr;
  m_oMedal.SetMaxItemNr(m_aoItems, kMedalItems);
  // Bronze, silver, gold and platinum as the items are ordered.
  static const int kItemOfMedal[4] = {0, 3, 1, 2};
  const int medal = race ? race->m_iLastMedal : CDB_Challenge::NO_MEDAL;
  // The range check keeps every other value from indexing the four-entry table.
  if (medal >= CDB_Challenge::BRONZE && medal <= CDB_Challenge::PLATINUM) {
    // The textures are in a different order from the medals: silver, medal 1, becomes item 3.
    m_oMedal.ShowItem(static_cast<uint32_t>(kItemOfMedal[medal]));
  } else {
    m_oMedal.SetActive(false);
    m_oResult.SetId("EMPTY_STRING", 0);
  }
  // The tutorial's name, or the category of the challenge just ridden (the
  // category pages' titles).
  if (FrontServices().GetGameMode() == DB::TUTORIAL || !race)
    m_oMode.SetId("TUTORIAL", 0);
  else
    m_oMode.SetId("CH_TITLE", static_cast<uint16_t>(race->m_iCategory < 0 ? 0 : race->m_iCategory));
  if (challenge) {
    KD_ShowDbText(m_oName, challenge->m_oHeader, 0);
    KD_ShowDbText(m_oInfo, challenge->m_oMainHelp, 0);
  }
}

void CKD_ZVLoadingChExit::ViewRegisterObj(CKD_ZPlacedObj* object) {
  // The chain stops at the first widget that takes the object, so the base gets only what none of
  // them wanted.
  if (m_oMode.Bind(object) || m_oName.Bind(object) || m_oMedal.Bind(object) || m_oInfo.Bind(object) ||
      m_oResult.Bind(object))
    return;
  CKD_ZVLoading::ViewRegisterObj(object);
}
