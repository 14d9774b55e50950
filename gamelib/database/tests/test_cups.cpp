// The 16 cups: reading, unlocking by key and by rule, awards that give a
// cup, and the cups in the profile walk.
#include <gtest/gtest.h>

#include <vector>

#include "db_test_support.h"
#include "gamelib/database/unlocks/CDB_Award.h"
#include "gamelib/database/unlocks/CDB_AwardItems.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/unlocks/CDB_VirtualShop.h"
#include "gamelib/database/master/DBTypes.h"

namespace {

// Checks the shop's cups and its other sections from XML written by each test: how elements become
// numbered items, how cups unlock by key, by award or by lap times, and how locks survive a save.
// The shop is also reached through static instances, which is how an award or a track manager that
// is handed no shop can still change its cups. The fixture writes more cups than the sixteen slots
// hold, so the tail of the list is dropped on load.
class Cups : public DbScratch {
 protected:
  void SetUp() override {
    DbScratch::SetUp();
    std::string xml = "<Shop><Umbrella/><Cups>";
    for (int i = 0; i < 18; ++i) {
      xml += "<Cup key='C" + std::to_string(i) + "'><WorldName>w" + std::to_string(i) +
             "</WorldName><Texture>t</Texture><Text entry='T' row='4'/><Lock/></Cup>";
      // This foreign element sits between C1 and C2. C2 must still get index 2, so the numbering
      // counts cup elements and not all children.
      if (i == 1) xml += "<Other key='X'/>";
    }
    // This is the nineteenth cup element, past the sixteen that fit, so the time-attack test loads
    // a shorter list of its own.
    xml += "<Cup key='TimeAttackCup'/></Cups></Shop>";
    ASSERT_TRUE(m_shop.Load(WriteXml("DB_VirtualShop", xml).c_str()));
  }
  CDB_VirtualShop m_shop;
};

TEST_F(Cups, SixteenCupsNumberedAmongCupElements) {
  CDB_ShopCups& cups = m_shop.GetCups();
  ASSERT_EQ(CDB_ShopCups::Instance(), &cups);
  ASSERT_EQ(cups.GetCount(), 16u);
  const CDB_Cup& c2 = *cups.FindCup(SDB_Key("C2"));
  EXPECT_EQ(c2.m_iIndex, 2);
  EXPECT_EQ(c2.m_iIndex2, 2);
  EXPECT_STREQ(c2.m_pcWorldName, "w2");
  EXPECT_STREQ(c2.m_pcTexture, "t");
  EXPECT_EQ(c2.m_oText.m_uRow, 4);
  EXPECT_EQ(c2.m_iItemType, ITEM_CUP);
  EXPECT_EQ(cups.FindCup(SDB_Key("C16")), nullptr);  // no room past sixteen
  EXPECT_EQ(cups.FindCup(SDB_Key("X")), nullptr);
  EXPECT_EQ(cups.FindCup(SDB_Key()), nullptr);

  EXPECT_FALSE(cups.UnlockCup(SDB_Key("nothing")));
  // A failed unlock must not touch any cup. All sixteen kept cups were written with a lock, so the
  // loop can expect every one to be locked.
  for (const CDB_Cup& c : cups.m_aoCups) EXPECT_TRUE(c.m_bLocked);
  EXPECT_TRUE(cups.UnlockCup(SDB_Key("C5")));
  EXPECT_FALSE(cups.FindCup(SDB_Key("C5"))->m_bLocked);
  EXPECT_TRUE(cups.FindCup(SDB_Key("C5"))->m_bNew);

  // An award that gives a key the loose list lacks finds the cup.
  CDB_AwardItem give;
  give.m_iAction = CDB_AwardItem::ACTION_UNLOCKED;
  give.m_oItem.Set("C7");
  give.Give();
  EXPECT_FALSE(cups.FindCup(SDB_Key("C7"))->m_bLocked);

  // Cups walk with the profile.
  std::vector<uint8_t> image(cups.GetSize(0));
  uint32_t written = 0;
  ASSERT_TRUE(cups.Save(0, image.data(), image.size(), &written));
  // Locking C5 again after the save gives the load something to undo. Otherwise the last check
  // would pass even if the load changed nothing.
  cups.FindCup(SDB_Key("C5"))->m_bLocked = true;
  ASSERT_TRUE(cups.Load(0, image.data(), written, nullptr));
  EXPECT_FALSE(cups.FindCup(SDB_Key("C5"))->m_bLocked);
}

TEST_F(Cups, BeatingEveryTargetWinsTheTimeAttackCup) {
  // Sixteen cups with the time-attack cup among them.
  ASSERT_TRUE(m_shop.Load(WriteXml("DB_VirtualShop2", "<S><Cups><Cup key='A'/><Cup key='TimeAttackCup'><Lock/></Cup>"
                                                      "</Cups></S>").c_str()));
  // Track A has an event target of 1:00.00, which is 60 seconds, and track B has no record list
  // and so no target.
  CDB_TrackMng tracks;
  ASSERT_TRUE(tracks.Load(WriteXml("DB_Tracks", "<L><Track key='A'><RecordList><Record type='Event'><Time>1:00.00"
                                                "</Time></Record></RecordList></Track><Track key='B'/></L>").c_str()));
  CDB_Pilot rider;
  const CDB_Cup& cup = *m_shop.GetCups().FindCup(SDB_Key("TimeAttackCup"));
  // The 70 second lap on B meets no target and 61 on A misses its 60, so the cup stays locked. The
  // 59 second lap beats the one target there is and opens it.
  tracks.AddLapRecord(tracks.GetTrack(1), &rider, 70.f, nullptr, DB::WEATHER_SUNNY, false);
  tracks.AddLapRecord(tracks.GetTrack(0), &rider, 61.f, nullptr, DB::WEATHER_SUNNY, false);
  EXPECT_TRUE(cup.m_bLocked);
  tracks.AddLapRecord(tracks.GetTrack(0), &rider, 59.f, nullptr, DB::WEATHER_SUNNY, false);
  EXPECT_FALSE(cup.m_bLocked);
  EXPECT_TRUE(cup.m_bNew);
}

}  // namespace

namespace {

TEST_F(DbScratch, ShopSectionsAndBuyableItems) {
  CDB_VirtualShop shop;
  ASSERT_EQ(CDB_VirtualShop::Instance(), &shop);
  ASSERT_TRUE(shop.Load(WriteXml("DB_VirtualShop", R"(<Shop>
    <Umbrella><Picture key="U1"><Texture>u1</Texture></Picture><CategoryNames><Pictures entry="UC" row="1"/></CategoryNames>
      <Picture key="U2"><Lock><Buyable>yes</Buyable><Cost>300</Cost></Lock></Picture></Umbrella>
    <Gallery><RacePicture key="G1"/><RaceVideo key="G2"><FMVname>race_movie</FMVname></RaceVideo>
      <Video key="G3"/><Video key="G4"/><CategoryNames><Videos entry="VC" row="2"/></CategoryNames></Gallery>
    <Mito><Gallery key="M1"><ExtraDesc entry="E" row="3"/></Gallery><Picture key="M2"/><Video key="M3"/></Mito>
    <Unknown/></Shop>)").c_str()));
  // The category names stand between the two pictures but take no slot, so U2 is item 1 of this
  // list.
  EXPECT_EQ(shop.m_oUmbrella.m_uCount, 2u);
  EXPECT_STREQ(shop.m_oUmbrella.Get(0)->m_pcTexture, "u1");
  EXPECT_EQ(shop.m_oUmbrella.Get(0)->m_iItemType, ITEM_UMBRELLA_PICTURE);
  EXPECT_EQ(shop.m_oUmbrella.m_oCategory.m_uRow, 1);
  EXPECT_EQ(shop.m_oRacePictures.m_uCount, 1u);
  EXPECT_STREQ(shop.m_oRaceVideos.Get(0)->m_pcMovie, "race_movie");
  EXPECT_EQ(shop.m_oRaceVideos.Get(0)->m_iItemType, ITEM_RACE_VIDEO);
  // The file has three video elements, but M3 lies under Mito and goes to the legends list, which
  // leaves G3 and G4 here.
  EXPECT_EQ(shop.m_oVideos.m_uCount, 2u);
  EXPECT_EQ(shop.m_oVideos.m_oCategory.m_uRow, 2);
  EXPECT_EQ(shop.m_oLegendGalleries.Get(0)->m_oExtraDescription.m_uRow, 3);
  EXPECT_EQ(shop.m_oLegendVideos.Get(0)->m_iItemType, ITEM_LEGENDS_VIDEO);
  // Only the priced item is for sale.
  ASSERT_EQ(shop.GetBuyables().size(), 1u);
  // The pointers are compared, so the buyable list must refer to the shop's own item and not to a
  // copy.
  EXPECT_EQ(shop.FindBuyable(SDB_Key("U2")), shop.m_oUmbrella.Get(1));
  EXPECT_EQ(shop.FindBuyable(SDB_Key("U1")), nullptr);

  struct Case {
    int32_t type;
    uint32_t index;
    const CDB_LockableItem* item;
  };
  // The index counts within the list of the given type: video 1 is G4. Cup 3 exists although this
  // XML has no cups section, because the cups are a fixed array.
  const Case cases[] = {{ITEM_LEGENDS_GALLERY, 0, shop.m_oLegendGalleries.Get(0)},
                        {ITEM_LEGENDS_PICTURE, 0, shop.m_oLegendPictures.Get(0)},
                        {ITEM_UMBRELLA_PICTURE, 1, shop.m_oUmbrella.Get(1)},
                        {ITEM_VIDEO, 1, shop.m_oVideos.Get(1)},
                        {ITEM_CUP, 3, &shop.m_oCups.m_aoCups[3]}};
  for (const Case& c : cases) {
    shop.SetItemNew(c.type, c.index, true);
    EXPECT_TRUE(c.item->m_bNew) << c.type;
  }
  shop.SetItemNew(ITEM_VIDEO, 7, true);  // past the list: nothing
  shop.SetItemNew(ITEM_RIDER, 0, true);
}

}  // namespace
