// The game's file system behind the engine's file functions, and packed
// folders read back through it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "files_test_support.h"
#include "gamelib/files/MixFolderPacker.h"
#include "orv/FileSystemPC.h"

namespace {

using files_test::Bytes;
using files_test::Errors;
using files_test::FilesEnv;

class MixerFileSystemTest : public FilesEnv {
 protected:
  static uint8_t KindOf(ORV::GFile* f) { return reinterpret_cast<SGameFileHandle*>(f)->m_uKind; }
};

TEST_F(MixerFileSystemTest, InstalledAsCurrentFileSystem) {
  CMixerFileSystem* fs = GetMixerFileSystem();
  ASSERT_NE(fs, nullptr);
  EXPECT_EQ(ORV::GetCurrentFileSystem(), fs);
  EXPECT_NE(fs->GetPreviousFileSystem(), nullptr);
  EXPECT_TRUE(HasFileCache());
  AllocStaticResources();  // a second call changes nothing
  EXPECT_EQ(GetMixerFileSystem(), fs);
}

TEST_F(MixerFileSystemTest, SixteenHandles) {
  Write("h.txt", "x");
  std::vector<ORV::GFile*> files;
  // Ten game files (one cache each) and six native write handles.
  for (int i = 0; i < 10; ++i) files.push_back(ORV::fopen("h.txt", ORV::GFILEOPENMODE_READ));
  for (int i = 0; i < 6; ++i)
    files.push_back(ORV::fopen(("w" + std::to_string(i)).c_str(), ORV::GFILEOPENMODE_WRITE));
  for (ORV::GFile* f : files) ASSERT_NE(f, nullptr);
  EXPECT_EQ(ORV::fopen("w9", ORV::GFILEOPENMODE_WRITE), nullptr);
  EXPECT_EQ(ORV::fclose(files[12]), 0);
  ORV::GFile* again = ORV::fopen("w9", ORV::GFILEOPENMODE_WRITE);
  EXPECT_EQ(again, files[12]);
  files[12] = again;
  for (ORV::GFile* f : files) ORV::fclose(f);
}

TEST_F(MixerFileSystemTest, RoutingByMode) {
  Write("r.txt", "read me");
  struct Case {
    uint32_t mode;
    const char* name;
    uint8_t kind;
  } cases[] = {{1, "r.txt", 1}, {2, "new2.txt", 0}, {4, "new4.txt", 0}, {8, "new8.txt", 0}, {16, "r.txt", 1}};
  for (const Case& c : cases) {
    ORV::GFile* f = ORV::fopen(c.name, static_cast<ORV::eGFILEOPENMODE>(c.mode));
    ASSERT_NE(f, nullptr) << c.mode;
    EXPECT_EQ(KindOf(f), c.kind) << c.mode;
    if (c.mode == 16) {
      // "_ERROR_": a read-only game file in text mode.
      CEnFile* game = static_cast<CEnFile*>(reinterpret_cast<SGameFileHandle*>(f)->m_pFile);
      EXPECT_TRUE(game->IsReadOnly());
      EXPECT_TRUE(game->IsTextMode());
    }
    ORV::fclose(f);
  }
  // Mode 22 goes to the previous file system, which refuses it (a game file
  // would have opened r.txt).
  EXPECT_EQ(ORV::fopen("r.txt", static_cast<ORV::eGFILEOPENMODE>(22)), nullptr);
  // Mode 2 created its file on disk; mode 1 of a missing file fails.
  EXPECT_EQ(ReadGame("new2.txt", eFILESOURCE_DISK), "");
  EXPECT_EQ(ORV::fopen("missing.txt", ORV::GFILEOPENMODE_READ), nullptr);
  // Writing through the game file system reaches the disk.
  ORV::GFile* w = ORV::fopen("out.txt", "wb");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(ORV::fprintf(w, "%s=%d\n", "lap", 3), 6u);
  EXPECT_EQ(ORV::fputs("end", w), 0);
  ORV::fclose(w);
  EXPECT_EQ(ReadGame("out.txt", eFILESOURCE_DISK), "lap=3\nend");
}

TEST_F(MixerFileSystemTest, GameFileOperations) {
  Write("g.txt", "0123456789");
  ORV::GFile* f = ORV::fopen("g.txt", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ORV::fsize(f), 10);
  // Seek offsets keep all 64 bits: past 4 GiB clamps to the end, it does
  // not wrap to a small offset.
  EXPECT_EQ(ORV::fseek(f, (int64_t(1) << 32) + 3, 0), 0);
  EXPECT_EQ(ORV::ftell(f), 10);
  EXPECT_NE(ORV::_feof(f), 0);
  // Origin 2 follows stdio for engine callers: end + offset.
  EXPECT_EQ(ORV::fseek(f, -4, 2), 0);
  EXPECT_EQ(ORV::ftell(f), 6);
  char buf[16];
  EXPECT_EQ(ORV::fread(buf, 1, 16, f), 4u);
  // Extreme offsets clamp to the file instead of overflowing.
  struct {
    int64_t offset;
    int origin;
    int64_t at;
  } extremes[] = {{INT64_MIN, 2, 0}, {INT64_MAX, 2, 10}, {INT64_MAX, 1, 10}, {INT64_MIN, 1, 0}};
  for (const auto& e : extremes) {
    EXPECT_EQ(ORV::fseek(f, 5, 0), 0);
    EXPECT_EQ(ORV::fseek(f, e.offset, e.origin), 0);
    EXPECT_EQ(ORV::ftell(f), e.at) << e.offset << " from " << e.origin;
  }
  EXPECT_EQ(ORV::fseek(f, 0, 0), 0);
  ASSERT_NE(ORV::fgets(buf, 1, f), nullptr);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(ORV::ftell(f), 0);
  ASSERT_NE(ORV::fgets(buf, 5, f), nullptr);
  EXPECT_STREQ(buf, "0123");
  EXPECT_EQ(ORV::fwrite("x", 1, 1, f), 0u);  // game files are read-only
  EXPECT_EQ(ORV::fputs("x", f), -1);
  EXPECT_EQ(ORV::fclose(f), 0);

  Write("lines.txt", "a\nbc\n");
  f = ORV::fopen("lines.txt", "r");
  ASSERT_NE(ORV::fgets(buf, 16, f), nullptr);
  EXPECT_STREQ(buf, "a\n");
  ASSERT_NE(ORV::fgets(buf, 16, f), nullptr);
  EXPECT_STREQ(buf, "bc\n");
  EXPECT_EQ(ORV::fgets(buf, 16, f), nullptr);
  ORV::fclose(f);

  Write("empty.txt", "");
  f = ORV::fopen("empty.txt", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ORV::fgets(buf, 16, f), nullptr);
  ORV::fclose(f);
}

TEST_F(MixerFileSystemTest, DestroyAndInitializeAgainRestoreThePrevious) {
  // A second game file system installed "into an engine" over the first.
  CMixerFileSystem* first = GetMixerFileSystem();
  auto second = std::make_unique<CMixerFileSystem>();
  second->SetEngine(reinterpret_cast<ORV::CEngine*>(first));  // any engine: only installation matters
  second->Initialize();
  EXPECT_EQ(ORV::GetCurrentFileSystem(), second.get());
  EXPECT_EQ(second->GetPreviousFileSystem(), first);
  second->Destroy();
  EXPECT_EQ(ORV::GetCurrentFileSystem(), first);
  second->Initialize();
  EXPECT_EQ(second->GetPreviousFileSystem(), first);
  second->Destroy();

  // Through an engine's setter when the shell installed one.
  static ORV::IFileSystem* s_engineFs;
  s_engineFs = first;
  SetEngineFileSystemInstaller([](ORV::CEngine*, ORV::IFileSystem* fs) {
    ORV::IFileSystem* previous = s_engineFs;
    s_engineFs = fs;
    return previous;
  });
  second->Initialize();
  EXPECT_EQ(s_engineFs, second.get());
  EXPECT_EQ(second->GetPreviousFileSystem(), first);
  second->Destroy();
  EXPECT_EQ(s_engineFs, first);
  SetEngineFileSystemInstaller(nullptr);
}

TEST_F(MixerFileSystemTest, ReadProgressHookAfter4096Bytes) {
  static int s_calls;
  s_calls = 0;
  SetReadProgressCallback([] { ++s_calls; });
  EnableReadProgress(true);
  Write("p.bin", std::string(20000, 'p'));
  CEnFile* f = CEnFile::Create();
  ASSERT_TRUE(f->Open("p.bin", "rb", eFILESOURCE_DISK));
  std::vector<char> buf(5000);
  EXPECT_EQ(f->Read(buf.data(), 1, 4096), 4096u);
  EXPECT_EQ(s_calls, 0);
  EXPECT_EQ(f->Read(buf.data(), 1, 1), 1u);
  EXPECT_EQ(s_calls, 1);
  EXPECT_EQ(f->Read(buf.data(), 1, 4096), 4096u);
  EXPECT_EQ(s_calls, 1);
  EnableReadProgress(false);
  EXPECT_EQ(f->Read(buf.data(), 1, 4097), 4097u);
  EXPECT_EQ(s_calls, 1);
  f->Release();
  SetReadProgressCallback(nullptr);
}

TEST_F(MixerFileSystemTest, StartUpWithTheArchiveList) {
  Pack("Data.mix", {Entry("Data\\cfg.xml", Bytes("<cfg/>"))});
  Write("mixfiles.lst", "Data.mix\r\n");
  SetDefaultFileSource(eFILESOURCE_DISK);
  ASSERT_TRUE(CMixerRTLib::LoadValidLibs("mixfiles.lst"));
  SetDefaultFileSource(eFILESOURCE_ARCHIVE);
  ORV::GFile* f = ORV::fopen("DATA\\CFG.XML", "rb");
  ASSERT_NE(f, nullptr);
  char buf[16] = {};
  EXPECT_EQ(ORV::fread(buf, 1, 16, f), 6u);
  EXPECT_STREQ(buf, "<cfg/>");
  ORV::fclose(f);
  Write("mixfiles.lst", "\nData.mix");
  EXPECT_FALSE(CMixerRTLib::LoadValidLibs("mixfiles.lst"));
}

// A folder packed with the project's packer reads back byte-identical
// through the engine's file functions, by every mix of case and separator.
TEST_F(MixerFileSystemTest, PackedFolderReadsBackByEveryCaseAndSeparator) {
  struct File {
    std::string path;
    std::vector<uint8_t> data;
  };
  std::vector<File> files = {
      {"Data/Config/Game.xml", Bytes("<game version=\"1\"/>")},
      {"Data/Config/empty.bin", {}},
      {"Data/Tracks/Misano/Grid.dds", files_test::Pattern(150000, 11)},
      {"Data/Tracks/Misano/track.txt", files_test::TextLike(90000)},
      {"Data/readme.TXT", files_test::TextLike(300)},
  };
  for (const File& f : files) WriteBytes(f.path, f.data);
  SMixPackOptions options;
  std::vector<SMixWriterEntry> packed;
  std::string error;
  ASSERT_TRUE(PackFolderToMix(".", "Data", "Data.mix", options, &packed, &error)) << error;
  ASSERT_EQ(packed.size(), files.size());
  bool anyCompressed = false, anyStored = false;
  for (const SMixWriterEntry& e : packed) {
    anyCompressed |= e.m_eKind == EMixEntryKind::Compressed;
    anyStored |= e.m_eKind == EMixEntryKind::Stored;
  }
  EXPECT_TRUE(anyCompressed);
  EXPECT_TRUE(anyStored);
  // The loose files go away: only the archive can serve them now.
  ASSERT_EQ(system("rm -rf Data"), 0);
  SetDefaultFileSource(eFILESOURCE_ARCHIVE);

  for (const File& f : files) {
    for (int variant = 0; variant < 4; ++variant) {
      std::string p = f.path;
      for (char& c : p) {
        if (c == '/' && (variant & 1)) c = '\\';
        if (variant & 2) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        else if (variant == 0) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      ORV::GFile* g = ORV::fopen(p.c_str(), "rb");
      ASSERT_NE(g, nullptr) << p;
      EXPECT_EQ(ORV::fsize(g), static_cast<int64_t>(f.data.size())) << p;
      std::vector<uint8_t> got(f.data.size() + 1);
      uint32_t n = ORV::fread(got.data(), 1, static_cast<unsigned>(got.size()), g);
      got.resize(n);
      EXPECT_TRUE(got == f.data) << p;
      if (variant == 3 && !f.data.empty()) {
        // Byte by byte from the start gives the same bytes.
        ORV::fseek(g, 0, 0);
        std::vector<uint8_t> one;
        for (int c; (c = ORV::fread(&n, 1, 1, g)) == 1;) one.push_back(static_cast<uint8_t>(n));
        EXPECT_TRUE(one == f.data) << p;
      }
      ORV::fclose(g);
    }
  }
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
