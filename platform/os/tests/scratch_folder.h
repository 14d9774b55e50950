// A scratch folder owned by the test: made in SetUp, removed with all it
// holds in TearDown.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

// Gives each test its own directory under TMPDIR, or under /tmp when that is unset or not
// absolute, and deletes it afterwards. The helpers take paths relative to that root, so they work
// only after SetUp has succeeded.
class ScratchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/pl_scratch_XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    m_root = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(m_root, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(m_root, ec);
    EXPECT_FALSE(ec) << ec.message();
  }
  std::string At(const std::string& rel) const { return m_root + "/" + rel; }
  void Write(const std::string& rel, const std::string& text) {
    FILE* f = fopen(At(rel).c_str(), "wb");
    ASSERT_NE(f, nullptr) << rel;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
  std::string Read(const std::string& rel) const {
    std::string out;
    FILE* f = fopen(At(rel).c_str(), "rb");
    // This marker lets a test tell an absent file from an empty one.
    if (!f) return "<missing>";
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
  }

  std::string m_root;
};
