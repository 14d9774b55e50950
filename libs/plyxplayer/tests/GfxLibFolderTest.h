// plyxtest::GfxLibFolderTest: the base of the tests that build graphic
// libraries and read them back. Library paths are the game's, relative to
// the data folder: the fixture works in a scratch folder of its own (with
// its GfxPak folder made), over the engine's file system and the render
// device's test double, with XML sources parsed as they stand.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/render/TextureArchive.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/FileSystemPC.h"
#include "orv/TypeRegistry.h"

namespace plyxtest {

class GfxLibFolderTest : public ORV::RenderDeviceTest {
 protected:
  // The scratch folder is made from the mkdtemp pattern given.
  explicit GfxLibFolderTest(const char* pattern) : m_pattern(pattern) {}
  void SetUp() override {
    ORV::RenderDeviceTest::SetUp();
    ASSERT_EQ(m_fs.Initialize(), ORV::eFILESYSTEM_OK);
    ORV::RegisterCoreArchiveTypes();
    ORV::RegisterTextureArchiveTypes();
    m_mode = CKD_AbsXmlMng::Instance().m_uMode;
    CKD_AbsXmlMng::Instance().m_uMode |= kXmlModeParseSource;
    std::string dir = m_pattern;
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    m_dir = dir;
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
    std::filesystem::create_directory("GfxPak");
  }
  // After the test's own libraries and textures have gone.
  void TearDown() override {
    std::filesystem::current_path(m_previous);
    std::filesystem::remove_all(m_dir);
    CKD_AbsXmlMng::Instance().m_uMode = m_mode;
    m_fs.Destroy();
    ORV::SetCurrentFileSystem(nullptr);
    ORV::RenderDeviceTest::TearDown();
  }

  ORV::CPCFileSystem m_fs;
  uint32_t m_mode = 0;
  std::string m_dir;
  std::filesystem::path m_previous;

 private:
  std::string m_pattern;
};

}  // namespace plyxtest
