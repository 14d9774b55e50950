// Bikes, teams and riders: key resolution between the lists, the AI
// blocks, player riders, team line-ups and copying a rider into a slot.
#include <gtest/gtest.h>

#include "db_test_support.h"
#include "gamelib/database/unlocks/CDB_AwardMng.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/roster/CDB_TeamMng.h"
#include "gamelib/database/roster/CDB_VehicleMng.h"
#include "gamelib/database/master/DBArray.h"

namespace {

// Loads bikes, teams and riders from small XML lists and checks what their managers make of them.
// Keys resolve while a list is being read: a team looks up its bike and a rider its team, so the
// order is bikes, teams, riders. SetUp loads the first two and the tests add riders of their own.
// From there the tests go through defaults and limits of the rider fields, team line-ups, the copy
// of a rider into a player slot, saving and loading category 0, and player data read into the
// database's own slots.
class Riders : public DbScratch {
 protected:
  void SetUp() override {
    DbScratch::SetUp();
    ASSERT_TRUE(m_bikes.Load(WriteXml("DB_Vehicles", R"(<L>
      <Vehicle key="B1"><Menu><Texts entry="BIKE1" row="3"/></Menu><Physics><VehicleSettings key="VS1"/></Physics>
        <Gauge><GaugeName>g</GaugeName><Cockpit><MaxRPM>15000</MaxRPM></Cockpit></Gauge></Vehicle>
      <Vehicle key="B2"/></L>)").c_str()));
    // T1 names a loaded bike, T2 names B9, which is not in the list, and T3 has no Vehicle
    // element. The bikes must be loaded by now, since a key without a match leaves a null pointer.
    ASSERT_TRUE(m_teams.Load(WriteXml("DB_Teams", R"(<L>
      <Team key="T1"><Vehicle key="B2"/><Skills><Knowledge>40</Knowledge></Skills><Physics><Name>p1</Name></Physics></Team>
      <Team key="T2"><Vehicle key="B9"/><Skills><Knowledge>41</Knowledge></Skills></Team>
      <Team key="T3"><Skills><Knowledge>71</Knowledge></Skills></Team></L>)").c_str()));
  }
  CDB_VehicleMng m_bikes;
  CDB_TeamMng m_teams;
  CDB_PilotMng m_riders;
};

TEST_F(Riders, BikesAndTeamsResolveKeys) {
  ASSERT_EQ(m_bikes.GetCount(), 2u);
  const CDB_Vehicle& b1 = *m_bikes.FindByKey("B1");
  EXPECT_EQ(b1.m_iIndex, 0);
  EXPECT_EQ(m_bikes.GetItem(1)->m_iIndex, 1);
  // The XML gives row 3, yet the entry holds 0xFFFF: the attribute does not reach m_uRow here. The
  // Country of rider R1 behaves the same way.
  EXPECT_EQ(b1.m_oTexts.m_uRow, 0xFFFF);
  EXPECT_EQ(b1.m_oSettingsKey, SDB_Key("VS1"));
  EXPECT_STREQ(b1.m_pcGaugeName, "g");
  EXPECT_EQ(b1.m_iMaxRPM, 15000);
  EXPECT_EQ(m_teams.FindByKey("T1")->m_poVehicle, m_bikes.GetItem(1));
  EXPECT_EQ(m_teams.FindByKey("T2")->m_poVehicle, nullptr);  // no bike has the key
  EXPECT_STREQ(m_teams.FindByKey("T1")->m_pcPhysicsName, "p1");
  EXPECT_EQ(m_teams.FindByKey("nobody"), nullptr);
  // Knowledge 40, 41 and 71 give levels 1, 2 and 3, so 40 still belongs to the first level and 41
  // already to the second.
  const int expected[] = {1, 2, 3};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m_teams.GetItem(i)->GetKnowledgeLevel(), expected[i]);
}

TEST_F(Riders, RidersReadAIBlocksTeamsAndLocks) {
  ASSERT_TRUE(m_riders.Load(WriteXml("DB_Pilots", R"(<L>
    <Pilot key="R1"><Team key="T1"/><Menu><Texts entry="R1" row="0"/><BirthDate>3/4/1985</BirthDate>
        <Country entry="C" row="2"/><Races>10</Races><Number>46</Number></Menu>
      <AI><SteerFactor>3.5</SteerFactor><PrefTracks><Track key="A" MultTreshold="0.2" MaxQualTimeRatio="0.95"
          MinQualTimeRatio="0.9"/><Other/><Track key="C"/></PrefTracks></AI>
      <AI_Wet><TireDecayMult>1.4</TireDecayMult></AI_Wet>
      <GfxOrv><ModelName>m</ModelName><ScaleFactor>1.1</ScaleFactor></GfxOrv></Pilot>
    <Pilot key="R2"><Team key="T1"/><Lock><Locked>yes</Locked></Lock><Menu><Number>7</Number></Menu></Pilot>
    <Pilot key="R3"><Team key="T2"/><Menu><Number>8</Number></Menu><Bogus/><XLastId>5</XLastId></Pilot>
    <Pilot key="R4"><Team key="T1"/><AI><PrefTracks>
      <Track key="1"/><Track key="2"/><Track key="3"/><Track key="4"/><Track key="5"/><Track key="6"/><Track key="7"/>
      <Track key="8"/><Track key="9"/><Track key="10"/><Track key="11"/><Track key="12"/><Track key="13"/>
      <Track key="14"/><Track key="15"/><Track key="16"/><Track key="17"/></PrefTracks></AI></Pilot></L>)").c_str()));
  ASSERT_EQ(m_riders.GetCount(), 4u);
  const CDB_Pilot& r1 = *m_riders.FindByKey("R1");
  EXPECT_EQ(r1.m_poTeam, m_teams.GetItem(0));
  EXPECT_EQ(r1.m_iItemType, ITEM_RIDER);
  EXPECT_EQ(r1.m_oMenu.m_oBirthDate, CDB_Date(3, 4, 1985));
  EXPECT_EQ(r1.m_oMenu.m_oCountry.m_uRow, 0xFFFF);
  EXPECT_EQ(r1.m_oMenu.m_iRaces, 10);
  EXPECT_EQ(r1.m_oMenu.m_uNumber, 46);
  EXPECT_FLOAT_EQ(r1.m_oAIDry.SteerFactor, 3.5f);
  EXPECT_FLOAT_EQ(r1.m_oAIDry.BrakeDiffSpeed, 6.0f);  // default
  EXPECT_FLOAT_EQ(r1.m_oAIWet.TireDecayMult, 1.4f);
  // The wet block starts from its own defaults and not from the dry block, whose 3.5 does not show
  // up here.
  EXPECT_FLOAT_EQ(r1.m_oAIWet.SteerFactor, 4.5f);
  // A child that is not "Track" counts and keeps its entry's defaults.
  EXPECT_EQ(r1.m_oAIDry.m_uPrefTrackCount, 3u);
  EXPECT_FLOAT_EQ(r1.m_oAIDry.FindPrefTrack(SDB_Key("A"))->m_fMaxQualTimeRatio, 0.95f);
  EXPECT_TRUE(r1.m_oAIDry.m_aoPrefTracks[1].m_oTrack.IsEmpty());
  EXPECT_FLOAT_EQ(r1.m_oAIDry.m_aoPrefTracks[1].m_fMultTreshold, 0.1f);
  // C is at place 2 because the Other child used up place 1. The lookup returns the entry inside
  // the array, not a copy of it.
  EXPECT_EQ(r1.m_oAIDry.FindPrefTrack(SDB_Key("C")), &r1.m_oAIDry.m_aoPrefTracks[2]);
  EXPECT_FLOAT_EQ(r1.m_fScaleFactor, 1.1f);
  EXPECT_TRUE(m_riders.FindByKey("R2")->m_bLocked);
  // A refused child stops the rider's read: what came before stays.
  const CDB_Pilot& r3 = *m_riders.FindByKey("R3");
  // Bogus stands between Menu and XLastId, so number 8 is kept and the 5 is never reached. Only
  // this rider is cut short: Load still returned true, and R4 further down was read.
  EXPECT_EQ(r3.m_oMenu.m_uNumber, 8);
  EXPECT_EQ(r3.m_uLastId, 0u);
  // Fifteen preferred tracks at most.
  EXPECT_EQ(m_riders.FindByKey("R4")->m_oAIDry.m_uPrefTrackCount, SDB_PilotAI::kMaxPrefTracks);
  // Place 14 is the last one and holds the fifteenth track; 16 and 17 are dropped.
  EXPECT_EQ(m_riders.FindByKey("R4")->m_oAIDry.m_aoPrefTracks[14].m_oTrack, SDB_Key("15"));

  // Team line-ups: sized to the team, in table order, resized as needed.
  CDB_Pilot** list = nullptr;
  // T1 has R1, R2 and R4, so item 3 of the table lands in place 2 of the line-up. The locked R2
  // counts like the others.
  EXPECT_EQ(m_riders.GetTeamPilots(m_teams.GetItem(0), list), 3u);
  ASSERT_EQ(DB::ArrayCount(list), 3u);
  EXPECT_EQ(list[0], m_riders.GetItem(0));
  EXPECT_EQ(list[2], m_riders.GetItem(3));
  // The array from the call before goes in again and must come back with one entry, not three; a
  // team without riders turns it into null.
  EXPECT_EQ(m_riders.GetTeamPilots(m_teams.GetItem(1), list), 1u);
  ASSERT_EQ(DB::ArrayCount(list), 1u);
  EXPECT_EQ(list[0], m_riders.GetItem(2));
  EXPECT_EQ(m_riders.GetTeamPilots(m_teams.GetItem(2), list), 0u);
  EXPECT_EQ(list, nullptr);
  DB::DeleteArray(list);
}

TEST_F(Riders, CopyIntoAPlayerSlotKeepsTheSlotsOwnParts) {
  ASSERT_TRUE(m_riders.Load(WriteXml("DB_Pilots", R"(<L>
    <Pilot key="R1"><Team key="T1"/><Menu><TextureSet>tex</TextureSet><Poles>4</Poles></Menu>
      <AI><SteerFactor>1</SteerFactor></AI><GfxOrv><ModelName>m</ModelName><HelmetModel>2</HelmetModel></GfxOrv>
      <XLastId>9</XLastId></Pilot></L>)").c_str()));
  CDB_HumanPilot slot;
  // The slot starts with values unlike those of R1, so the checks can tell a copied field from a
  // kept one: SteerFactor is 2 here and 1 in the source.
  slot.m_bLocked = true;
  slot.m_oAIDry.SteerFactor = 2.f;
  DB::CopyString(&slot.m_pcGlovesTexture, "old");
  slot.CopyFrom(*m_riders.GetItem(0));
  EXPECT_EQ(slot.m_oKey, SDB_Key("R1"));
  EXPECT_STREQ(slot.m_oMenu.m_pcTextureSet, "tex");
  EXPECT_NE(slot.m_oMenu.m_pcTextureSet, m_riders.GetItem(0)->m_oMenu.m_pcTextureSet);  // its own copy
  EXPECT_EQ(slot.m_oMenu.m_iPoles, 4);
  EXPECT_STREQ(slot.m_pcModelName, "m");
  // R1 has no gloves texture, and that absence is copied too: "old" must not survive from the
  // slot's previous rider.
  EXPECT_EQ(slot.m_pcGlovesTexture, nullptr);  // a null source name
  EXPECT_EQ(slot.m_iHelmetModel, 2);
  EXPECT_EQ(slot.m_poTeam, m_teams.GetItem(0));
  EXPECT_TRUE(slot.m_bLocked);
  EXPECT_EQ(slot.m_oAIDry.SteerFactor, 2.f);
  // The lock, the AI values and the last id belong to the slot; the 9 in the source's XML is not
  // carried over.
  EXPECT_EQ(slot.m_uLastId, 0u);
}

TEST_F(Riders, RiderWalkCarriesCareerAndRefusesUnknownKeys) {
  ASSERT_TRUE(m_riders.Load(WriteXml("DB_Pilots", R"(<L><Pilot key="R1"/><Pilot key="R2"/></L>)").c_str()));
  m_riders.GetItem(1)->m_oMenu.m_iWonRaces = 12;
  m_riders.GetItem(1)->m_bLocked = true;
  std::vector<uint8_t> image(m_riders.GetSize(0));
  uint32_t written = 0;
  ASSERT_TRUE(m_riders.Save(0, image.data(), image.size(), &written));
  m_riders.GetItem(1)->m_oMenu.m_iWonRaces = 0;
  m_riders.GetItem(1)->m_bLocked = false;
  ASSERT_TRUE(m_riders.Load(0, image.data(), written, nullptr));
  EXPECT_EQ(m_riders.GetItem(1)->m_oMenu.m_iWonRaces, 12);
  EXPECT_TRUE(m_riders.GetItem(1)->m_bLocked);
  // The image begins with the key of the first rider. Overwriting those four bytes with a key the
  // list does not have makes the very first record unresolvable.
  int32_t unknown = SDB_Key("R9").m_iKey;
  std::memcpy(image.data(), &unknown, 4);
  m_riders.GetItem(1)->m_oMenu.m_iWonRaces = 3;
  EXPECT_FALSE(m_riders.Load(0, image.data(), written, nullptr));
  // The image still holds 12 wins for R2, but the load stopped at the first record, so the 3 set
  // just before stays.
  EXPECT_EQ(m_riders.GetItem(1)->m_oMenu.m_iWonRaces, 3);
}

TEST_F(Riders, EveryHumanPilotIsReadIntoAllFourSlots) {
  WriteXml("DB_PlayerData", R"(<P><HumanPilot key="H1"><Menu><Number>1</Number></Menu></HumanPilot>
      <Other/><HumanPilot key="H2"><Menu><Number>2</Number></Menu><Team key="T3"/></HumanPilot></P>)");
  CDB_QRBDatabase* db = CDB_QRBDatabase::Create();
  ASSERT_NE(db, nullptr);
  // The database's own team list (registered last) resolves the key.
  ASSERT_TRUE(db->m_poTeams->Load((m_dir + "/DB_Teams.xml").c_str()));
  // The teams have to be loaded first, or T3 would find no team. Each HumanPilot goes into all the
  // slots in turn, so H2, the last one, replaces H1 everywhere.
  ASSERT_TRUE(db->LoadPlayerData((m_dir + "/DB_PlayerData.xml").c_str()));
  for (int i = 0; i < CDB_QRBDatabase::kPlayerRiders; ++i) {
    EXPECT_EQ(db->m_poPlayerData[i].m_oKey, SDB_Key("H2"));
    EXPECT_EQ(db->m_poPlayerData[i].m_oMenu.m_uNumber, 2);
    EXPECT_EQ(db->m_poPlayerData[i].m_poTeam, db->m_poTeams->GetItem(2));
  }
  CDB_QRBDatabase::Destroy();
}

}  // namespace
