// Shared by the save tests: a temporary save root for the hard-disk device
// and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamelib/files/saves/SaveDevice.h"
#include "gamelib/files/saves/SaveObj.h"

class CTempSaveRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qrbsaves.XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    m_root = buf.data();
    Device().SetSaveRoot(m_root.c_str());
    Device().OverrideClusterSize(0);
    Device().OverrideFreeBytes(-1);
  }
  void TearDown() override {
    Device().OverrideClusterSize(0);
    Device().OverrideFreeBytes(-1);
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
  }

  static CKD_PCMemDeviceHD& Device() { return CKD_PCMemDeviceHD::Instance(); }

  // The real path of a save's "savedata.dat".
  std::string DataFile(const char16_t* name) const {
    char part[KD_SAVE_DIR_PART_SIZE];
    GameName2Dir(name, part);
    std::string p = std::string(part + 1);
    p.pop_back();
    return m_root + "/Saves/" + p + "/savedata.dat";
  }

  static std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  std::string m_root;
};

// Stands in for the game database as the slots' data object: per slot-type
// id a byte block of a fixed size (the default size unless set).
struct CFakeSlotData : CKD_SaveObj {
  explicit CFakeSlotData(uint32_t defaultSize = 8) : m_uDefault(defaultSize) {}
  std::vector<uint8_t>& Block(uint16_t id) {
    for (auto& e : m_blocks)
      if (e.first == id) return e.second;
    m_blocks.emplace_back(id, std::vector<uint8_t>(m_uDefault, 0));
    return m_blocks.back().second;
  }
  void Fill(uint16_t id, uint8_t value) { std::fill(Block(id).begin(), Block(id).end(), value); }
  void Serialize(uint16_t id) override {
    ++m_iWalks;
    auto& block = Block(id);
    SerializeBytes(block.data(), static_cast<uint32_t>(block.size()));
    if (m_bRefuseSave && !IsLoading()) FailPass();
  }
  uint32_t m_uDefault;
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> m_blocks;
  int m_iWalks = 0;
  bool m_bRefuseSave = false;
};
