// The shell's RAM-drive neighbour is the game's RAM drive: what the flow
// preloads opens from memory by its name, leaves with its unloads, the
// category drop or the cleaner, and dropping never makes a drive.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "gamelib/files/EnFile.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/files/RamDrive.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"

namespace {

class RamDriveAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/orv_shell_ramdrive_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    m_oldDir = std::filesystem::current_path().string();
    std::filesystem::current_path(m_dir);
    AllocStaticResources();
    CKD_RamDrive::Shutdown();  // start without a drive
    std::filesystem::create_directories("Data/Maps");
    FILE* f = std::fopen("Data/Maps/valencia.map", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("map bytes", f);
    std::fclose(f);
  }
  void TearDown() override {
    FreeStaticResources();
    std::filesystem::current_path(m_oldDir);
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  // The file's bytes through the game's file objects (RAM drive first).
  static std::string Read(const char* name) {
    CEnFile* f = CEnFile::Create();
    std::string out;
    if (f && f->Open(name, "rb")) {
      char buf[64];
      out.assign(buf, f->Read(buf, 1, sizeof buf));
    }
    if (f) f->Release();
    return out;
  }

  std::string m_dir, m_oldDir;
};

TEST_F(RamDriveAdapterTest, TheFlowPreloadsIntoTheGamesDrive) {
  IKD_RamDrive* ram = Shell::DefaultNeighbours().ramDrive;
  ASSERT_NE(ram, nullptr);
  EXPECT_FALSE(ram->Exists());
  ram->DropCategory(3);
  ram->DropAll();
  ram->Unload("Data\\Maps\\valencia.map");
  EXPECT_FALSE(ram->Exists()) << "dropping makes no drive";
  EXPECT_FALSE(ram->Load("Data\\Maps\\missing.map"));
  EXPECT_FALSE(ram->Load(""));

  // Preloaded, the map opens from memory with its file gone from the disk.
  ASSERT_TRUE(ram->Load("Data\\Maps\\valencia.map"));
  EXPECT_TRUE(ram->Exists());
  ASSERT_TRUE(ram->Load("data\\maps\\VALENCIA.map"));  // a second reference
  std::filesystem::remove("Data/Maps/valencia.map");
  EXPECT_EQ(Read("Data\\Maps\\valencia.map"), "map bytes");
  ram->Unload("Data\\Maps\\valencia.map");
  EXPECT_EQ(Read("Data\\Maps\\valencia.map"), "map bytes");
  ram->Unload("Data\\Maps\\valencia.map");
  EXPECT_EQ(Read("Data\\Maps\\valencia.map"), "");

  // The language change drops category 3 only; the cleaner drops all.
  for (const char* name : {"Data/flow.bin", "Data/language.bin"}) {
    FILE* f = std::fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(name, f);
    std::fclose(f);
  }
  CKD_RamDrive* drive = CKD_RamDrive::Instance();
  const char* flow = "Data\\flow.bin";
  const char* language = "Data\\language.bin";
  ASSERT_TRUE(ram->Load(flow));
  ASSERT_TRUE(drive->Load(language, 3));
  ram->DropCategory(3);
  EXPECT_TRUE(drive->Contains(flow));
  EXPECT_FALSE(drive->Contains(language));
  ram->DropAll();
  EXPECT_FALSE(drive->Contains(flow));
}

}  // namespace
