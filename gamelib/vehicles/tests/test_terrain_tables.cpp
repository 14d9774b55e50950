// The terrain tables: materials of the terrain files through the XML
// manager, their unit conversions and limits, the easier value set, the dry
// track's "WET" replacement, and the binding of a track's terrain types.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gamelib/vehicles/tests/RaceRig.h"
#include "libs/physics/PhysicsReport.h"

namespace {

using racerig::DataFolder;

// A one-cell map whose terrain types carry the given names.
std::vector<uint8_t> MapWithTerrains(const std::vector<std::string>& names) {
  adjbuild::Mesh m = adjbuild::MakeFlatGrid(1, 1, 10.0f, 0.0f, 0.0f);
  m.terrainNames = names;
  std::vector<uint8_t> bytes;
  std::string error;
  // EXPECT and not ASSERT: a fatal assertion returns without a value, so it only compiles in a
  // void function.
  EXPECT_TRUE(adjbuild::BuildAdjMapFile(m, bytes, error)) << error;
  return bytes;
}

// Wraps the bodies as the materials of one terrain file. A body's place in the vector becomes the
// material's position in the file, which the tests compare with m_iMaterialIndex. The text goes in
// unescaped, so the bodies bring their own key tags.
std::string Materials(const std::vector<std::string>& bodies) {
  std::string xml = "<?xml version=\"1.0\"?>\n<Terrains>\n";
  for (const std::string& b : bodies) xml += "  <Material>" + b + "</Material>\n";
  return xml + "</Terrains>\n";
}

// Holds the data folder, one collision map and the obstacle manager under test. Load does the
// whole set-up in the order the manager needs; tests that compare several managers or files repeat
// those steps on local objects, so that nothing carries over from one load to the next.
class TerrainTables : public ::testing::Test {
 protected:
  // Writes the terrain file (and the map) and loads the tables.
  void Load(const std::string& terrains, const std::vector<std::string>& trackNames = {"TARMAC"}, bool wet = false,
            bool forceDry = false) {
    data.Write("Data/Terrains.xml", terrains);
    data.WriteBytes("Data/Track.adj", MapWithTerrains(trackNames));
    // The map written above with a forward slash is opened here by its backslash path.
    ASSERT_NE(collisions.LoadAdjMap("Data\\Track.adj", &handle), nullptr);
    // The map and the wet flag must be set before Init, which binds the map's terrain names and
    // picks the dry or wet keys.
    obstacles.SetCollisionMap(&collisions, handle);
    obstacles.SetWet(wet);
    // Drops earlier reports, so that a test sees only those made by Init.
    Physics::ResetReports();
    obstacles.Init(forceDry);
  }
  void TearDown() override { collisions.ReleaseAll(); }
  // The index counts loaded materials, not places in the file: a rejected material moves the later
  // ones up, while m_iMaterialIndex keeps the file position.
  const SKD_TerrainMaterial& M(int i) const { return obstacles.GetMaterials()[i]; }

  DataFolder data;
  CKD_CollisionManager collisions;
  uint32_t handle = 0;
  CKD_ObstacleManager obstacles;
};

// A case loads one TARMAC material with a few keys and compares all nine values, so a key that
// disturbs a value other than its own is caught too.
TEST_F(TerrainTables, KeysAreConvertedAndLimited) {
  struct Case {
    const char* keys;
    bool wet;
    SKD_TerrainValues expected;  // grip, no-lean grip, grip speed, lean, friction, min, max, bump, bump length
  };
  // Speeds are divided by 3.6: 36 gives 10 and 72 gives 20, and a maximum not above the minimum
  // becomes the minimum plus 0.1. A dry grip of 2 gives 3 and a wet one of 0.8 gives 1.2. A grip
  // of 0 ends as 0.0015, that is 0.001 times 1.5. Bump intensity is cut to 1, a bump length of 0
  // becomes 0.001, and very small intensities, frictions and grip speeds become 0.
  const Case cases[] = {
      // Defaults are not converted.
      {"", false, {1, 1, -1, 2, 0, 5, 10, 0, 1}},
      // Only fMinSpeed: km/h to m/s, the default maximum lifted above it.
      {"<fMinSpeed>36</fMinSpeed>", false, {1, 1, -1, 2, 0, 10, 10.1f, 0, 1}},
      {"<fMinSpeed>72</fMinSpeed><fMaxSpeed>36</fMaxSpeed>", false, {1, 1, -1, 2, 0, 20, 20.1f, 0, 1}},
      // An absent no-lean grip follows the grip; both x 1.5.
      {"<fGripMultiplierDry>2</fGripMultiplierDry>", false, {3, 3, -1, 2, 0, 5, 10, 0, 1}},
      {"<fGripMultiplierDry>2</fGripMultiplierDry><fNoLeanGripMultiplierDry>0.5</fNoLeanGripMultiplierDry>", false,
       {3, 0.75f, -1, 2, 0, 5, 10, 0, 1}},
      {"<fGripMultiplierDry>0</fGripMultiplierDry>", false, {0.0015f, 0.0015f, -1, 2, 0, 5, 10, 0, 1}},
      // Only the keys of the track's condition count.
      {"<fGripMultiplierDry>2</fGripMultiplierDry><fGripMultiplierWet>0.8</fGripMultiplierWet>", true,
       {1.2f, 1.2f, -1, 2, 0, 5, 10, 0, 1}},
      {"<fGripSpeedThreshold>36</fGripSpeedThreshold>", false, {1, 1, 10, 2, 0, 5, 10, 0, 1}},
      {"<fGripSpeedThreshold>0.0001</fGripSpeedThreshold>", false, {1, 1, 0, 2, 0, 5, 10, 0, 1}},
      {"<fBumpIntensity>5</fBumpIntensity><fBumpLength>0</fBumpLength>", false, {1, 1, -1, 2, 0, 5, 10, 1, 0.001f}},
      {"<fBumpIntensity>0.001</fBumpIntensity>", false, {1, 1, -1, 2, 0, 5, 10, 0, 1}},
      {"<fFriction>0.0005</fFriction><fLeanThreshold>0.4</fLeanThreshold>", false, {1, 1, -1, 0.4f, 0, 5, 10, 0, 1}},
      // The first occurrence of a key counts.
      {"<fFriction>0.3</fFriction><fFriction>0.9</fFriction>", false, {1, 1, -1, 2, 0.3f, 5, 10, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + (c.wet ? " wet" : " dry"));
    // A new manager for each case, so no material or value survives from the case before.
    CKD_ObstacleManager fresh;
    data.Write("Data/Terrains.xml", Materials({std::string("<szTerrainName>TARMAC</szTerrainName>") + c.keys}));
    data.WriteBytes("Data/Track.adj", MapWithTerrains({"TARMAC"}));
    CKD_CollisionManager cm;
    uint32_t h = 0;
    ASSERT_NE(cm.LoadAdjMap("Data\\Track.adj", &h), nullptr);
    fresh.SetCollisionMap(&cm, h);
    fresh.SetWet(c.wet);
    fresh.Init(false);
    ASSERT_EQ(fresh.GetNumMaterials(), 1);
    const SKD_TerrainMaterial& m = fresh.GetMaterials()[0];
    // Listed in the same order as the expected values below; the two arrays are compared by index.
    const float got[9] = {m.m_aValues[0].m_fGripMultiplier, m.m_aValues[0].m_fNoLeanGripMultiplier,
                          m.m_aValues[0].fGripSpeedThreshold, m.m_aValues[0].fLeanThreshold,
                          m.m_aValues[0].fFriction, m.m_aValues[0].fMinSpeed,
                          m.m_aValues[0].fMaxSpeed, m.m_aValues[0].fBumpIntensity,
                          m.m_aValues[0].fBumpLength};
    const SKD_TerrainValues& e = c.expected;
    const float want[9] = {e.m_fGripMultiplier, e.m_fNoLeanGripMultiplier, e.fGripSpeedThreshold, e.fLeanThreshold,
                           e.fFriction, e.fMinSpeed, e.fMaxSpeed, e.fBumpIntensity, e.fBumpLength};
    // The tolerance is finer than the limits under test: a friction of 0.0005 must really have
    // become 0.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << "value " << i;
    // Without an easier file the second set is a copy of the first.
    EXPECT_EQ(std::memcmp(&m.m_aValues[0], &m.m_aValues[1], sizeof(SKD_TerrainValues)), 0);
    cm.ReleaseAll();
  }
}

TEST_F(TerrainTables, TrackTerrainsBindByNameAndRoadsAreListed) {
  // Load's default is a dry track, which is what triggers the replacement of WET.
  Load(Materials({"<szTerrainName>GRASS</szTerrainName>", "<szTerrainName>TARMAC</szTerrainName>",
                  "<szTerrainName>TarmacPit</szTerrainName>", "<szTerrainName>WET</szTerrainName>"}),
       {"tarmac", "GRASS", "TARMACPIT", "SAND", "WET"});
  // The table has an entry for each of the map's five names, matched or not, so it is indexed by
  // the map's terrain number and not by material.
  ASSERT_EQ(obstacles.GetNumTrackTerrains(), 5);
  const SKD_TerrainMaterial* const* table = obstacles.GetTerrainTable();
  EXPECT_STREQ(table[0]->szTerrainName, "TARMAC");  // names compare without case
  EXPECT_STREQ(table[1]->szTerrainName, "GRASS");
  EXPECT_STREQ(table[2]->szTerrainName, "TarmacPit");
  EXPECT_EQ(table[3], &M(0));  // no material "SAND": the first material
  // On a dry track "WET" is TARMAC's copy (name and position), so the
  // track's "WET" finds no material of its name.
  EXPECT_STREQ(M(3).szTerrainName, "TARMAC");
  EXPECT_EQ(M(3).m_iMaterialIndex, 1);
  EXPECT_EQ(table[4], &M(0));
  // Road surfaces by material position: TARMAC and TARMACPIT, not GRASS.
  ASSERT_EQ(obstacles.GetNumRoadMaterials(), 2);
  // The copy at place 3 also bears the name TARMAC, yet it adds no third road entry: the list
  // holds positions 1 and 2 once each.
  EXPECT_EQ(obstacles.GetRoadMaterials()[0], 1);
  EXPECT_EQ(obstacles.GetRoadMaterials()[1], 2);
}

TEST_F(TerrainTables, WetTrackKeepsWetUnlessForcedDry) {
  const std::string file = Materials({"<szTerrainName>TARMAC</szTerrainName>",
                                      "<szTerrainName>WET</szTerrainName><fGripMultiplierWet>0.4</fGripMultiplierWet>"});
  Load(file, {"WET"}, true);
  EXPECT_STREQ(M(1).szTerrainName, "WET");
  EXPECT_EQ(obstacles.GetTerrainTable()[0], &M(1));
  // The wet key's 0.4 times 1.5.
  EXPECT_FLOAT_EQ(M(1).m_aValues[0].m_fGripMultiplier, 0.6f);
  CKD_ObstacleManager forced;
  forced.SetCollisionMap(&collisions, handle);
  forced.SetWet(true);
  // The argument overrules the wet flag set just above, so WET is replaced as on a dry track.
  forced.Init(true);
  EXPECT_STREQ(forced.GetMaterials()[1].szTerrainName, "TARMAC");
  // Without a TARMAC the WET record stays, reported.
  CKD_ObstacleManager noTarmac;
  data.Write("Data/Terrains.xml", Materials({"<szTerrainName>WET</szTerrainName>"}));
  noTarmac.SetCollisionMap(&collisions, handle);
  // Makes sure that the report read below comes from this Init.
  Physics::ResetReports();
  // SetWet was not called on this manager, so it takes the track as dry and looks for a TARMAC to
  // copy.
  noTarmac.Init(false);
  EXPECT_STREQ(noTarmac.GetMaterials()[0].szTerrainName, "WET");
  EXPECT_STREQ(Physics::GetLastReport(), "TARMAC NOT FOUND!");
}

TEST_F(TerrainTables, EasyFileWritesOnlyItsKeysIntoTheSecondSet) {
  // Must be in the folder before Load, because Init reads both terrain files.
  data.Write("Data/TerrainsEasy.xml",
             Materials({"<szTerrainName>tarmac</szTerrainName><fGripMultiplierDry>2</fGripMultiplierDry>",
                        "<fGripMultiplierDry>9</fGripMultiplierDry>",  // no name: skipped
                        "<szTerrainName>MUD</szTerrainName><fFriction>1</fFriction>",
                        "<szTerrainName>GRASS</szTerrainName><fMinSpeed>72</fMinSpeed>"}));
  Load(Materials({"<szTerrainName>TARMAC</szTerrainName><fFriction>0.2</fFriction>",
                  "<szTerrainName>GRASS</szTerrainName><fMaxSpeed>36</fMaxSpeed>"}),
       {"TARMAC", "GRASS"});
  const SKD_TerrainValues& normal = M(0).Values(0);
  // Set 1 starts as a copy of set 0 and is then overwritten key by key, so a value the easier file
  // leaves out keeps its normal setting.
  const SKD_TerrainValues& easy = M(0).Values(1);
  EXPECT_FLOAT_EQ(normal.m_fGripMultiplier, 1.0f);
  // The lower-case name finds TARMAC, and 2 times 1.5 gives 3. Had the nameless entry been applied
  // to it, this would read 13.5.
  EXPECT_FLOAT_EQ(easy.m_fGripMultiplier, 3.0f);
  EXPECT_FLOAT_EQ(easy.m_fNoLeanGripMultiplier, normal.m_fNoLeanGripMultiplier);  // absent: not replaced
  EXPECT_FLOAT_EQ(easy.fFriction, 0.2f);
  // GRASS: a faster minimum lifts the easier maximum above it.
  EXPECT_FLOAT_EQ(M(1).Values(0).fMaxSpeed, 10.0f);
  EXPECT_FLOAT_EQ(M(1).Values(1).fMinSpeed, 20.0f);
  // The copied maximum of 10 lies below the new minimum of 72 / 3.6 = 20, so it becomes 20 + 0.1.
  // The normal set keeps its 10.
  EXPECT_FLOAT_EQ(M(1).Values(1).fMaxSpeed, 20.1f);
}

// Whatever is wrong with the file, Init must report it and still leave at least one material, so
// that the map's terrain has a record to point at. A file without a usable material gives one
// record with an empty name.
TEST_F(TerrainTables, BadFilesAreReportedAndNeverOverread) {
  struct Case {
    const char* what;
    std::string file;
    int materials;
    const char* firstName;
    int firstIndex;  // the material's position in the file
  };
  std::vector<std::string> many;
  // Forty materials against a limit of 32: the first 32 are kept and the rest dropped.
  for (int i = 0; i < 40; ++i) many.push_back("<szTerrainName>T" + std::to_string(i) + "</szTerrainName>");
  const Case cases[] = {
      {"not XML", "<Terrains><Material>", 1, "", 0},
      {"no materials", "<Terrains><Other/></Terrains>", 1, "", 0},
      {"more than 32", Materials(many), 32, "T0", 0},
      {"name of 16 characters", Materials({"<szTerrainName>ABCDEFGHIJKLMNOP</szTerrainName>",
                                           "<szTerrainName>GRASS</szTerrainName>"}),
       1, "GRASS", 1},
      {"no name", Materials({"<fFriction>1</fFriction>"}), 1, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKD_ObstacleManager fresh;
    data.Write("Data/Terrains.xml", c.file);
    data.WriteBytes("Data/Track.adj", MapWithTerrains({"GRASS"}));
    CKD_CollisionManager cm;
    uint32_t h = 0;
    ASSERT_NE(cm.LoadAdjMap("Data\\Track.adj", &h), nullptr);
    fresh.SetCollisionMap(&cm, h);
    Physics::ResetReports();
    fresh.Init(false);
    // Only a lower bound, so a file may be reported more than once.
    EXPECT_GE(Physics::GetReportCount(), 1u);
    EXPECT_EQ(fresh.GetNumMaterials(), c.materials);
    EXPECT_STREQ(fresh.GetMaterials()[0].szTerrainName, c.firstName);
    // Tells a moved material from a renumbered one: with the 16-character name rejected, GRASS is
    // at place 0 but keeps its file position 1.
    EXPECT_EQ(fresh.GetMaterials()[0].m_iMaterialIndex, c.firstIndex);
    // Holds for the files without a GRASS too, where the entry falls back to the first material.
    EXPECT_NE(fresh.GetTerrainTable()[0], nullptr);
    cm.ReleaseAll();
  }
}

TEST_F(TerrainTables, MoreThan32TrackTerrainsAreReportedAndCut) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("N" + std::to_string(i));
  // N35 lies past the cut at 32, so among the kept track terrains only N3 has a material of its
  // name.
  Load(Materials({"<szTerrainName>N35</szTerrainName>", "<szTerrainName>N3</szTerrainName>"}), names);
  EXPECT_EQ(obstacles.GetNumTrackTerrains(), 32);
  // Italian for an excessive number of terrains in the track; the text is compared exactly.
  EXPECT_STREQ(Physics::GetLastReport(), "numero di terreni nella pista eccessivo");
  // N3 is the second material, which tells a real match from the fallback to the first one.
  EXPECT_EQ(obstacles.GetTerrainTable()[3], &M(1));
}

// The game's own terrain files load without a report.
TEST_F(TerrainTables, SampleDataFilesLoadCleanly) {
  const char* source = std::getenv("ORV_SOURCE_DIR");
  // The files lie in the source tree; where its place is unknown the test is skipped, not failed.
  if (!source) GTEST_SKIP() << "ORV_SOURCE_DIR is not set";
  const std::string dir = std::string(source) + "/data/Data/";
  data.WriteBytes("Data/Track.adj", MapWithTerrains({"TARMAC", "GRASS", "CORDOLO", "WET"}));
  ASSERT_NE(collisions.LoadAdjMap("Data\\Track.adj", &handle), nullptr);
  obstacles.SetCollisionMap(&collisions, handle);
  Physics::ResetReports();
  // Calls the two loaders directly, since they take a path. The main file goes first, because the
  // easier one writes over the values it has set.
  obstacles.InitTerrains(false, (dir + "Terrains.xml").c_str());
  obstacles.LoadEasyTerrains(false, (dir + "TerrainsEasy.xml").c_str());
  EXPECT_EQ(Physics::GetReportCount(), 0u) << Physics::GetLastReport();
  EXPECT_GE(obstacles.GetNumMaterials(), 4);
  EXPECT_STREQ(obstacles.GetTerrainTable()[1]->szTerrainName, "GRASS");
  // In these files the easier set gives more grip on grass than the normal one.
  EXPECT_GT(obstacles.GetTerrainTable()[1]->Values(1).m_fGripMultiplier,
            obstacles.GetTerrainTable()[1]->Values(0).m_fGripMultiplier);
  EXPECT_EQ(obstacles.GetNumRoadMaterials(), 2);  // TARMAC and CORDOLO; WET finds no material of its name when dry
}

TEST(TerrainBump, SawToothAlongTheWayReachingFullHeightAt20) {
  SKD_TerrainMaterial m{};
  // Set 0 has teeth 2 m long with a bump of 0.2; set 1 differs only in its bump of 0.0005.
  m.m_aValues[0] = SKD_TerrainValues{1, 1, -1, 2, 0, 5, 10, 0.2f, 2.0f};
  m.m_aValues[1] = SKD_TerrainValues{1, 1, -1, 2, 0, 5, 10, 0.0005f, 2.0f};
  const ORV::GVector3 along(0.0f, 0.0f, 1.0f);
  float y = 0.0f;
  // Position 3 lies 1 m into its 2 m tooth, so y is -0.5 times 0.2. The speed of 40 is past 20,
  // where the height stops growing.
  ASSERT_TRUE(CKD_ObstacleManager::GetTerrainBump(along, ORV::GVector3(0, 0, 3.0f), m, 0, 40.0f, y));
  EXPECT_FLOAT_EQ(y, -0.1f);  // half way along a 2 m tooth, full height
  // Position -1 wraps to 1 m into the tooth, and 10 / 20 halves the height: -0.1 times 0.5.
  ASSERT_TRUE(CKD_ObstacleManager::GetTerrainBump(along, ORV::GVector3(0, 0, -1.0f), m, 0, 10.0f, y));
  EXPECT_FLOAT_EQ(y, -0.05f);  // negative positions wrap; half height at 10 m/s
  // The last but one argument picks the value set; a bump as small as set 1's counts as none, and
  // the call returns false.
  EXPECT_FALSE(CKD_ObstacleManager::GetTerrainBump(along, ORV::GVector3(0, 0, 3.0f), m, 1, 40.0f, y));
  m.m_aValues[0].fBumpLength = 0.0f;
  // A tooth without length has no position along it, so there is no bump whatever the intensity.
  EXPECT_FALSE(CKD_ObstacleManager::GetTerrainBump(along, ORV::GVector3(0, 0, 3.0f), m, 0, 40.0f, y));
}

TEST(ObstacleManager, TrackPathIsBounded) {
  CKD_ObstacleManager o;
  // Two strings packed one after the other; the embedded terminator ends the first.
  const char two[] = "Tracks\\Valle\\track.adj\0next";
  // Returns the place just past the path's terminator, so a caller can go on reading the next
  // string of a packed buffer.
  const char* after = o.SetTrackPath(two);
  EXPECT_STREQ(o.GetTrackPath(), "Tracks\\Valle\\track.adj");
  EXPECT_STREQ(after, "next");
  const std::string huge(300, 'x');
  // A path that does not fit is refused whole, not cut: the result is null and the stored path
  // stays as it was.
  EXPECT_EQ(o.SetTrackPath(huge.c_str()), nullptr);
  EXPECT_STREQ(o.GetTrackPath(), "Tracks\\Valle\\track.adj");
  EXPECT_EQ(o.SetTrackPath(nullptr), nullptr);
}

}  // namespace
