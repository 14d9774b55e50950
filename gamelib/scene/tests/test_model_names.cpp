// The bike, rider and umbrella name tables: fixed contents, qualifiers and
// the names filled from a rider's records.
#include <gtest/gtest.h>

#include <string>

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/scene/CModelNames.h"

namespace {

using ModelDefinition::CRiderNames;
using ModelDefinition::CUmbrellaNames;
using ModelDefinition::CVehicleNames;

// The std::string is built before the temporary returned by GetQualifiedName() is destroyed, so
// the pointer from c_str() is never used after its owner has gone.
std::string Q(const ModelNameEntry& e) { return e.GetQualifiedName().c_str(); }

TEST(ModelNamesTest, QualifiedNameNeedsBothParts) {
  // The "@" appears only when both parts are present. A name alone stays bare, and a qualifier
  // alone gives an empty string rather than "@Bike03", so an unused entry stays empty after a
  // table is qualified.
  const struct {
    const char* name;
    const char* qualifier;
    const char* expected;
  } cases[] = {{"Chassis", "Bike03", "Chassis@Bike03"}, {"Chassis", "", "Chassis"}, {"", "Bike03", ""}, {"", "", ""}};
  for (const auto& c : cases) {
    ModelNameEntry e;
    e.Set({c.name, c.qualifier});
    EXPECT_EQ(c.expected, Q(e)) << c.name << "/" << c.qualifier;
  }
}

TEST(ModelNamesTest, VehicleTableQualifiesEveryList) {
  CVehicleNames names;
  names.SetQualifier("Bike03");
  EXPECT_EQ("Chassis@Bike03", Q(names.GetEntry(0)));
  EXPECT_EQ("Bike03", std::string(names.GetModelQualifier().c_str()));
  const char* rim[] = {"rim", "rim_n", "rim_s"};
  // The arguments are part, level and slot: this walks the three texture slots of part 6 at level
  // 0, expecting "rim@Bike03", "rim_n@Bike03" and "rim_s@Bike03".
  for (int s = 0; s < 3; ++s) EXPECT_EQ(std::string(rim[s]) + "@Bike03", Q(names.GetVariantName(6, 0, s)));
  const struct {
    int part;
    const char* node;
    // Indexed by level, 0 to 3; an empty string means the part has no material at that level. Part
    // 24 has materials but no node name.
    const char* materials[4];
  } rows[] = {{1, "NumberA", {"number", "number", "number", "Lod_D"}},
              {2, "Glass", {"glass", "glass1", "", "Lod_D"}},
              {13, "RWheel", {"rim", "rim1", "", "Lod_D"}},
              {9, "FRim_Blurred_right", {"blurred", "", "", "Lod_D"}},
              {19, "Chain_blurred", {"", "", "", ""}},
              {21, "collisionshape", {"", "", "", ""}},
              {24, "", {"Number", "Number", "", "Lod_D"}}};
  for (const auto& r : rows) {
    // Both sides are C strings, so EXPECT_STREQ is needed to compare text; EXPECT_EQ would compare
    // pointers. The bare name is read here, so the qualifier set above does not show.
    EXPECT_STREQ(r.node, names.GetEntry(r.part).name.c_str()) << r.part;
    for (int l = 0; l < 4; ++l) EXPECT_STREQ(r.materials[l], names.GetPartEntry(r.part, l).name.c_str()) << r.part;
  }
}

// Links rider to team to bike through raw pointers between members. Each test gets a fresh
// fixture, so one may cut a link without affecting the others.
class RiderRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The vehicle tests expect the qualifier "Bike03" from this path. Folder and file stem are the
    // same, so they do not tell which one supplies it.
    DB::CopyString(&bike_.m_pcModel3d, "Bikes\\Bike03\\Bike03.bin");
    DB::CopyString(&team_.m_pcVehiclePaintwork, "paint_red");
    DB::CopyString(&team_.m_pcLodDiffuse, "paint_red_lod");
    team_.m_poVehicle = &bike_;
    rider_.m_poTeam = &team_;
    // The three numbers differ so that a mix-up shows: 7 gives "suit07", 12 gives "suit12" and
    // "visiera12", and 3 gives "Helmet03_A". Single digits are padded to two.
    rider_.m_iSuitPaintwork = 7;
    rider_.m_iHelmetPaintwork = 12;
    rider_.m_iHelmetModel = 3;
    DB::CopyString(&rider_.m_pcModelNumberName1, "Number46");
    DB::CopyString(&rider_.m_pcModelNumberName2, "Number46b");
    DB::CopyString(&rider_.m_pcNumberTexture, "num46");
    DB::CopyString(&rider_.m_pcGlassDiffuse, "glass_smoke");
  }
  CDB_Vehicle bike_;
  CDB_Team team_;
  CDB_Pilot rider_;
};

TEST_F(RiderRecordTest, RiderTableTakesHelmetAndPaintwork) {
  CRiderNames names;
  names.Fill(rider_);
  EXPECT_EQ(7, names.GetSuitPaintwork());
  EXPECT_EQ("Helmet03_A", Q(names.GetEntry(1)));
  EXPECT_EQ("Visiera03_A", Q(names.GetEntry(2)));
  // Slot 0 is the plain name, slot 1 adds "_N" and slot 2 "_mask". At level 3 the suit keeps only
  // slot 0, and the visor is already empty at level 2.
  const struct {
    int part, level, slot;
    const char* expected;
  } cases[] = {{0, 0, 0, "suit07"},   {0, 0, 1, "suit07_N"},   {0, 1, 2, "suit07_mask"}, {0, 3, 0, "suit07"},
               {0, 3, 1, ""},         {1, 2, 0, "suit12"},     {1, 0, 1, "suit12_N"},    {2, 0, 0, "visiera12"},
               {2, 1, 2, "visiera12_mask"}, {2, 2, 0, ""}};
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, Q(names.GetVariantName(c.part, c.level, c.slot))) << c.part << c.level << c.slot;
  EXPECT_TRUE(names.GetModelQualifier().IsEmpty());
}

TEST_F(RiderRecordTest, VehicleTableTakesTeamRiderAndBikeModel) {
  CVehicleNames names;
  names.Fill(rider_);
  EXPECT_EQ("Chassis@Bike03", Q(names.GetEntry(0)));
  EXPECT_EQ("Number46@Bike03", Q(names.GetEntry(22)));
  EXPECT_EQ("Number46b@Bike03", Q(names.GetEntry(23)));
  EXPECT_EQ("", Q(names.GetEntry(24)));
  EXPECT_EQ("", Q(names.GetEntry(25)));
  // Paintwork covers levels 0 and 2, while level 3 switches to the team's LOD diffuse. The empty
  // glass entry at level 2 must not turn into "@Bike03".
  const struct {
    int part, level, slot;
    const char* expected;
  } cases[] = {{0, 0, 0, "paint_red@Bike03"}, {0, 2, 0, "paint_red@Bike03"}, {0, 3, 0, "paint_red_lod@Bike03"},
               {4, 0, 0, "paint_red@Bike03"}, {22, 1, 0, "num46@Bike03"},    {2, 0, 0, "glass_smoke@Bike03"},
               {2, 2, 0, ""}};
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, Q(names.GetVariantName(c.part, c.level, c.slot))) << c.part << c.level << c.slot;
}

TEST_F(RiderRecordTest, RiderWithoutTeamKeepsFixedNames) {
  // The bike is reached only through the team, so without one there is neither a qualifier nor a
  // paintwork name, and Fill must cope with the null pointer.
  rider_.m_poTeam = nullptr;
  CVehicleNames names;
  names.Fill(rider_);
  EXPECT_EQ("Chassis", Q(names.GetEntry(0)));
  EXPECT_EQ("", Q(names.GetVariantName(0, 0, 0)));
}

TEST(ModelNamesTest, UmbrellaTableHasOneMaterialLevelOnBodyAndUmbrella) {
  CUmbrellaNames names;
  names.SetQualifier("Umbrella02");
  EXPECT_EQ("corpo@Umbrella02", Q(names.GetEntry(0)));
  EXPECT_EQ("ombrello@Umbrella02", Q(names.GetEntry(2)));
  EXPECT_EQ(1, names.GetMaterialLevels(0));
  EXPECT_EQ(4, names.GetMaterialLevels(1));
  EXPECT_EQ(1, names.GetMaterialLevels(2));
  // Only the presence of a name is checked in slots 0 and 2, so the texture names can change
  // without breaking this test.
  EXPECT_FALSE(names.GetVariantName(0, 0, 0).name.IsEmpty());
  EXPECT_FALSE(names.GetVariantName(0, 0, 2).name.IsEmpty());
}

}  // namespace
