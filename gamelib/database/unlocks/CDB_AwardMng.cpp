/*
 * Holds the decks, awards and item types read from XML and decides which awards a finished race
 * earns. Load fills the three arrays, and RegisterItem then sorts lockable items into decks or the
 * loose list, so the decks must be loaded before items that name one. CheckAwards describes the
 * race as a CDB_GameCondition and passes it to GiveFirstMatching, whose award calls back into
 * AddCards and TakeLooseItem. The cards and the new-awards list build up until ResetNewAwards
 * empties them.
 */
#include "gamelib/database/unlocks/CDB_AwardMng.h"

#include "gamelib/database/challenges/CDB_Challenge.h"
#include "gamelib/database/challenges/CDB_ChallengeRace.h"
#include "gamelib/database/weekend/CDB_Championship.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/racekinds/CDB_TimeAttack.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/unlocks/CDB_LockableItem.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/master/DBRegistry.h"
#include "libs/genericlib/KDWideString.h"
#include "libs/xmllib/XmlFile.h"

SDB_ItemType::~SDB_ItemType() { DB::FreeString(m_pTexture); }

void SDB_ItemType::ReadXML(CKD_AbsXmlElement* element) {
  static const struct {
    const char16_t* word;
    int32_t type;
  } kTypes[] = {{u"Pilot", ITEM_RIDER},
                {u"mito_picture", ITEM_LEGENDS_PICTURE},
                {u"mito_video", ITEM_LEGENDS_VIDEO},
                {u"umbrella_picture", ITEM_UMBRELLA_PICTURE},
                {u"race_picture", ITEM_RACE_PICTURE},
                {u"race_video", ITEM_RACE_VIDEO},
                {u"game_end_video", ITEM_VIDEO},
                {u"cheat", ITEM_CHEAT},
                {u"ghost_staff", ITEM_STAFF_GHOST},
                {u"difficulty_level", ITEM_DIFFICULTY_LEVEL}};
  const char16_t* type = DB::AttributeOrEmpty(element, u"type");
  // A type word missing from the table leaves the type at 0.
  m_iType = 0;
  for (const auto& t : kTypes)
    if (GenericLib::KDwcsicmp(type, t.word) == 0) m_iType = t.type;
  // A child is offered to the text reader only when the texture reader did not take it.
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c))
    DB::ReadString(&m_pTexture, c, u"Texture") || DB::ReadText(&m_oText, c, u"Text");
}

namespace {
CDB_AwardMng* s_poAwardMng = nullptr;

uint32_t CountChildren(CKD_AbsXmlElement* list, const char16_t* name) {
  uint32_t n = 0;
  for (CKD_AbsXmlElement* c = DB::FirstElement(list); c; c = DB::NextElement(c))
    if (DB::NameIs(c, name)) ++n;
  return n;
}
}  // namespace

CDB_AwardMng* CDB_AwardMng::Instance() { return s_poAwardMng; }

CDB_AwardMng::CDB_AwardMng() {
  s_poAwardMng = this;
  DB::RegisterManager(DB::SLOT_AWARDS, this);
}

CDB_AwardMng::~CDB_AwardMng() {
  Clear();
  // The pointer is cleared only if it still names this object, so destroying an older manager does
  // not hide a newer one.
  if (s_poAwardMng == this) s_poAwardMng = nullptr;
  DB::UnregisterManager(DB::SLOT_AWARDS, this);
}

void CDB_AwardMng::Clear() {
  // The new-awards list is threaded through the elements of m_poAwards, so its head is dropped
  // before that array is freed.
  m_poNewAwards = nullptr;
  DB::DeleteArray(m_poAwards);
  DB::DeleteArray(m_poDecks);
  DB::DeleteArray(m_poItemTypes);
  m_uAwardCount = m_uDeckCount = m_uItemTypeCount = 0;
}

bool CDB_AwardMng::Load(const char* path) {
  CKD_AbsXmlDoc* doc = DB::OpenDocument(path);
  if (!doc) return false;
  for (CKD_AbsXmlElement* c = DB::FirstElement(DB::RootOf(doc)); c; c = DB::NextElement(c)) {
    // Each list is accepted once: while its array exists, a second list of that name, in this
    // document or a later Load, is skipped.
    if (DB::NameIs(c, u"DeckList") && !m_poDecks) {
      m_poDecks = DB::NewArray<CDB_Deck>(CountChildren(c, u"Deck"));
      // The count comes from the array itself and not from the XML, and it bounds the fill loop
      // below, so the loop cannot run past what was allocated.
      m_uDeckCount = static_cast<uint32_t>(DB::ArrayCount(m_poDecks));
      uint32_t i = 0;
      for (CKD_AbsXmlElement* d = DB::FirstElement(c); d && i < m_uDeckCount; d = DB::NextElement(d))
        if (DB::NameIs(d, u"Deck")) m_poDecks[i++].ReadXML(d);
    } else if (DB::NameIs(c, u"AwardList") && !m_poAwards) {
      m_poAwards = DB::NewArray<CDB_Award>(CountChildren(c, u"Award"));
      m_uAwardCount = static_cast<uint32_t>(DB::ArrayCount(m_poAwards));
      uint32_t i = 0;
      for (CKD_AbsXmlElement* a = DB::FirstElement(c); a && i < m_uAwardCount; a = DB::NextElement(a))
        if (DB::NameIs(a, u"Award")) m_poAwards[i++].ReadXML(a);
    } else if (DB::NameIs(c, u"ItemTypeList") && !m_poItemTypes) {
      m_poItemTypes = DB::NewArray<SDB_ItemType>(CountChildren(c, u"ItemType"));
      m_uItemTypeCount = static_cast<uint32_t>(DB::ArrayCount(m_poItemTypes));
      uint32_t i = 0;
      for (CKD_AbsXmlElement* t = DB::FirstElement(c); t && i < m_uItemTypeCount; t = DB::NextElement(t))
        if (DB::NameIs(t, u"ItemType")) m_poItemTypes[i++].ReadXML(t);
    }
  }
  DB::CloseDocument(doc);
  return true;
}

void CDB_AwardMng::Serialize(uint16_t id) {
  // A local copy goes through the serializer so that a loaded count can be compared without
  // overwriting the real one. IsWriting is true when the image is being written into the objects,
  // that is, on a load.
  uint32_t count = m_uDeckCount;
  SerializeGUInt32(&count);
  if (IsWriting() && count != m_uDeckCount) {
    FailPass();
    return;
  }
  for (uint32_t i = 0; i < m_uDeckCount; ++i) SerializeObj(&m_poDecks[i], id);
  // An award stores its flag without a key, so its place in the loaded list decides which flag it
  // gets back.
  for (uint32_t i = 0; i < m_uAwardCount; ++i) SerializeObj(&m_poAwards[i], id);
}

void CDB_AwardMng::RegisterItem(CDB_LockableItem* item) {
  if (!item || item->m_oKey.IsEmpty()) return;
  if (item->m_oDeck.IsEmpty()) {
    // The first loose item with a given key wins; a later one with the same key is ignored, as is
    // any item that arrives when the list is full.
    for (uint32_t i = 0; i < m_uLooseCount; ++i)
      if (m_apoLoose[i]->m_oKey == item->m_oKey) return;
    if (m_uLooseCount < kMaxLooseItems) m_apoLoose[m_uLooseCount++] = item;
    return;
  }
  for (uint32_t i = 0; i < m_uDeckCount; ++i) {
    if (m_poDecks[i].m_oKey != item->m_oDeck) continue;
    // An item that is not counted stays out of the deck, so it affects neither the deck's
    // completeness nor its saved item count.
    if (item->m_bCounted) m_poDecks[i].Add(item);
    return;
  }
}

CDB_LockableItem* CDB_AwardMng::TakeLooseItem(const SDB_Key& key) {
  if (key.IsEmpty()) return nullptr;
  for (uint32_t i = 0; i < m_uLooseCount; ++i) {
    if (m_apoLoose[i]->m_oKey != key) continue;
    CDB_LockableItem* item = m_apoLoose[i];
    // The last entry fills the gap, so the order of the list is not kept. With three items, taking
    // index 0 moves index 2 there, lowers the count to 2 and clears slot 2. Taking the last entry
    // copies it onto itself before the slot is cleared, which is why the item was saved first.
    m_apoLoose[i] = m_apoLoose[--m_uLooseCount];
    m_apoLoose[m_uLooseCount] = nullptr;
    return item;
  }
  return nullptr;
}

CDB_Deck* CDB_AwardMng::GetDeckForGameMode() const {
  if (!m_uDeckCount) return nullptr;
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  // Without a database the mode is 0, which no deck accepts, so the first deck is the answer, as
  // it is for a mode that no deck lists.
  int32_t mode = db ? db->m_eGameMode : 0;
  for (uint32_t i = 0; i < m_uDeckCount; ++i)
    if (m_poDecks[i].HasMode(mode)) return &m_poDecks[i];
  return &m_poDecks[0];
}

bool CDB_AwardMng::AllDecksComplete() const {
  // With no decks at all the answer is true, and a deck without items counts as complete.
  for (uint32_t i = 0; i < m_uDeckCount; ++i)
    if (m_poDecks[i].CountUnlocked() != m_poDecks[i].m_uItemCount) return false;
  return true;
}

const SDB_ItemType* CDB_AwardMng::GetItemType(int32_t type) const {
  for (uint32_t i = 0; i < m_uItemTypeCount; ++i)
    if (m_poItemTypes[i].m_iType == type) return &m_poItemTypes[i];
  // An unlisted type falls back to the first entry, so the result is null only when no item types
  // were loaded.
  return m_uItemTypeCount ? &m_poItemTypes[0] : nullptr;
}

void CDB_AwardMng::AddCards(int32_t n) {
  m_iCards += n;
  // Cards for a deck with nothing left to unlock are not given.
  const CDB_Deck* deck = GetDeckForGameMode();
  // Only the cards just added are taken back. Holding 3 and adding 2 for a complete deck goes to 5
  // and returns to 3. Without a deck the cards stay.
  if (m_iCards != 0 && deck && deck->CountUnlocked() == deck->m_uItemCount) m_iCards -= n;
}

void CDB_AwardMng::RemoveCards(int32_t n) {
  // The total never drops below zero through a large n: removing 2 from 5 leaves 3, removing 5 or
  // more leaves 0. The comparison is unsigned, so a negative n such as -1 counts as a huge number
  // and also empties the total.
  m_iCards = static_cast<uint32_t>(n) < static_cast<uint32_t>(m_iCards) ? m_iCards - n : 0;
}

void CDB_AwardMng::ResetNewAwards() {
  while (m_poNewAwards) {
    CDB_Award* next = m_poNewAwards->m_poNextNew;
    // Each link is cleared as the list is taken apart, but m_bGiven stays set, so these awards are
    // not given again.
    m_poNewAwards->m_poNextNew = nullptr;
    m_poNewAwards = next;
  }
  m_iCards = 0;
}

CDB_Award* CDB_AwardMng::GiveFirstMatching(const CDB_GameCondition& situation) {
  for (uint32_t i = 0; i < m_uAwardCount; ++i) {
    CDB_Award& award = m_poAwards[i];
    // Awards already given are passed over, so repeating the same situation reaches the next
    // matching award in file order.
    if (award.m_bGiven || !award.Matches(situation)) continue;
    award.m_poNextNew = m_poNewAwards;
    m_poNewAwards = &award;
    award.Give();
    return &award;
  }
  return nullptr;
}

int32_t CDB_AwardMng::CheckAwards() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_RaceMng* races = db ? db->m_poRaceMng : nullptr;
  if (!races) return 0;
  const int32_t mode = db->m_eGameMode;
  CDB_GameCondition situation;
  // The situation: the mode, a result, the selection's keys and perhaps a
  // race key.
  auto pass = [&](int32_t result, const SDB_Key* race, int32_t position = 0) {
    // SetSituation also drops the keys of the previous pass, which is why the selection's keys are
    // added again each time.
    situation.SetSituation(mode, result, position);
    if (races->m_poTrack) situation.AddKey("Track", races->m_poTrack->m_oKey.m_iKey);
    if (races->m_poTeam) situation.AddKey("Team", races->m_poTeam->m_oKey.m_iKey);
    if (races->m_poPilot) situation.AddKey("Pilot", races->m_poPilot->m_oKey.m_iKey);
    if (race) situation.AddKey("Race", race->m_iKey);
    // A pass counts as at most 1, so the final total is the number of passes that found an award.
    return GiveFirstMatching(situation) ? 1 : 0;
  };
  int32_t given = 0;
  if (mode == DB::TIMEATTACK && races->m_poTimeAttack) {
    // The record and the beaten ghost are separate passes, so one run can earn two awards.
    if (races->m_poTimeAttack->m_fBestLap > 0.f) given += pass(RESULT_RECORD, nullptr);
    if (races->m_poTimeAttack->m_bBeatGhost) given += pass(RESULT_BEAT_GHOST, nullptr);
  } else if (mode == DB::WEEKEND && races->GetCurrentWeekEnd()) {
    // A race counts when the player rode it: it is over and was not skipped.
    const CDB_WeekEndMng* weekend = races->GetCurrentWeekEnd();
    const SDB_Key keys[2] = {SDB_Key("race1"), SDB_Key("race2")};
    for (int32_t r = 0; r < 2; ++r) {
      const int32_t session = DB::RACE_1 + r;
      // This leaves the loop instead of moving on, so when race 1 is unfinished or skipped, race 2
      // is not checked either.
      if (!weekend->IsSessionBeforeCurrent(session) || weekend->m_abSkip[session - 2]) break;
      const CDB_Ranking* ranking = weekend->GetRaceFinalRanking(session);
      if (!ranking) break;
      const int32_t at = ranking->GetPosition(races->m_poPilot);
      // The ranking counts from 0 and the award conditions from 1, so index 0 becomes position 1.
      // A pilot who is not in the ranking is treated as last: with 20 entries, position 20.
      given += pass(RESULT_POSITION, &keys[r], at >= 0 ? at + 1 : ranking->GetCount());
    }
  } else if (mode == DB::CHAMPIONSHIP && races->m_poChampionship) {
    const CDB_Championship* c = races->m_poChampionship;
    // Awards for the championship wait until it is flagged finished and the event index has
    // reached the event count.
    if (c->m_bChampionshipFinished && c->m_poHistory && c->m_uEventIndex >= c->GetEventCount() && races->m_poPilot)
      given += pass(RESULT_POSITION, nullptr, c->GetPilotPosition(races->m_poPilot->m_oKey));
  } else if (mode == DB::CHALLENGE || mode == DB::TUTORIAL) {
    const CDB_ChallengeRace* race = races->GetChallengeRace();
    const CDB_Challenge* challenge = race ? race->GetChallenge() : nullptr;
    // With no race the medal is -1, which stands for no medal.
    const int32_t medal = race ? race->m_iLastMedal : -1;
    // The medal results follow one another from RESULT_BRONZE, so the medal's number is used as an
    // offset from it. The two orders must stay in step.
    if (challenge && medal >= CDB_Challenge::BRONZE && medal <= CDB_Challenge::PLATINUM)
      given += pass(RESULT_BRONZE + medal, &challenge->m_oKey);
  }
  return given;
}
