// Shared fixture of the game file layer's tests: a scratch folder made the
// working directory, the file layer's static resources, and helpers that
// write disk files and pack archives with the project's own writer.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gamelib/files/EnFile.h"
#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixInspector.h"
#include "gamelib/files/MixWriter.h"
#include "gamelib/files/MixerFileSystem.h"

namespace files_test {

inline std::vector<std::string>& Errors() {
  static std::vector<std::string> s;
  return s;
}
inline void OnFileError(const char* text) { Errors().push_back(text ? text : "<null>"); }

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

inline std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    v[i] = static_cast<uint8_t>(x >> 16);
  }
  return v;
}

// Text-like data that compresses (repeats with variation).
inline std::vector<uint8_t> TextLike(size_t n) {
  static const char* words[] = {"grid ", "bike ", "track ", "Misano ", "lap ", "time\n", "0123 ", "rider "};
  std::vector<uint8_t> v;
  uint32_t x = 7;
  while (v.size() < n) {
    x = x * 1103515245u + 12345u;
    const char* w = words[(x >> 16) % 8];
    for (const char* p = w; *p && v.size() < n; ++p) v.push_back(static_cast<uint8_t>(*p));
  }
  return v;
}

class FilesEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/orv_gamefiles_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_dir = tmpl;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    m_oldCwd = cwd;
    ASSERT_EQ(chdir(m_dir.c_str()), 0);
    Errors().clear();
    AllocStaticResources();
    SetFileErrorCallback(&OnFileError);
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    SetLanguageFolder("");
    // An empty list: every archive may be used.
    Write("empty.lst", "");
    ASSERT_TRUE(CMixerRTLib::LoadValidLibs("empty.lst"));
  }

  void TearDown() override {
    CMixerRTLib::ResetCache();
    FreeStaticResources();
    SetFileErrorCallback(nullptr);
    SetLanguageFolder("");
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    ASSERT_EQ(chdir(m_oldCwd.c_str()), 0);
    // Removed in this process: a shell started from the sanitized program
    // costs more than most of these tests. A link is removed, not followed
    // (a test may link one of the game's folders in).
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }

  // Writes a file under the scratch folder ("/" separated), making folders.
  void Write(const std::string& rel, const std::string& bytes) { WriteBytes(rel, Bytes(bytes)); }
  void WriteBytes(const std::string& rel, const std::vector<uint8_t>& bytes) {
    for (size_t p = rel.find('/'); p != std::string::npos; p = rel.find('/', p + 1))
      mkdir(rel.substr(0, p).c_str(), 0755);
    FILE* f = std::fopen(rel.c_str(), "wb");
    ASSERT_NE(f, nullptr) << rel;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  void Pack(const std::string& rel, const std::vector<SMixWriterEntry>& entries) {
    for (size_t p = rel.find('/'); p != std::string::npos; p = rel.find('/', p + 1))
      mkdir(rel.substr(0, p).c_str(), 0755);
    std::string error;
    ASSERT_TRUE(WriteMixArchive(rel, entries, &error)) << error;
  }
  // Renames an entry of an archive image to a name of the same length, for
  // names the writer refuses to store (the readers must refuse them too).
  static void RenameEntry(std::vector<uint8_t>* image, const std::string& from, const std::string& to) {
    ASSERT_EQ(from.size(), to.size());
    std::vector<uint8_t> a(from.begin(), from.end()), b(to.begin(), to.end());
    a.push_back(0);
    b.push_back(0);
    ScrambleMixName(a.data(), static_cast<uint32_t>(a.size()));
    ScrambleMixName(b.data(), static_cast<uint32_t>(b.size()));
    auto at = std::search(image->begin(), image->end(), a.begin(), a.end());
    ASSERT_NE(at, image->end()) << from;
    std::copy(b.begin(), b.end(), at);
  }
  static SMixWriterEntry Entry(const std::string& name, const std::vector<uint8_t>& data,
                               EMixEntryKind kind = EMixEntryKind::Stored) {
    SMixWriterEntry e;
    e.m_sName = name;
    e.m_eKind = kind;
    e.m_aData = data;
    return e;
  }

  // Reads a whole game file through CEnFile; "<fail>" when it does not open.
  static std::string ReadGame(const char* path, int32_t source = eFILESOURCE_DEFAULT) {
    CEnFile* f = CEnFile::Create();
    if (!f->Open(path, "rb", source)) {
      f->Release();
      return "<fail>";
    }
    std::string out;
    char buf[7000];
    uint32_t n;
    while ((n = f->Read(buf, 1, sizeof(buf))) > 0) out.append(buf, n);
    f->Release();
    return out;
  }

  std::string m_dir;
  std::string m_oldCwd;
};

}  // namespace files_test
