// Game file objects: path resolution, modes, seeks, the valid-archive list
// and the text and number readers.
#include <gtest/gtest.h>

#include <memory>

#include "files_test_support.h"

namespace {

using files_test::Bytes;
using files_test::Errors;
using files_test::FilesEnv;

// Most tests go through OpenBytes or the inherited ReadGame; both work on files in the scratch
// folder.
class EnFileTest : public FilesEnv {
 protected:
  // Opens bytes as a game file from disk in the given mode.
  CEnFile* OpenBytes(const std::string& bytes, const char* mode = "rb") {
    // Each call overwrites the same in.dat, so release the previous file before opening the next.
    // The caller owns the returned object. A failed open is noted but the object is still
    // returned.
    Write("in.dat", bytes);
    CEnFile* f = CEnFile::Create();
    EXPECT_TRUE(f->Open("in.dat", mode, eFILESOURCE_DISK));
    return f;
  }
  // Writes each unit low byte first and without a byte order mark: U+00E9 becomes E9 00.
  static std::string Utf16(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
      out.push_back(static_cast<char>(c & 0xFF));
      out.push_back(static_cast<char>(c >> 8));
    }
    return out;
  }
};

// Files are added step by step so that each read has a single expected winner: platform with
// language, then platform, with language alone and the plain file behind them.
TEST_F(EnFileTest, PlatformVariantWinsOverLanguageVariant) {
  Write("Data/ITA/menu.bml", "language");
  Write("Data/PC_ORV/menu.bml", "platform");
  Write("Data/menu.bml", "plain");
  SetLanguageFolder("ITA");
  EXPECT_EQ(ReadGame("Data\\menu.bml", eFILESOURCE_DISK), "platform");
  Write("Data/PC_ORV/ITA/menu.bml", "both");
  EXPECT_EQ(ReadGame("Data\\menu.bml", eFILESOURCE_DISK), "both");
  SetLanguageFolder("");
  // Without a language folder the combined variant drops out. The upper-case path with forward
  // slashes must find the same file as the other spelling.
  EXPECT_EQ(ReadGame("DATA/MENU.BML", eFILESOURCE_DISK), "platform");
}

TEST_F(EnFileTest, ModeTexts) {
  Write("m.txt", "x");
  struct Case {
    const char* mode;
    bool readOnly;
    bool text;
  } cases[] = {{"rt", true, true}, {"rb", true, false}, {"r", true, true}, {"w", false, true},
               {"r+", false, true}, {"a", true, true}, {"RB", true, false}, {"_ERROR_", true, true}};
  for (const Case& c : cases) {
    CEnFile* f = CEnFile::Create();
    ASSERT_TRUE(f->Open("m.txt", c.mode, eFILESOURCE_DISK)) << c.mode;
    EXPECT_EQ(f->IsReadOnly(), c.readOnly) << c.mode;
    EXPECT_EQ(f->IsTextMode(), c.text) << c.mode;
    f->Release();
  }
}

TEST_F(EnFileTest, UpdateModeKeepsExistingContents) {
  Write("u.bin", "0123456789");
  CEnFile* f = CEnFile::Create();
  // Nothing is written between open and release, so a mode that truncated on open would show as
  // size 0 here and as an empty text below.
  ASSERT_TRUE(f->Open("u.bin", "r+b", eFILESOURCE_DISK));
  EXPECT_FALSE(f->IsReadOnly());
  EXPECT_EQ(f->GetSize(), 10);
  f->Release();
  EXPECT_EQ(ReadGame("u.bin", eFILESOURCE_DISK), "0123456789");
}

TEST_F(EnFileTest, WritableDiskFileSizeFollowsWrites) {
  ASSERT_EQ(mkdir("Data", 0755), 0);
  CEnFile* f = CEnFile::Create();
  ASSERT_TRUE(f->Open("Data\\new.sav", "wb", eFILESOURCE_DISK));
  EXPECT_FALSE(f->IsReadOnly());
  EXPECT_EQ(f->GetSize(), 0);
  EXPECT_EQ(f->Write("abcde", 1, 5), 5u);
  EXPECT_EQ(f->GetSize(), 5);
  // Write answers items, not bytes: "fg" as one item of 2 bytes gives 1, while the size grows from
  // 5 to 7. The size is right before the file is closed.
  EXPECT_EQ(f->Write("fg", 2, 1), 1u);
  EXPECT_EQ(f->GetSize(), 7);
  f->Release();
  EXPECT_EQ(ReadGame("Data\\new.sav", eFILESOURCE_DISK), "abcdefg");
}

TEST(GameStreams, BufferAndFakeStreams) {
  const char data[] = "0123456789";
  // The length of 10 leaves out the terminating zero. Seeks are clamped to 0..10 and still answer
  // true, so a caller has to look at Tell to learn where it landed.
  CKD_BufferWrapper b(data, 10);
  EXPECT_TRUE(b.Seek(-3));
  EXPECT_EQ(b.Tell(), 0);
  EXPECT_TRUE(b.Seek(15));
  EXPECT_EQ(b.Tell(), 10);
  b.Seek(8);
  char out[4];
  // From position 8 two bytes remain, so a request for four gives 2 and stops at the end.
  EXPECT_EQ(b.Read(out, 4), 2u);
  EXPECT_EQ(b.Tell(), 10);
  EXPECT_STREQ(b.GetName(), "BUFFER");
  CKD_FakeWrapper* fake = CKD_FakeWrapper::Instance();
  EXPECT_FALSE(fake->IsOpen());
  EXPECT_EQ(fake->Read(out, 4), 0u);
  EXPECT_STREQ(fake->GetName(), "FAKE");
  EXPECT_EQ(fake->PutString("x"), -1);
}

TEST_F(EnFileTest, SeekOrigins) {
  CEnFile* f = OpenBytes("0123456789");
  struct Case {
    int64_t offset;
    int origin;
    int64_t expect;
  } cases[] = {{4, 2, 6}, {20, 0, 10}, {-5, 0, 0}, {3, 0, 3}, {2, 1, 5}, {-9, 1, 0}, {0, 2, 10}, {1, 7, 10}};
  for (const Case& c : cases) {
    if (c.origin == 7) f->Seek(10, 0);
    EXPECT_TRUE(f->Seek(c.offset, c.origin));
    EXPECT_EQ(f->Tell(), c.expect) << c.offset << "," << c.origin;
  }
  EXPECT_TRUE(f->IsEOF());
  f->Release();
}

TEST_F(EnFileTest, ReadCountsWholeItems) {
  CEnFile* f = OpenBytes("abc1234567");
  f->Seek(3, 0);
  char buf[8];
  // Seven bytes remain after the seek, which makes three whole items of 2. An item size of 0 must
  // answer 0 and not divide by it.
  EXPECT_EQ(f->Read(buf, 2, 4), 3u);
  EXPECT_EQ(f->Read(buf, 0, 4), 0u);
  f->Release();
}

TEST_F(EnFileTest, PathWithoutFolderIsNeverLookedUpAsArchive) {
  Write("x.bin", "disk");
  // The archive is named by the path's folder, and "x.bin" has none, so no archive gets opened for
  // it.
  EXPECT_EQ(ReadGame("x.bin", eFILESOURCE_ARCHIVE), "<fail>");
  EXPECT_EQ(CMixerRTLib::GetOpenCount(), 0);
  Pack("Data.mix", {Entry("x.bin", Bytes("from archive")), Entry("Data\\y.bin", Bytes("y"))});
  EXPECT_EQ(ReadGame("Data\\y.bin", eFILESOURCE_ARCHIVE), "y");  // opens Data.mix
  // Data.mix stays open after the file read from it was released, so the same name that failed
  // above is now found. Such lookups depend on what was opened earlier.
  EXPECT_EQ(ReadGame("x.bin", eFILESOURCE_ARCHIVE), "from archive");  // now an open archive has it
}

TEST_F(EnFileTest, SourcesAndTheirOrder) {
  Write("Data/s.txt", "disk");
  Pack("Data.mix", {Entry("Data\\s.txt", Bytes("archive")), Entry("Data\\only.txt", Bytes("only"))});
  EXPECT_EQ(ReadGame("Data\\s.txt", eFILESOURCE_DISK_ARCHIVE), "disk");
  EXPECT_EQ(ReadGame("Data\\s.txt", eFILESOURCE_ARCHIVE_DISK), "archive");
  EXPECT_EQ(ReadGame("Data\\only.txt", eFILESOURCE_DISK_ARCHIVE), "only");
  EXPECT_EQ(ReadGame("Data\\only.txt", eFILESOURCE_DISK), "<fail>");
  // A source value outside the known ones fails the open; it does not fall back to the default.
  EXPECT_EQ(ReadGame("Data\\s.txt", 9), "<fail>");
  // A write mode never opens an archive entry.
  CEnFile* f = CEnFile::Create();
  EXPECT_FALSE(f->Open("Data\\only.txt", "r+b", eFILESOURCE_ARCHIVE));
  f->Release();
}

TEST_F(EnFileTest, MissingArchiveReachesTheErrorCallbackUnlessProbing) {
  SetDefaultFileSource(eFILESOURCE_ARCHIVE);
  EXPECT_FALSE(GameFileExists("Nowhere\\file.txt"));
  EXPECT_TRUE(Errors().empty());
  {
    // The probe works by lifetime: its block must end before the next lookup, or the error
    // expected there would be swallowed too.
    CFileProbeScope probe;
    EXPECT_EQ(ReadGame("Nowhere\\file.txt"), "<fail>");
  }
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(ReadGame("Nowhere\\file.txt"), "<fail>");
  EXPECT_EQ(Errors(), std::vector<std::string>{"Nowhere\\file.txt"});
  Pack("Data.mix", {Entry("Data\\here.txt", Bytes("h"))});
  EXPECT_TRUE(GameFileExists("Data\\here.txt"));
}

TEST_F(EnFileTest, EleventhOpenFileHasNoCacheAndFailsCleanly) {
  Write("f.txt", "abc");
  std::vector<CEnFile*> files;
  // Each open file holds one of the kFileCacheCount caches. Opening one more fails, but the object
  // stays usable: its read answers 0 without touching the null buffer, and it opens once a cache
  // is free.
  for (int i = 0; i < kFileCacheCount; ++i) {
    files.push_back(CEnFile::Create());
    ASSERT_TRUE(files.back()->Open("f.txt", "rb", eFILESOURCE_DISK)) << i;
  }
  CEnFile* extra = CEnFile::Create();
  EXPECT_FALSE(extra->Open("f.txt", "rb", eFILESOURCE_DISK));
  EXPECT_FALSE(extra->IsOpen());
  EXPECT_EQ(extra->Read(nullptr, 1, 1), 0u);
  files[3]->Release();
  EXPECT_TRUE(extra->Open("f.txt", "rb", eFILESOURCE_DISK));
  extra->Release();
  // files[3] was released above to free its cache, so it must be skipped here or it would be
  // released twice.
  for (int i = 0; i < kFileCacheCount; ++i)
    if (i != 3) files[i]->Release();
}

TEST_F(EnFileTest, ValidArchiveList) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
  } cases[] = {
      {"plain", "Data.mix\r\nData\\Tracks.mix\n", true},
      {"no final line end", "Data.mix", true},
      {"tabs", "A.mix\tB.mix", true},
      {"empty line first", "\r\nData.mix\r\n", false},
      {"name of 64 characters", std::string(60, 'a') + ".mix\n", false},
      {"258 characters", std::string(258, 'b') + "\n", false},
      {"65 names", [] {
         std::string s;
         for (int i = 0; i < 65; ++i) s += "N" + std::to_string(i) + ".mix\n";
         return s;
       }(),
       false},
  };
  for (const Case& c : cases) {
    Write("list.lst", c.text);
    EXPECT_EQ(CMixerRTLib::LoadValidLibs("list.lst"), c.ok) << c.name;
  }
  EXPECT_FALSE(CMixerRTLib::LoadValidLibs("missing.lst"));

  // Only listed archives are opened by lookups.
  Write("list.lst", "data\\tracks.mix\n");
  ASSERT_TRUE(CMixerRTLib::LoadValidLibs("list.lst"));
  // Names are stored in upper case, so the lower-case line in the list still matches the archive
  // Data/Tracks.mix.
  EXPECT_STREQ(CMixerRTLib::GetValidLib(0), "DATA\\TRACKS.MIX");
  Pack("Data.mix", {Entry("Data\\a.txt", Bytes("a"))});
  Pack("Data/Tracks.mix", {Entry("Data\\Tracks\\t.txt", Bytes("t"))});
  EXPECT_EQ(ReadGame("Data\\Tracks\\t.txt", eFILESOURCE_ARCHIVE), "t");
  // Data.mix exists and holds the entry; being absent from the list is what makes this fail.
  EXPECT_EQ(ReadGame("Data\\a.txt", eFILESOURCE_ARCHIVE), "<fail>");
}

TEST_F(EnFileTest, RamDriveHitIsServedFromMemory) {
  // Static, so that the lambda can name it without a capture (a capture would stop it from turning
  // into a plain function pointer) and so that the bytes outlive the call.
  static const char kData[] = "preloaded";
  SRamDriveHooks hooks = {
      [](const char* name, int64_t* size) -> const void* {
        if (std::string(name) != "Data\\pre.bin") return nullptr;
        *size = 9;
        return kData;
      },
      nullptr, nullptr, nullptr};
  SetRamDriveHooks(&hooks);
  // The hook compares with "Data\pre.bin", so the drive prefix has to be removed before it is
  // asked. No such file is on disk, hence the text can come from the hook alone.
  EXPECT_EQ(ReadGame("C:\\Data\\pre.bin", eFILESOURCE_DISK), "preloaded");
  CEnFile* f = CEnFile::Create();
  EXPECT_FALSE(f->Open("Data\\pre.bin", "rb", eFILESOURCE_DISK, true));  // skipping the drive
  f->Release();
  // hooks is a local variable and TearDown does not reset it, so it must be unhooked before the
  // test ends.
  SetRamDriveHooks(nullptr);
}

// ---------------------------------------------------------------- readers

TEST_F(EnFileTest, IntegersAcrossLineEndsInBothModes) {
  // The line end between the numbers must be skipped the same way whether or not the mode
  // translates it.
  for (const char* mode : {"rt", "rb"}) {
    CEnFile* f = OpenBytes("12\r\n34", mode);
    int32_t v = 0;
    EXPECT_TRUE(f->ReadInt(&v));
    EXPECT_EQ(v, 12) << mode;
    EXPECT_TRUE(f->ReadInt(&v));
    EXPECT_EQ(v, 34) << mode;
    EXPECT_FALSE(f->ReadInt(&v));
    f->Release();
  }
}

TEST_F(EnFileTest, NumberReaders) {
  CEnFile* f = OpenBytes("abc");
  int32_t v = 5;
  // Text that is no number answers true with 0 and consumes nothing: the second read gives the
  // same and 'a' is still next. A loop that waits for false would not get past it.
  EXPECT_TRUE(f->ReadInt(&v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(f->ReadInt(&v));
  EXPECT_EQ(f->GetChar(), 'a');
  f->Release();

  struct HexCase {
    const char* text;
    int32_t value;
    int next;
  } hex[] = {{"0x1F", 31, -1}, {"0y", 0, 'y'}, {"12", 0, '1'}, {"0", 0, -1}, {"  0XfF;", 255, ';'}};
  for (const HexCase& c : hex) {
    f = OpenBytes(c.text);
    int32_t h = 7;
    EXPECT_TRUE(f->ReadHex(&h));
    EXPECT_EQ(h, c.value) << c.text;
    EXPECT_EQ(f->GetChar(), c.next) << c.text;
    f->Release();
  }

  f = OpenBytes("-3.25;1e5 +7");
  float x = 0;
  EXPECT_TRUE(f->ReadFloat(&x));
  EXPECT_EQ(x, -3.25f);
  EXPECT_EQ(f->GetChar(), ';');
  EXPECT_TRUE(f->ReadFloat(&x));
  // Exponents are not read: "1e5" gives 1, leaves the e, and the 5 then reads as a number of its
  // own.
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(f->GetChar(), 'e');
  double d = 0;
  EXPECT_TRUE(f->ReadDouble(&d));  // "5" after the e
  EXPECT_EQ(d, 5.0);
  EXPECT_TRUE(f->ReadDouble(&d));
  EXPECT_EQ(d, 7.0);
  EXPECT_FALSE(f->ReadDouble(&d));
  f->Release();

  f = OpenBytes("010");
  EXPECT_TRUE(f->ReadInt(&v));
  EXPECT_EQ(v, 10);
  f->Release();
  f = OpenBytes(Utf16(u"010 0x1f 2.5"));
  EXPECT_TRUE(f->ReadIntT(&v));
  // The wide reader takes a leading 0 as octal, so "010" is 8, whereas ReadInt above gives 10 for
  // the same text.
  EXPECT_EQ(v, 8);
  EXPECT_TRUE(f->ReadHexT(&v));
  EXPECT_EQ(v, 31);
  EXPECT_TRUE(f->ReadFloatT(&x));
  EXPECT_EQ(x, 2.5f);
  EXPECT_FALSE(f->ReadIntT(&v));
  f->Release();

  // A number text longer than the 128-character buffer is cut, not overrun.
  f = OpenBytes(std::string(400, '7'));
  // Just the success is checked, as 400 digits do not fit an int32_t.
  EXPECT_TRUE(f->ReadInt(&v));
  f->Release();
}

TEST_F(EnFileTest, LinesWordsAndCharacters) {
  CEnFile* f = OpenBytes("abcdefgh\n");
  char buf[16];
  // The size includes the terminating zero, so 5 takes four characters. The rest of the line stays
  // for the next call, and the line end arrives as a piece of its own.
  ASSERT_NE(f->GetString(buf, 5), nullptr);
  EXPECT_STREQ(buf, "abcd");
  ASSERT_NE(f->GetString(buf, 5), nullptr);
  EXPECT_STREQ(buf, "efgh");
  ASSERT_NE(f->GetString(buf, 5), nullptr);
  EXPECT_STREQ(buf, "\n");
  EXPECT_EQ(f->GetString(buf, 5), nullptr);
  EXPECT_EQ(f->GetString(buf, 1), nullptr);
  f->Release();

  f = OpenBytes("one\r\ntwo\rX3", "rt");
  ASSERT_NE(f->GetString(buf, 16), nullptr);
  EXPECT_STREQ(buf, "one\n");
  ASSERT_NE(f->GetString(buf, 16), nullptr);
  EXPECT_STREQ(buf, "two\rX");
  f->Release();

  f = OpenBytes(std::string("\xE9\xFF", 2));
  // Characters come back as signed bytes: 0xE9 is 233 - 256 = -23. Since 0xFF equals the end
  // answer, arbitrary binary data needs Read instead.
  EXPECT_EQ(f->GetChar(), -23);
  EXPECT_EQ(f->GetChar(), -1);  // 0xFF reads like the end
  EXPECT_EQ(f->GetChar(), -1);
  f->Release();

  f = OpenBytes("  \tword1 word2\r\n\t x");
  EXPECT_TRUE(f->ReadWord(buf, 16));
  EXPECT_STREQ(buf, "word1");
  // A size of 3 stores two letters and leaves the rest, so the next call returns "rd2" as if it
  // were a new word.
  EXPECT_TRUE(f->ReadWord(buf, 3));
  EXPECT_STREQ(buf, "wo");
  EXPECT_TRUE(f->ReadWord(buf, 16));
  EXPECT_STREQ(buf, "rd2");
  char c;
  EXPECT_TRUE(f->ReadCharNB(&c));
  // By now the line end and the tab have been passed over, but the space has not: it counts as a
  // character here.
  EXPECT_EQ(c, ' ');
  EXPECT_EQ(f->Skip(" x", true), 1);
  EXPECT_FALSE(f->ReadWord(buf, 16));
  f->Release();

  f = OpenBytes(Utf16(u"h\u00e9llo w\r\n"));
  char16_t wbuf[16];
  EXPECT_TRUE(f->ReadWordT(wbuf, 16));
  EXPECT_EQ(std::u16string(wbuf), u"h\u00e9llo");
  // The word stops in front of the blank, which is still there to be read. In binary mode the line
  // then keeps both characters of its line end.
  EXPECT_EQ(f->GetCharT(), u' ');
  ASSERT_NE(f->GetStringT(wbuf, 16), nullptr);
  EXPECT_EQ(std::u16string(wbuf), u"w\r\n");
  EXPECT_EQ(f->GetCharT(), -1);
  f->Release();
}

TEST_F(EnFileTest, ReadTextStopsAndBounds) {
  CEnFile* f = OpenBytes("name=value");
  char buf[32];
  EXPECT_EQ(f->ReadText(buf, 32, "=", false, false), 4);
  EXPECT_STREQ(buf, "name");
  EXPECT_EQ(f->GetChar(), '=');
  EXPECT_EQ(f->ReadText(buf, 3, "=", false, false), 2);  // full buffer ends the text
  EXPECT_STREQ(buf, "va");
  EXPECT_EQ(f->ReadText(buf, 0, "", false, true), 0);  // a buffer needs a size
  // With a null buffer and size -1 the text is counted but not stored: "lue" is left, so 3.
  EXPECT_EQ(f->ReadText(nullptr, -1, "", false, false), 3);
  f->Release();
}

}  // namespace
