// "Data\Animations.xml" into the rider animation set: inherited keys, level
// file names, constraint masks, body box keys, loading at once or on
// demand, the look-up cache, and the per-race table.
#include "gamelib/vehicles/rider/RiderLimbMask.h"
#include "gamelib/vehicles/tests/RiderRig.h"
#include "libs/physics/PhysicsReport.h"
#include "libs/xmllib/XmlToBml.h"

namespace {

using riderrig::FakeResources;

// The body goes straight under the root element, so settings such as Path and the animation
// entries are siblings.
std::string Doc(const std::string& body) { return "<?xml version=\"1.0\"?>\n<Animations>" + body + "</Animations>\n"; }

class RiderAnimationSet : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(data.Root() + "/Data"); }
  bool Load(const std::string& body, int level = 0) {
    data.Write("Data/Animations.xml", Doc(body));
    return set.Load("Data\\Animations.xml", level, 4, &resources);
  }
  racerig::DataFolder data;
  FakeResources resources;
  CKD_AnimationSet set;
};

// Each limb owns two bits: right hand 3, left hand 12, right foot 48, left foot 192. The other
// names combine these, as in OnlyRights = 3 + 48 = 51 or NotHandRight = 255 - 3 = 252. A partial
// name, an empty one and null all give 0, while an unknown constraint kind falls back to POINT.
TEST(RiderLimbNames, MasksAndKinds) {
  const struct {
    const char* name;
    uint8_t mask;
  } names[] = {{"all", 255},        {"NONE", 0},          {"HandRight", 3},      {"handleft", 12},
               {"FootRight", 48},   {"FootLeft", 192},    {"NotHandRight", 252}, {"NotHandLeft", 243},
               {"NotFootRight", 207}, {"NotFootLeft", 63}, {"OnlyFeet", 240},    {"OnlyHands", 15},
               {"OnlyRights", 51},  {"OnlyLefts", 204},   {"Hand", 0},           {"", 0}};
  for (const auto& n : names) EXPECT_EQ(n.mask, ParseLimbMask(n.name)) << n.name;
  EXPECT_EQ(0, ParseLimbMask(nullptr));
  EXPECT_EQ(KD_CONSTRAINT_FREE, ParseConstraintKind("free"));
  EXPECT_EQ(KD_CONSTRAINT_GROUND, ParseConstraintKind("Ground"));
  EXPECT_EQ(KD_CONSTRAINT_POINT, ParseConstraintKind("Point"));
  EXPECT_EQ(KD_CONSTRAINT_POINT, ParseConstraintKind("sideways"));
  EXPECT_EQ(KD_CONSTRAINT_POINT, ParseConstraintKind(nullptr));
}

// Within a limb's two bits the low one stands for a point constraint and the high one for ground;
// free sets neither. OnlyFeet as points is 240 & 0x55 = 0x50, and HandRight on the ground is 3 &
// 0xAA = 2. A missing Start or End counts as a point, several constraints are merged into one
// mask, and heights 0.1 and 0.3 give their mean, 0.2.
TEST_F(RiderAnimationSet, ConstraintMasksAndHeights) {
  struct Case {
    const char* constraints;
    uint8_t start, end;
    float height;
  };
  const Case cases[] = {
      {"<Constraint>OnlyFeet</Constraint>", 0x50, 0x50, 0.0f},
      {"<Constraint><Object>HandRight</Object><Start>Ground</Start><End>Free</End></Constraint>", 2, 0, 0.0f},
      {"<Constraint><Object>FootLeft</Object><Start>Point</Start><End>Ground</End><Height>0.1</Height></Constraint>"
       "<Constraint><Object>OnlyHands</Object><Height>0.3</Height></Constraint>",
       0x40 | 0x05, 0x80 | 0x05, 0.2f},
      {"<Constraint><Object>all</Object><Start>Odd</Start></Constraint>", 0x55, 0x55, 0.0f},
      {"", 0, 0, 0.0f},
  };
  // Every case gets an id of its own, so Find cannot answer with the animation of an earlier case
  // from the same set.
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.constraints);
    ASSERT_TRUE(Load("<A><Filename>a.anm</Filename><Id>" + std::to_string(id) + "</Id><NumOfLod>1</NumOfLod>" +
                     c.constraints + "</A>"));
    const ORV::CKD_SkelAnimation* a = set.Find(id, 0);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(c.start, a->m_uStartMask);
    EXPECT_EQ(c.end, a->m_uEndMask);
    EXPECT_NEAR(c.height, a->m_fConstraintHeight, 1e-6f);
    ++id;
  }
}

// Entries are read in order and each starts from the keys of the one before. The file name is the
// exception: C inherits everything else but has no file of its own, so only two animations result.
TEST_F(RiderAnimationSet, KeysCarryOverAndFileNamesFollowTheLevel) {
  ASSERT_TRUE(Load("<Path>Data\\Rider\\</Path><Ver>3</Ver><BlendingTimeToDifferentGroup>0.4</BlendingTimeToDifferentGroup>"
                   "<A><Name>lean</Name><Filename>lean.anm</Filename><Id>5</Id><NumOfLod>3</NumOfLod>"
                   "<IdGroup>2</IdGroup><Threshold>0.5</Threshold></A>"
                   "<B><Filename>other.anm</Filename><Id>6</Id></B>"
                   "<C><Name>nofile</Name><Id>7</Id></C>",
                   2));
  EXPECT_EQ(3, set.GetVersion());
  EXPECT_FLOAT_EQ(0.4f, set.GetBlendingTimeToDifferentGroup());
  const ORV::CKD_SkelAnimation* lean = set.Find(5, 2);
  ASSERT_NE(nullptr, lean);
  // Each level has a block of 128 ids, so id 5 at level 2 is stored as 261, and the same level
  // adds _C to the file name.
  EXPECT_EQ(2 * 128 + 5, lean->m_iId);
  EXPECT_STREQ("Data\\Rider\\lean_C.anm", lean->m_sFileName.c_str());
  // The next entry inherits name, level count, group and threshold.
  const ORV::CKD_SkelAnimation* other = set.Find(6, 2);
  ASSERT_NE(nullptr, other);
  EXPECT_STREQ("lean", other->m_sName.c_str());
  EXPECT_EQ(2, other->m_uGroup);
  EXPECT_FLOAT_EQ(0.5f, other->m_fThreshold);
  EXPECT_EQ(nullptr, set.Find(7, 2)) << "an entry without a file makes nothing";
  EXPECT_EQ(2u, set.GetCount());
  EXPECT_TRUE(resources.loads.empty()) << "nothing autoloaded";
}

// An id must stay within 0 to 127, because 128 at level 0 would be the same stored id as 0 at
// level 1. The overlong file name and the level count of 0 must drop their entries as well.
TEST_F(RiderAnimationSet, BoundsOnIdsLevelsAndNames) {
  Physics::ResetReports();
  const std::string longName(300, 'x');
  ASSERT_TRUE(Load("<A><Filename>a.anm</Filename><Id>128</Id><NumOfLod>1</NumOfLod></A>"
                   "<A><Filename>a.anm</Filename><Id>-1</Id></A>"
                   "<A><Filename>" + longName + "</Filename><Id>3</Id></A>"
                   "<A><Filename>b.anm</Filename><Id>4</Id><NumOfLod>0</NumOfLod></A>"));
  EXPECT_EQ(0u, set.GetCount());
  EXPECT_GE(Physics::GetReportCount(), 2u);
  EXPECT_FALSE(set.Load("Data\\Animations.xml", 4, 4, &resources)) << "levels above 3";
  EXPECT_FALSE(set.Load("Data\\Missing.xml", 0, 4, &resources));
  // 3 * 128 + 200 = 584 lies past the 512 ids of four levels, and the next look-up falls below
  // zero; both must return null instead of reading outside the set.
  EXPECT_EQ(nullptr, set.Find(200, 3));
  EXPECT_EQ(nullptr, set.Find(-500, 0));
}

TEST_F(RiderAnimationSet, LoadingAtOnceOrOnDemand) {
  // The fake resources have no archive for ids 2 and 3, one of them loaded at once and the other
  // on demand, to show the two outcomes of a failed load. Autoload carries over between entries: 2
  // inherits 1 from the first entry, and 4 inherits 0 from the third.
  resources.missing = {2, 3};
  ASSERT_TRUE(Load("<Path>Data\\Rider\\</Path>"
                   "<A><Filename>anim_1.anm</Filename><Id>1</Id><NumOfLod>1</NumOfLod><Autoload>1</Autoload>"
                   "<SkipFirstKeyFrame>1</SkipFirstKeyFrame></A>"
                   "<A><Filename>anim_2.anm</Filename><Id>2</Id></A>"
                   "<A><Filename>anim_3.anm</Filename><Id>3</Id><Autoload>0</Autoload><SkipFirstKeyFrame>0</SkipFirstKeyFrame></A>"
                   "<A><Filename>anim_4.anm</Filename><Id>4</Id></A>"));
  EXPECT_EQ(nullptr, set.Find(2, 0)) << "an autoloaded animation without its archive is discarded";
  ORV::CKD_SkelAnimation* one = set.Find(1, 0);
  ASSERT_NE(nullptr, one);
  EXPECT_TRUE(one->m_bLoaded);
  // The flag is cleared once the key has been removed, and the start time then equals the full
  // duration because only the last key remains.
  EXPECT_FALSE(one->m_bSkipFirstKeyFrame) << "the first key went at once";
  EXPECT_FLOAT_EQ(RiderSample::Duration(1), one->GetStartTime()) << "the last key is left";
  // Get loads the animation when needed, whereas Find only looks it up, so the two can differ for
  // the same id.
  EXPECT_EQ(nullptr, set.Get(3, 0, &resources)) << "a demand-loaded animation without archive";
  EXPECT_NE(nullptr, set.Find(3, 0)) << "stays in the set";
  ORV::CKD_SkelAnimation* four = set.Get(4, 0, &resources);
  ASSERT_NE(nullptr, four);
  EXPECT_TRUE(four->m_bLoaded);
  // The entry names an .anm file, but the request goes out for the .bin of the same name.
  EXPECT_EQ("Data\\Rider\\anim_4.bin", resources.loads.back());
  // Unloading drops the tracks but keeps the animation object in the set, so the pointer in four
  // remains usable below.
  set.UnloadAll();
  EXPECT_FALSE(four->m_bLoaded);
  EXPECT_EQ(0u, four->GetAnimTracksNumber());
  EXPECT_TRUE(one->m_bLoaded) << "autoloaded animations stay";
}

TEST_F(RiderAnimationSet, BodyBoxKeys) {
  // Key k has its top at height k, so the height read back shows directly which keys were blended.
  std::string keys;
  for (int k = 0; k < 6; ++k)
    keys += "<KeyFrame><Num>" + std::to_string(k) + "</Num><Min>-1, 0, -1</Min><Max>1, " + std::to_string(k) +
            ", 1</Max></KeyFrame>";
  Physics::ResetReports();
  ASSERT_TRUE(Load("<A><Filename>a.anm</Filename><Id>1</Id><NumOfLod>1</NumOfLod><BB><NumKeyFrame>6</NumKeyFrame>" +
                   keys + "</BB></A>"
                   "<A><Filename>a.anm</Filename><Id>2</Id><BB><NumKeyFrame>5</NumKeyFrame>" + keys + "</BB></A>"
                   "<A><Filename>a.anm</Filename><Id>3</Id><BB>" + keys + "<NumKeyFrame>6</NumKeyFrame></BB></A>"
                   "<A><Filename>a.anm</Filename><Id>4</Id><BB><NumKeyFrame>6</NumKeyFrame>"
                   "<KeyFrame><Max>1, x</Max></KeyFrame>" + keys + "</BB></A>"));
  const ORV::SKD_BodyBoxKeys* box = set.Find(1, 0)->m_pBoxKeys;
  ASSERT_NE(nullptr, box);
  // Six keys spread evenly over 0 to 1 lie 0.2 apart. Time 0.5 falls halfway between keys 2 and 3
  // and gives 2.5; times before 0 or after 1 hold the first or last key.
  const struct {
    float t, top;
  } times[] = {{0.0f, 0.0f}, {0.1f, 0.5f}, {0.2f, 1.0f}, {0.5f, 2.5f}, {1.0f, 5.0f}, {2.0f, 5.0f}, {-1.0f, 0.0f}};
  for (const auto& c : times) {
    ORV::GVector3 lo, hi;
    box->Evaluate(c.t, lo, hi);
    EXPECT_NEAR(c.top, hi.y, 1e-4f) << c.t;
    EXPECT_FLOAT_EQ(-1.0f, lo.x);
  }
  // Fewer than six keys, keys before their count, a malformed corner: no
  // table, reported.
  EXPECT_EQ(nullptr, set.Find(2, 0)->m_pBoxKeys);
  // Entry 4 also holds six good keys after the malformed one, so a single bad corner discards the
  // whole table. None of the three takes over the box of entry 1 either.
  EXPECT_EQ(nullptr, set.Find(3, 0)->m_pBoxKeys);
  EXPECT_EQ(nullptr, set.Find(4, 0)->m_pBoxKeys);
  EXPECT_EQ(3u, Physics::GetReportCount());
}

TEST_F(RiderAnimationSet, TheCacheAnswersARepeatedLookUp) {
  ASSERT_TRUE(Load("<A><Filename>a.anm</Filename><Id>1</Id><NumOfLod>1</NumOfLod></A>"));
  // Taken after Load, so that searches made while loading do not count. Two equal look-ups in a
  // row may add only one search.
  const unsigned before = set.GetSearchCount();
  set.Find(1, 0);
  set.Find(1, 0);
  EXPECT_EQ(before + 1, set.GetSearchCount());
  set.Find(9, 0);
  set.Find(9, 0);
  EXPECT_EQ(before + 2, set.GetSearchCount()) << "absent results are cached too";
}

class RiderTable : public riderrig::RiderFixture {};

TEST_F(RiderTable, TheRaceTableHoldsDurationsAndZeroForMissingIds) {
  NewRider(true);
  // A reference to the shared table, so the checks at the end see the change that clearing the set
  // makes to it.
  const SKD_RiderAnimTable& t = SKD_RiderAnimTable::Instance();
  EXPECT_TRUE(t.m_bReady);
  EXPECT_FLOAT_EQ(1.0f, t.Duration(0));
  EXPECT_FLOAT_EQ(0.5f, t.Duration(32));
  // Of each pair of picks the one not chosen stays unloaded.
  EXPECT_EQ(0.0f, t.Duration(t.m_iWheelie == 22 ? 23 : 22));
  EXPECT_FLOAT_EQ(1.0f, t.Duration(t.m_iWheelie));
  EXPECT_EQ(0.0f, t.Duration(24)) << "not in the file";
  EXPECT_EQ(0.0f, t.Duration(80));
  EXPECT_EQ(nullptr, t.At(64));
  // The per-race picks lie in their ranges and are loaded.
  EXPECT_TRUE(t.m_iWheelie == 22 || t.m_iWheelie == 23);
  // The picks differ from race to race, so only their ranges can be tested, not fixed ids.
  EXPECT_GE(t.m_iWin, 52);
  EXPECT_LE(t.m_iWin, 55);
  EXPECT_GE(t.m_iLose, 56);
  EXPECT_LE(t.m_iLose, 59);
  EXPECT_GE(t.m_iWaiting, 68);
  EXPECT_LE(t.m_iWaiting, 71);
  EXPECT_TRUE(t.At(t.m_iWin)->m_bLoaded);
  EXPECT_TRUE(t.At(t.m_aiFinales[2])->m_bLoaded);
  EXPECT_TRUE(t.At(9)->IsDeltaAnimation()) << "overlays become offsets from their first pose";
  EXPECT_FALSE(t.At(0)->IsDeltaAnimation());
  EXPECT_TRUE(resources.set.Find(0, 0)->m_bLoaded);
  // The table borrows the set's animations and goes with them.
  resources.set.Clear();
  // The table's pointers would dangle once the set has freed its animations; it must report itself
  // not ready and return null instead.
  EXPECT_FALSE(t.m_bReady);
  EXPECT_EQ(nullptr, t.At(0));
}

}  // namespace

namespace {

// The game's own rider files, as the game reads them: from their binary
// caches.
TEST_F(RiderTable, TheShippedFilesLoadFromTheirCaches) {
  // Without this variable there are no game files to read, and the test is skipped rather than
  // failed.
  const char* source = std::getenv("ORV_SOURCE_DIR");
  if (!source) GTEST_SKIP() << "ORV_SOURCE_DIR is not set";
  for (const char* name : {"Animations", "AnimationParams"}) {
    std::filesystem::copy_file(std::string(source) + "/data/Data/" + name + ".xml",
                               data.Root() + "/Data/" + name + ".xml",
                               std::filesystem::copy_options::overwrite_existing);
    std::string error;
    ASSERT_TRUE(XmlLib::ConvertXmlFileToBml((data.Root() + "/Data/" + name + ".xml").c_str(), &error)) << error;
    // With the XML gone, only the binary cache just made from it can satisfy the load.
    std::filesystem::remove(data.Root() + "/Data/" + name + ".xml");
  }
  CKD_XmlMng::Instance().m_uMode = 0;
  // Cleared just before the rider is made, so the zero expected below covers the loading of both
  // files.
  Physics::ResetReports();
  CKD_RiderComponent& r = NewRider(true);
  EXPECT_EQ(0u, Physics::GetReportCount()) << Physics::GetLastReport();
  EXPECT_TRUE(SKD_RiderAnimParams::Instance().m_bLoaded);
  EXPECT_FLOAT_EQ(0.2f, r.GetTransitionTime());
  EXPECT_EQ(70u, resources.set.GetCount());
  // 0x55 is the point bit of all four limbs.
  EXPECT_EQ(0x55, resources.set.Find(0, 0)->m_uStartMask);
  EXPECT_NE(nullptr, resources.set.Find(34, 0)->m_pBoxKeys);
}

}  // namespace
