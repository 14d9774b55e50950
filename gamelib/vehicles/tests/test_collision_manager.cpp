/*
 * Runs the collision map manager against real files on disk. Before each test the fixture writes
 * one valid flat grid with two terrains and one stub of eight bytes, and sets up the PC file
 * system; the loads have to come after that. A successful load writes back a handle, and the later
 * queries, the segment test and the lookup all go through it. The tests follow how slots are
 * taken, refused and released, and what handles that name no map give.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gamelib/vehicles/physics/CollisionManager.h"
#include "orv/FileSystemPC.h"
#include "libs/physics/AdjMapWriter.h"

namespace {

class CollisionManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test programs running at the same time out of each other's
    // files.
    m_dir = std::filesystem::temp_directory_path() / ("colman_" + std::to_string(getpid()));
    std::filesystem::create_directories(m_dir);
    adjbuild::Mesh mesh = adjbuild::MakeFlatGrid(2, 2, 1.0f, 0.0f, 0.0f);
    mesh.terrainNames = {"TARMAC", "GRASS"};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(adjbuild::BuildAdjMapFile(mesh, bytes, error)) << error;
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before a test opens it.
    std::ofstream(m_dir / "track.adj", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // This file exists but ends after its first word, so the load has to fail while reading;
    // none.adj in the test fails earlier, as there is nothing to open.
    std::ofstream(m_dir / "bad.adj", std::ios::binary) << "ADJ_DATA";
    m_fs.Initialize();
  }
  void TearDown() override {
    m_fs.Destroy();
    // The file system is a member and dies with the fixture, so the global pointer must not keep
    // its address.
    ORV::SetCurrentFileSystem(nullptr);
    std::filesystem::remove_all(m_dir);
  }
  std::string Path(const char* name) const { return (m_dir / name).string(); }

  std::filesystem::path m_dir;
  ORV::CPCFileSystem m_fs;
};

TEST_F(CollisionManagerTest, HandlesSlotsAndFailedLoads) {
  CKD_CollisionManager mng;
  uint32_t h = 0xDEAD;
  ASSERT_NE(mng.LoadAdjMap(Path("track.adj").c_str(), &h), nullptr);
  EXPECT_EQ(h, CKD_CollisionManager::MakeHandle(3, 0));
  // A failed load does not use up its slot.
  EXPECT_EQ(mng.LoadAdjMap(Path("bad.adj").c_str(), &h), nullptr);
  EXPECT_EQ(mng.LoadAdjMap(Path("none.adj").c_str(), &h), nullptr);
  ASSERT_NE(mng.LoadAdjMap(Path("track.adj").c_str(), &h), nullptr);
  // Slot 1 sits in the upper 16 bits and kind 3 in the lower 16. The two failed loads in between
  // left slot 1 free.
  EXPECT_EQ(h, 0x00010003u);
  EXPECT_EQ(mng.m_aiCounts[3], 2);

  EXPECT_EQ(mng.GetNumOfTerrainType(h), 2);
  char name[16];
  int len = 0;
  // Index -1 is a valid question with its own name; the map's own terrains count from 0, so index
  // 1 is the second name given in SetUp.
  mng.GetTerrainTypeName(h, -1, name, sizeof name, &len);
  EXPECT_STREQ(name, "BORDER");
  mng.GetTerrainTypeName(h, 1, name, sizeof name, &len);
  EXPECT_STREQ(name, "GRASS");

  // A generic obstacle has one terrain, "TARMAC", whatever is asked.
  const uint32_t generic = CKD_CollisionManager::MakeHandle(2, 5);
  EXPECT_EQ(mng.GetNumOfTerrainType(generic), 1);
  mng.GetTerrainTypeName(generic, 7, name, sizeof name, nullptr);
  EXPECT_STREQ(name, "TARMAC");
  EXPECT_EQ(mng.GetNumOfTerrainType(CKD_CollisionManager::MakeHandle(1, 0)), 0);
  // Handles naming no map answer nothing.
  EXPECT_EQ(mng.GetNumOfTerrainType(CKD_CollisionManager::MakeHandle(3, 31)), 0);
  // Index 4000 lies far beyond the 32 slots, so it has to be range-checked before the array is
  // read.
  EXPECT_EQ(mng.GetAdjMap(CKD_CollisionManager::MakeHandle(3, 4000)), nullptr);

  CollisionContact c{};
  c.m_vA = ORV::GVector3(0.5f, 1.0f, 0.5f);
  c.m_vB = ORV::GVector3(0.5f, -1.0f, 0.5f);
  EXPECT_TRUE(mng.SegmentCollision(h, c, 0.0f, 0.0f));
  // This takes the bare slot number, not a handle; h names the same slot 1 and must find nothing
  // afterwards.
  mng.DestroyAdjMap(1);
  EXPECT_EQ(mng.GetAdjMap(h), nullptr);
  mng.ReleaseAll();
  EXPECT_EQ(mng.m_apAdjMaps[0], nullptr);
}

TEST_F(CollisionManagerTest, TheThirtyThirdMapIsRefused) {
  CKD_CollisionManager mng;
  uint32_t h = 0;
  for (int i = 0; i < 32; ++i) ASSERT_NE(mng.LoadAdjMap(Path("track.adj").c_str(), &h), nullptr) << i;
  EXPECT_EQ(h, CKD_CollisionManager::MakeHandle(3, 31));
  // A marker value: a refused load must leave the caller's handle as it was.
  h = 0x1234;
  EXPECT_EQ(mng.LoadAdjMap(Path("track.adj").c_str(), &h), nullptr);
  EXPECT_EQ(h, 0x1234u);
  EXPECT_EQ(mng.m_aiCounts[3], 32);
}

}  // namespace
