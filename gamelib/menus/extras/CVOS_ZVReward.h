// CVOS_ZVReward: the reward page ("Menu\reward_screen"): up to five cards
// dealt face down among the locked awards of the game mode's deck (each
// award at most once), of which the player turns one over; its award is
// his from then on and one pending reward is used. The deck's size, the
// awards owned and the picks left show beside the table; while a card
// turns over every input is taken. When every deck is complete on
// leaving, the special achievement of the decks is reached.
#pragma once

#include <cstdint>

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/extras/CVOS_ZOCardButton.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"

class CDB_Deck;
class CDB_LockableItem;

class CVOS_ZVReward : public CVOS_ZView {
 public:
  static constexpr int kCards = 5;
  static constexpr uint8_t kNoCard = 5;
  static constexpr const char* kDeckLibrary = "IconsDeck.lib";

  explicit CVOS_ZVReward(CKD_ZFlashFile* movie);
  ~CVOS_ZVReward() override;

  void OnFrameLabel(const char* label) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;
  int OnTransition(SKD_ZTransition* transition) override;
  void OnSelectionChanged(CKD_ZNavigationObj* selection) override;

  CDB_LockableItem* GetDealt(int card) const { return card >= 0 && card < kCards ? m_apoDealt[card] : nullptr; }
  int GetDealtCount() const;
  CVOS_ZOCardButton& Card(int card) { return m_aoCards[card >= 0 && card < kCards ? card : 0]; }
  int32_t GetPicksLeft() const { return m_iPicksLeft; }
  int32_t GetOwned() const { return m_iOwned; }
  uint8_t GetSelected() const { return m_uSelected; }
  bool IsAnimating() const { return m_bAnimating; }
  CVOS_ZOText& PicksLeft() { return m_oPicksLeft; }
  CVOS_ZOText& DeckSize() { return m_oDeckSize; }
  CVOS_ZOText& Owned() { return m_oOwned; }

 private:
  void Deal(CDB_Deck* deck);
  void SetUpCard(CVOS_ZOCardButton& card, CDB_LockableItem* award, const CDB_Deck* deck);
  // The selected card turns over: its award is the player's.
  void Pick();

  uint8_t m_uSelected = kNoCard;
  CVOS_ZOCardButton m_aoCards[kCards];
  CDB_LockableItem* m_apoDealt[kCards] = {};
  CVOS_ZOText m_oPicksLeft{"TXT_availe"};
  int32_t m_iPicksLeft = 1;
  CVOS_ZOText m_oDeckSize{"TXT_totalcard"};
  CVOS_ZOText m_oOwned{"TXT_owned"};
  int32_t m_iOwned = 0;
  bool m_bAnimating = false;
};
