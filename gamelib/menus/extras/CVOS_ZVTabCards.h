// CVOS_ZVTabCards: the cards tab of the extras ("Menu\extra_card"): one
// clip per deck of awards ("MOV_deck1".."MOV_deck4") with the deck's
// description, its number of cards and how many of them the player owns.
// There is nothing to edit: the tab is never entered.
#pragma once

#include "gamelib/menus/base/CKD_ZVTabView.h"
#include "gamelib/menus/modes/CVOS_ZVTabQuickRaceOptions.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "libs/plyxplayer/ZPlugin.h"

// The three texts of one deck's clip.
class CKD_ZODeckTexts : public CKD_ZPlugin {
 public:
  CKD_ZODeckTexts() : m_oDescription("TXT_desc"), m_oTotal("TXT_total"), m_oOwned("TXT_owned") { MarkInterfaceUnused(); }
  bool ViewRegisterObj(CKD_ZPlacedObj* object) override {
    return m_oDescription.Bind(object) || m_oTotal.Bind(object) || m_oOwned.Bind(object);
  }
  CVOS_ZOText m_oDescription, m_oTotal, m_oOwned;
};

class CVOS_ZVTabCards : public CKD_ZVTabView {
 public:
  // The movie has room for four decks; further decks are not shown.
  static constexpr int kDecks = 4;

  explicit CVOS_ZVTabCards(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void ShowPcButtons() override;
  bool BeginEdit() override { return false; }

  int GetDeckCount() const { return m_iDecks; }
  CVOS_ZOText& Total(int deck) { return m_aoDecks[Deck(deck)].m_oTotal; }
  CVOS_ZOText& Owned(int deck) { return m_aoDecks[Deck(deck)].m_oOwned; }
  CVOS_ZOText& Description(int deck) { return m_aoDecks[Deck(deck)].m_oDescription; }

 private:
  static int Deck(int d) { return d >= 0 && d < kDecks ? d : 0; }
  void RefreshCounts();

  CKD_ZODeckTexts m_aoDecks[kDecks];
  CKD_ZORowClip m_aoClips[kDecks];
  int m_iDecks = 0;
};
