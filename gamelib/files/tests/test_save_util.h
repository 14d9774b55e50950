// Shared by the save tests: a temporary save root for the hard-disk device
// and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamelib/files/saves/SaveDevice.h"
#include "gamelib/files/saves/SaveObj.h"

// While it lives, the permission bits of files bind this thread even when
// the tests run as root (as CI does): the capabilities that override them
// are left out of the thread's effective set, and put back after.
class CPermissionsBind {
 public:
  CPermissionsBind() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    if (syscall(SYS_capget, &header, m_aKept) != 0) return;
    __user_cap_data_struct bound[2] = {m_aKept[0], m_aKept[1]};
    bound[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    m_bChanged = syscall(SYS_capset, &header, bound) == 0;
  }
  ~CPermissionsBind() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    if (m_bChanged) syscall(SYS_capset, &header, m_aKept);
  }
  // False when this root thread could not give the capabilities up.
  bool Binds() const { return m_bChanged || ::geteuid() != 0; }
  CPermissionsBind(const CPermissionsBind&) = delete;
  CPermissionsBind& operator=(const CPermissionsBind&) = delete;

 private:
  __user_cap_data_struct m_aKept[2] = {};
  bool m_bChanged = false;
};

// A file's or folder's mode while it lives; the old mode after.
class CScopedMode {
 public:
  CScopedMode(const std::string& path, mode_t mode) : m_path(path) {
    struct stat st;
    m_bKept = ::stat(path.c_str(), &st) == 0;
    m_mode = m_bKept ? st.st_mode & 07777 : 0;
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
  }
  ~CScopedMode() {
    if (m_bKept) ::chmod(m_path.c_str(), m_mode);
  }
  CScopedMode(const CScopedMode&) = delete;
  CScopedMode& operator=(const CScopedMode&) = delete;

 private:
  std::string m_path;
  mode_t m_mode = 0;
  bool m_bKept = false;
};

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
