/*
 * Deals up to five locked awards of the game mode's deck onto cards and turns one of them into the
 * player's. The constructor does the whole deal: it counts the owned awards, draws the new ones,
 * fills the cards and locks the dealt awards again. Presses arrive in OnTransition, which stores
 * the pressed card in m_uSelected and calls Pick; Pick unlocks the award, lowers the pick count
 * and starts the card's reveal. Frame labels come back through OnFrameLabel, which maintains the
 * flag that OnInput reads and switches the navigation input on again.
 */
#include "gamelib/menus/extras/CVOS_ZVReward.h"

#include <cstdio>

#include "gamelib/database/unlocks/CDB_AwardMng.h"
#include "gamelib/database/unlocks/CDB_Deck.h"
#include "gamelib/database/unlocks/CDB_LockableItem.h"
#include "gamelib/database/racekinds/DBRandom.h"
#include "gamelib/database/unlocks/DB_AchievementMng.h"
#include "gamelib/database/unlocks/DB_SpecialAchievement.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

namespace {

bool SameLabel(const char* a, const char* b) { return a && ZEqualNoCase(a, b); }

// The card's text: the award's own message, else its kind's name.
void AwardText(CKD_ZTextEntry& entry, const CDB_LockableItem& award, const SDB_ItemType* type) {
  // An award without a message entry (0) falls back to its type's text. With no type its own
  // message is used even then, so a null type is not read.
  if (award.m_oMessage.m_iEntry != 0 || !type)
    KD_ShowDbText(entry, award.m_oMessage, 0);
  else
    KD_ShowDbText(entry, type->m_oText, 0);
}

}  // namespace

CVOS_ZVReward::CVOS_ZVReward(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  if (movie) {
    movie->AddTextureLibrary(kDeckLibrary, true);
    // No focus refresh while the input is off for a turning card.
    if (CKD_ZNavigationMng* navigation = movie->GetNavigation()) navigation->SetKeepFocusIdle(true);
  }
  CDB_AwardMng* awards = CDB_AwardMng::Instance();
  CDB_Deck* deck = awards ? awards->GetDeckForGameMode() : nullptr;
  // Counted before Deal, which unlocks the awards it draws for a while; counting afterwards would
  // include up to five cards the player does not own.
  m_iOwned = deck ? static_cast<int32_t>(deck->CountUnlocked()) : 0;
  m_oDeckSize.SetNumber(deck ? static_cast<int32_t>(deck->m_uItemCount) : 0, 0, 999);
  m_oOwned.SetNumber(m_iOwned, 0, 999);
  m_oPicksLeft.SetNumber(m_iPicksLeft, 0, 999);
  Deal(deck);
  for (int k = 0; k < kCards; ++k) {
    char name[24];
    std::snprintf(name, sizeof name, "MOV_card%d", k + 1);
    m_aoCards[k].GetInterface().SetName(name);
    SetUpCard(m_aoCards[k], m_apoDealt[k], deck);
    AddPlugin(&m_aoCards[k]);
    // Dealt cards stay locked until picked (they keep their new mark).
    if (m_apoDealt[k]) m_apoDealt[k]->m_bLocked = true;
  }
  CKD_ZOTextButton& confirm = PcButton(kConfirm);
  confirm.Label().SetTakeMovieText(false);
  confirm.SetTextKey("REWARD_BUTTON", 0);
  confirm.SetEnabled(true);
  Info().SetId("REWARD_DESC", 0);
}

CVOS_ZVReward::~CVOS_ZVReward() {
  const CDB_AwardMng* awards = CDB_AwardMng::Instance();
  // The deck count is tested first so that a database without decks does not earn the achievement.
  // The test runs on leaving, when a pick made on this page is already in the decks.
  if (awards && awards->m_uDeckCount && awards->AllDecksComplete())
    if (DB_AchievementMng* achievements = DB_AchievementMng::Instance())
      achievements->SpecialEvent(DB_SpecialAchievement::DECKS);
}

void CVOS_ZVReward::Deal(CDB_Deck* deck) {
  if (!deck) return;
  const uint32_t count = deck->m_uItemCount < CDB_Deck::kMaxItems ? deck->m_uItemCount : CDB_Deck::kMaxItems;
  uint32_t locked = 0;
  for (uint32_t i = 0; i < count; ++i) locked += deck->m_apoItems[i] && deck->m_apoItems[i]->m_bLocked;
  // Five cards or fewer: with three locked awards n is 3, and the last two slots stay null, which
  // SetUpCard turns into hidden cards. When none is locked n is 0 and neither loop runs, so the
  // modulo below is not reached with a count of 0.
  const int n = locked < static_cast<uint32_t>(kCards) ? static_cast<int>(locked) : kCards;
  // The draws run on the monotonic clock's microseconds: a locked award is
  // dealt and unlocked at once, so it cannot come twice.
  int32_t state = DB::ClockSeed();
  int dealt = 0;
  for (int draws = 0; dealt < n && draws < 100000; ++draws) {
    const float r = DB::DrawRaw(state);
    // The factor keeps the index below the count even for a draw of 1: with 20 items 1 * 0.9999 *
    // 20 is 19.998, index 19, while 0.5 gives 9.999, index 9. Empty slots and unlocked awards are
    // drawn again.
    const uint32_t index = static_cast<uint32_t>(r * 0.9999f * static_cast<float>(count)) % count;
    CDB_LockableItem* award = deck->m_apoItems[index];
    if (!award || !award->m_bLocked) continue;
    m_apoDealt[dealt++] = award;
    award->m_bNew = true;
    award->m_bLocked = false;
  }
  // Never reached with a working generator: the locked ones in order.
  for (uint32_t i = 0; dealt < n && i < count; ++i) {
    CDB_LockableItem* award = deck->m_apoItems[i];
    if (!award || !award->m_bLocked) continue;
    m_apoDealt[dealt++] = award;
    award->m_bNew = true;
    award->m_bLocked = false;
  }
}

int CVOS_ZVReward::GetDealtCount() const {
  int n = 0;
  for (const CDB_LockableItem* award : m_apoDealt) n += award != nullptr;
  return n;
}

void CVOS_ZVReward::SetUpCard(CVOS_ZOCardButton& card, CDB_LockableItem* award, const CDB_Deck* deck) {
  card.Button().SetName("BTN_card");
  card.Button().SetTextName("IMG_card");
  card.CardImage().SetName("IMG_card");
  card.DeckImage().SetName("IMG_deck");
  card.ButtonDeckImage().SetName("IMG_deck");
  card.Button().Link(&card.ButtonDeckImage());
  // A slot without an award hides all its parts here, before the award is read below.
  if (!award) {
    card.Button().Hide();
    card.CardImage().SetVisible(false);
    card.DeckImage().SetVisible(false);
    card.ButtonDeckImage().SetVisible(false);
    return;
  }
  const CDB_AwardMng* awards = CDB_AwardMng::Instance();
  const SDB_ItemType* type = awards ? awards->GetItemType(award->m_iItemType) : nullptr;
  card.CardItem().SetTextureName(type ? type->m_pTexture : nullptr);
  // The button's image and the card's image share the one card item, and both deck images share
  // the deck item, so each pair shows the same texture.
  card.Button().Image().SetMaxItemNr(&card.CardItem(), 1);
  card.Button().Image().ShowItem(0);
  CKD_ZTextEntry text;
  AwardText(text, *award, type);
  card.Button().SetText(text);
  card.CardImage().SetMaxItemNr(&card.CardItem(), 1);
  card.CardImage().ShowItem(0);
  card.DeckItem().SetTextureName(deck ? deck->m_pTexture : nullptr);
  card.DeckImage().SetMaxItemNr(&card.DeckItem(), 1);
  card.DeckImage().ShowItem(0);
  card.ButtonDeckImage().SetMaxItemNr(&card.DeckItem(), 1);
  card.ButtonDeckImage().ShowItem(0);
}

bool CVOS_ZVReward::RegisterObj(CKD_ZPlacedObj* object) {
  if (CVOS_ZView::RegisterObj(object)) return true;
  if (m_oPicksLeft.Bind(object) || m_oDeckSize.Bind(object) || m_oOwned.Bind(object)) return true;
  for (CVOS_ZOCardButton& card : m_aoCards)
    if (card.BindObject(object)) return true;
  return false;
}

bool CVOS_ZVReward::OnInput(const SInputMessage* message) {
  if (!message) return false;
  // While a card turns every input is taken; after the pick only OK goes
  // on (it leaves). The keyboard never shows the confirm pressed here.
  if (message->action == CKD_ZInputMng::kOk || m_iPicksLeft > 0) return !m_bAnimating;
  return false;
}

void CVOS_ZVReward::OnFrameLabel(const char* label) {
  CVOS_ZView::OnFrameLabel(label);
  if (SameLabel(label, "FRM_NAV_DIS")) {
    m_bAnimating = true;
  } else if (SameLabel(label, "FRM_next")) {
    // The counterpart of the switch-off in Pick: input returns at this label, while m_bAnimating
    // stays set until the end label.
    if (CKD_ZNavigationMng* navigation = m_poMovie ? m_poMovie->GetNavigation() : nullptr)
      navigation->SetInputEnabled(true);
  } else if (SameLabel(label, "FRM_end_anim")) {
    m_bAnimating = false;
  }
}

void CVOS_ZVReward::OnSelectionChanged(CKD_ZNavigationObj* selection) {
  if (!selection) return;
  for (int k = 0; k < kCards; ++k) {
    if (m_aoCards[k].Button().GetNavigationObj() != selection) continue;
    // A dealt award is locked until its card is picked, so the description gives away a card's
    // content only after it has been turned.
    const CDB_LockableItem* award = m_apoDealt[k];
    if (!award || award->m_bLocked)
      Info().SetId("REWARD_DESC", 0);
    else
      Info().Assign(m_aoCards[k].Button().GetText());
    return;
  }
}

void CVOS_ZVReward::Pick() {
  // m_uSelected starts at kNoCard (5), so the index is clamped to 4 to stay inside the arrays; a
  // confirm with no card chosen therefore acts on the last card.
  const int k = m_uSelected > 4 ? 4 : m_uSelected;
  CDB_LockableItem* award = m_apoDealt[k];
  // A card with no award, or one already turned, changes nothing.
  if (!award || !award->m_bLocked) return;
  award->m_bNew = true;
  award->m_bLocked = false;
  // The input comes back when the card's turn reaches "FRM_next"; a card
  // clip without that label keeps it.
  CKD_ZPlacedObj* clip = m_aoCards[k].FindPlacedObj();
  CKD_ZBinParser* parser = m_poMovie ? m_poMovie->GetParser() : nullptr;
  CKD_ZNavigationMng* navigation = m_poMovie ? m_poMovie->GetNavigation() : nullptr;
  if (navigation && clip && clip->GetSpriteState() && parser && parser->FindLabel("FRM_next", clip->GetSpriteState()) >= 0)
    navigation->SetInputEnabled(false);
  --m_iPicksLeft;
  m_oPicksLeft.SetNumber(m_iPicksLeft, 0, 999);
  ++m_iOwned;
  m_oOwned.SetNumber(m_iOwned, 0, 999);
  // The confirm now reads as the way out, matching OnTransition, which lets it through once no
  // pick is left.
  if (m_iPicksLeft <= 0) PcButton(kConfirm).SetTextKey("REWARD_BUTTON", 1);
  m_aoCards[k].Reveal();
}

int CVOS_ZVReward::OnTransition(SKD_ZTransition* transition) {
  const int answer = CVOS_ZView::OnTransition(transition);
  if (answer == 0 || !transition) return answer;
  CKD_ZOTextButton& confirm = PcButton(kConfirm);
  CKD_ZPlacedObj* confirmObject = confirm.GetPlacedObj();
  if (confirmObject && transition->IsForObject(confirmObject)) {
    // With no pick left the confirm goes on to the flow, which leaves.
    if (m_iPicksLeft <= 0) return answer;
    Pick();
    return 0;
  }
  for (int k = 0; k < kCards; ++k) {
    if (!transition->IsForInterface(&m_aoCards[k].Button())) continue;
    // A press on a card selects and confirms it in one go.
    m_uSelected = static_cast<uint8_t>(k);
    confirm.ShowPressed(true);
    if (m_iPicksLeft > 0) {
      if (CDB_AwardMng* awards = CDB_AwardMng::Instance()) awards->RemoveCards(1);
      confirm.SilenceNextSound();
      Pick();
    } else if (CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr) {
      // With the picks used up, a card press is passed on as a confirm: it is queued for the
      // confirm's own object, so that it can take the branch above and go on to the flow.
      transitions->AddTransition("PCBTN_CONFIRM", 40, confirmObject);
    }
    return 0;
  }
  return answer;
}
