// Lockable items, decks, the loose list and the award check.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db_test_support.h"
#include "gamelib/database/unlocks/CDB_AwardMng.h"
#include "gamelib/database/unlocks/CDB_LockableItem.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"

namespace {

// The tests address the awards by index, so their order here matters. Award 0 has no mode list,
// award 1 needs a completed quick race on one of two tracks, award 2 needs the same result on no
// particular track, and award 3 needs first place in a weekend race with the key race1. Both decks
// and both item types are also counted by the tests.
const char* kAwards =
    "<AwardsDB><DeckList>"
    "<Deck key=\"D1\"><ModeList><Mode>QUICKRACE</Mode><Mode>nonsense</Mode></ModeList><Texture>t1</Texture></Deck>"
    "<Deck key=\"D2\"><ModeList><Mode>weekend</Mode></ModeList></Deck>"
    "</DeckList><AwardList>"
    "<Award><gamecondition><Event type=\"completed\"/></gamecondition><card number=\"9\"/></Award>"
    "<Award><gamecondition><ModeList><Mode>QUICKRACE</Mode></ModeList><Event type=\"completed\"/>"
    "<Track key=\"Valverde\"/><Track key=\"Northmoor\"/></gamecondition>"
    "<money value=\"100\"/><item action=\"UNLOCKED\" key=\"loose1\"><Text entry=\"T\" row=\"1\"/></item>"
    "<item action=\"SOLD\" key=\"loose2\"/></Award>"
    "<Award><gamecondition><ModeList><Mode>QUICKRACE</Mode></ModeList><Event type=\"completed\"/></gamecondition>"
    "<card number=\"2\"/></Award>"
    "<Award><gamecondition><ModeList><Mode>WEEKEND</Mode></ModeList><Event type=\"position\">1</Event>"
    "<Race key=\"race1\"/></gamecondition><item action=\"BUYABLE\" key=\"loose2\"/></Award>"
    "</AwardList><ItemTypeList>"
    "<ItemType type=\"Pilot\"><Texture>rider</Texture></ItemType><ItemType type=\"cheat\"/>"
    "</ItemTypeList></AwardsDB>";

// Gives each test a fresh database whose awards come from kAwards. The fixture owns the items,
// while the award manager's decks and loose list point at them.
class Awards : public DbScratch {
 protected:
  void SetUp() override {
    DbScratch::SetUp();
    m_db = CDB_QRBDatabase::Create();
    ASSERT_NE(m_db, nullptr);
    ASSERT_NE(m_db->m_poAwards, nullptr);
    ASSERT_TRUE(m_db->m_poAwards->Load(WriteXml("awards", kAwards).c_str()));
  }
  void TearDown() override {
    // The items go while the database still exists, and nothing reads the decks or the loose list
    // between this line and Destroy().
    m_items.clear();
    CDB_QRBDatabase::Destroy();
    DbScratch::TearDown();
  }
  CDB_AwardMng& Mng() { return *m_db->m_poAwards; }

  // An item read from its XML as the owning lists read theirs.
  CDB_LockableItem* Item(const std::string& key, const std::string& lock, int32_t type = 1) {
    // Each item is allocated on its own, so its address stays the same when the vector grows. The
    // decks and the loose list keep that address.
    m_items.push_back(std::make_unique<CDB_LockableItem>());
    CDB_LockableItem* item = m_items.back().get();
    // The type has to be set before ReadItem(), because reading also registers the item. The
    // registration test relies on this: its item of type 12 stays off the loose list.
    item->m_iItemType = type;
    CKD_AbsXmlElement* root = Root("<Item key=\"" + key + "\">" + lock + "</Item>");
    EXPECT_TRUE(item->ReadItem(root));
    return item;
  }
  // Every call refills and returns the same member, so a reference from an earlier call sees the
  // new situation too. In the matching test s and s2 are one object.
  CDB_GameCondition& Situation(int32_t mode, int32_t result, int32_t position = 0) {
    m_situation.SetSituation(mode, result, position);
    return m_situation;
  }

  CDB_QRBDatabase* m_db = nullptr;
  std::vector<std::unique_ptr<CDB_LockableItem>> m_items;
  CDB_GameCondition m_situation;
};

TEST_F(Awards, FileReadIntoArrays) {
  EXPECT_EQ(Mng().m_uDeckCount, 2u);
  EXPECT_EQ(Mng().m_uAwardCount, 4u);
  EXPECT_EQ(Mng().m_uItemTypeCount, 2u);
  EXPECT_STREQ(Mng().m_poDecks[0].m_pTexture, "t1");
  // A mode word that names no mode counts as none.
  EXPECT_EQ(Mng().m_poDecks[0].m_uModeCount, 2);
  // The word "nonsense" still takes a place in the count of 2, but HasMode(0) doesn't report it as
  // a mode.
  EXPECT_FALSE(Mng().m_poDecks[0].HasMode(0));
  EXPECT_EQ(Mng().GetItemType(9)->m_iType, 9);
  EXPECT_EQ(Mng().GetItemType(4)->m_iType, 1);  // the first when none matches
}

TEST_F(Awards, RegistrationIntoDecksLooseListAndShop) {
  CDB_LockableItem* inDeck = Item("a", "<Lock><Deck key=\"D2\"/><Cost>0</Cost></Lock>");
  CDB_LockableItem* sold = Item("b", "<Lock><Deck key=\"D2\"/><Cost>100</Cost><Buyable>true</Buyable></Lock>");
  Item("c", "<Lock><Deck key=\"NoSuchDeck\"/></Lock>");
  Item("d", "<Lock><Deck key=\"D2\"/><Counted>no</Counted></Lock>");
  CDB_LockableItem* loose = Item("e", "<Lock/>");
  Item("E", "<Lock/>");  // the same key again
  Item("cup", "<Lock/>", 12);
  EXPECT_TRUE(inDeck->m_bLocked);
  EXPECT_TRUE(sold->m_bBuyable);
  EXPECT_EQ(sold->m_iCost, 100);
  // Only item a is in D2. Item b names the same deck but is buyable at a price of 100, and item d
  // is marked as not counted.
  ASSERT_EQ(Mng().m_poDecks[1].m_uItemCount, 1u);
  EXPECT_EQ(Mng().m_poDecks[1].m_apoItems[0], inDeck);
  // Item c names a deck that doesn't exist, and it isn't moved to the loose list instead. The
  // second e and the item of type 12 are left out as well, so one entry remains.
  ASSERT_EQ(Mng().m_uLooseCount, 1u);
  EXPECT_EQ(Mng().m_apoLoose[0], loose);
  // Taking an item also removes it, which is why the same key gives null the next time. The
  // upper-case key finds the item registered as "e", so the case of a key doesn't matter.
  EXPECT_EQ(Mng().TakeLooseItem(SDB_Key("E")), loose);
  EXPECT_EQ(Mng().m_uLooseCount, 0u);
  EXPECT_EQ(Mng().TakeLooseItem(SDB_Key("E")), nullptr);
  EXPECT_EQ(Mng().TakeLooseItem(SDB_Key()), nullptr);
  // An item the generic read refuses ends the read.
  CDB_LockableItem refused;
  EXPECT_FALSE(refused.ReadItem(Root("<Item key=\"z\"><Lock/><Other/></Item>")));
}

TEST_F(Awards, CapacitiesStopRegistration) {
  // The vector gets its full size at once, so the registered addresses stay fixed. The first
  // kMaxLooseItems items name no deck and fill the loose list; the last 70 all go to D1, more than
  // it accepts.
  std::vector<CDB_LockableItem> items(CDB_AwardMng::kMaxLooseItems + 70);
  for (size_t i = 0; i < items.size(); ++i) {
    // The keys must differ, since a loose item with a key already on the list is refused and the
    // list would never fill.
    items[i].m_oKey.Set(("k" + std::to_string(i)).c_str());
    items[i].m_bCounted = true;
    if (i >= CDB_AwardMng::kMaxLooseItems) items[i].m_oDeck.Set("D1");
    Mng().RegisterItem(&items[i]);
  }
  // A full list turns further items away, and its count stops at the capacity.
  EXPECT_EQ(Mng().m_uLooseCount, CDB_AwardMng::kMaxLooseItems);
  EXPECT_EQ(Mng().m_poDecks[0].m_uItemCount, CDB_Deck::kMaxItems);
}

TEST_F(Awards, DecksAndCards) {
  CDB_LockableItem* a = Item("a", "<Lock><Deck key=\"D1\"/></Lock>");
  EXPECT_FALSE(Mng().AllDecksComplete());
  m_db->SetGameMode(DB::WEEKEND);
  EXPECT_EQ(Mng().GetDeckForGameMode(), &Mng().m_poDecks[1]);
  m_db->SetGameMode(DB::CHALLENGE);
  // Neither deck lists the challenge mode, so the lookup falls back to the first deck rather than
  // to null.
  EXPECT_EQ(Mng().GetDeckForGameMode(), &Mng().m_poDecks[0]);
  // Cards for a deck with nothing left to unlock are taken back.
  m_db->SetGameMode(DB::WEEKEND);
  // D2 has no items at all, which counts as nothing left to unlock.
  Mng().AddCards(3);
  EXPECT_EQ(Mng().m_iCards, 0);
  m_db->SetGameMode(DB::QUICKRACE);
  Mng().AddCards(3);
  EXPECT_EQ(Mng().m_iCards, 3);
  // Taking 5 from 3 stops at 0, so the number of cards doesn't go negative.
  Mng().RemoveCards(5);
  EXPECT_EQ(Mng().m_iCards, 0);
  Mng().AddCards(3);
  Mng().RemoveCards(1);
  EXPECT_EQ(Mng().m_iCards, 2);
  a->SetLocked(false);
  EXPECT_TRUE(a->m_bNew);
  // D1's only item is now unlocked and D2 is empty, so an empty deck counts as complete.
  EXPECT_TRUE(Mng().AllDecksComplete());
  Mng().ResetNewAwards();
  EXPECT_EQ(Mng().m_iCards, 0);
}

TEST_F(Awards, EachPassGivesTheFirstMatchingAwardOnce) {
  CDB_LockableItem* loose1 = Item("loose1", "<Lock/>");
  CDB_LockableItem* loose2 = Item("loose2", "<Lock/>");
  Item("d1item", "<Lock><Deck key=\"D1\"/></Lock>");  // keeps the quick-race deck open for cards
  m_db->SetGameMode(DB::QUICKRACE);

  // The award without a mode list never matches; the track award needs one
  // of its tracks when the situation names a track.
  CDB_GameCondition& s = Situation(DB::QUICKRACE, RESULT_COMPLETED);
  // Lakeside is not among the tracks of award 1, so the search passes over it and reaches award 2,
  // which names no track.
  s.AddKey("Track", SDB_Key("Lakeside").m_iKey);
  CDB_Award* given = Mng().GiveFirstMatching(s);
  ASSERT_EQ(given, &Mng().m_poAwards[2]);
  EXPECT_EQ(Mng().m_iCards, 2);
  EXPECT_TRUE(loose1->m_bLocked);

  CDB_GameCondition& s2 = Situation(DB::QUICKRACE, RESULT_COMPLETED);
  s2.AddKey("Track", SDB_Key("northmoor").m_iKey);
  // No award mentions a pilot. A key the award doesn't ask for doesn't prevent the match.
  s2.AddKey("Pilot", SDB_Key("anyone").m_iKey);
  EXPECT_EQ(Mng().GiveFirstMatching(s2), &Mng().m_poAwards[1]);
  EXPECT_FALSE(loose1->m_bLocked);
  EXPECT_TRUE(loose1->m_bNew);
  EXPECT_TRUE(loose2->m_bLocked);  // an item of an unknown action is refused
  // Awards 1 and 2 also fit this situation but were both given already, so the search ends with
  // null.
  EXPECT_EQ(Mng().GiveFirstMatching(s2), nullptr);
  // The new awards form a linked list with the latest at its head: award 1 was given after award 2
  // and points to it.
  EXPECT_EQ(Mng().m_poNewAwards, &Mng().m_poAwards[1]);
  EXPECT_EQ(Mng().m_poNewAwards->m_poNextNew, &Mng().m_poAwards[2]);

  // Position awards need the same position; unlocking twice keeps "new" as it is.
  EXPECT_EQ(Mng().GiveFirstMatching(Situation(DB::WEEKEND, RESULT_POSITION, 2)), nullptr);
  CDB_GameCondition& w = Situation(DB::WEEKEND, RESULT_POSITION, 1);
  w.AddKey("Race", SDB_Key("race1").m_iKey);
  // loose2 is still locked, because the SOLD action was refused. BUYABLE is therefore its first
  // unlocking, and that sets the new mark cleared here.
  loose2->m_bNew = false;
  EXPECT_EQ(Mng().GiveFirstMatching(w), &Mng().m_poAwards[3]);
  EXPECT_FALSE(loose2->m_bLocked);
  EXPECT_TRUE(loose2->m_bNew);
  Mng().ResetNewAwards();
  EXPECT_EQ(Mng().m_poNewAwards, nullptr);
  EXPECT_FALSE(Mng().m_poAwards[0].m_bGiven);
}

}  // namespace
