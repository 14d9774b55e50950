/*
 * Fills one clip per deck with the texts of the award decks. The constructor sets names, plugins
 * and descriptions once, while the numbers go through RefreshCounts, which runs again each time
 * the tab shows its buttons. Objects of the movie go to the base tab first and then to the clips.
 */
#include "gamelib/menus/extras/CVOS_ZVTabCards.h"

#include <cstdio>

#include "gamelib/database/unlocks/CDB_AwardMng.h"
#include "gamelib/database/unlocks/CDB_Deck.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"

CVOS_ZVTabCards::CVOS_ZVTabCards(CKD_ZFlashFile* movie) : CKD_ZVTabView(movie) {
  const CDB_AwardMng* awards = CDB_AwardMng::Instance();
  const uint32_t decks = awards && awards->m_poDecks ? awards->m_uDeckCount : 0;
  m_iDecks = decks < static_cast<uint32_t>(kDecks) ? static_cast<int>(decks) : kDecks;
  for (int d = 0; d < kDecks; ++d) {
    char name[32];  // room for any int
    std::snprintf(name, sizeof name, "MOV_deck%d", d + 1);
    m_aoClips[d].SetRow(name, &m_aoDecks[d]);
    AddPlugin(&m_aoClips[d]);
    // Clips beyond m_iDecks keep their names but get no texts. A d below m_iDecks also means
    // awards is not null, as the count is 0 without it.
    if (d < m_iDecks) KD_ShowDbText(Description(d), awards->m_poDecks[d].m_oDescription, 0);
  }
  RefreshCounts();
  Info().SetId("TAB_CARDS_DESC", 0);
  PcButton(kBack).SetEnabled(true);
}

void CVOS_ZVTabCards::RefreshCounts() {
  const CDB_AwardMng* awards = CDB_AwardMng::Instance();
  for (int d = 0; d < m_iDecks && awards; ++d) {
    const CDB_Deck& deck = awards->m_poDecks[d];
    Total(d).SetNumber(static_cast<int32_t>(deck.m_uItemCount), 0, 999);
    Owned(d).SetNumber(static_cast<int32_t>(deck.CountUnlocked()), 0, 999);
  }
}

bool CVOS_ZVTabCards::RegisterObj(CKD_ZPlacedObj* object) {
  if (CKD_ZVTabView::RegisterObj(object)) return true;
  for (CKD_ZORowClip& clip : m_aoClips)
    if (clip.GetInterface().Bind(object)) return true;
  return false;
}

void CVOS_ZVTabCards::ShowPcButtons() {
  CKD_ZVTabView::ShowPcButtons();
  RefreshCounts();
  // Nothing to confirm on this tab.
  m_aoPcButtons[kConfirm].SetActive(false);
}
