// ORV::WorldPairTest: the world-device test for tests that write a world's
// archive pair and load it back: what a pair stores besides the scene
// (materials, textures) registered, a scratch folder of its own (dir_) and
// the engine's file system set up over the current folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "engine/render/MaterialManager.h"
#include "engine/render/TextureArchive.h"
#include "engine/scene/WorldText.h"
#include "engine/scene/tests/WorldTestSupport.h"
#include "orv/FileSystemPC.h"

namespace ORV {

class WorldPairTest : public WorldDeviceTest {
 protected:
  // The scratch folder is <temp>/<prefix><process id>.
  explicit WorldPairTest(const char* prefix) : prefix_(prefix) {}
  void SetUp() override {
    WorldDeviceTest::SetUp();
    RegisterMaterialArchiveTypes();
    RegisterTextureArchiveTypes();
    dir_ = std::filesystem::temp_directory_path() / (prefix_ + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    files_.Initialize();
  }
  void TearDown() override {
    files_.Destroy();
    SetCurrentFileSystem(nullptr);
    std::filesystem::remove_all(dir_);
    WorldDeviceTest::TearDown();
  }
  // The world of the text, written as the archive pair of that stem (.scn
  // and .bin).
  void WriteTextPair(const char* text, size_t size, const std::string& stem) {
    TString<char> error;
    CWorld* built = WorldText::Build(text, size, &error);
    ASSERT_NE(nullptr, built) << error.c_str();
    const bool written = WorldText::WritePair(*built, stem.c_str(), device_);
    built->Release();
    ASSERT_TRUE(written);
  }

  std::filesystem::path dir_;
  CPCFileSystem files_;

 private:
  std::string prefix_;
};

}  // namespace ORV
