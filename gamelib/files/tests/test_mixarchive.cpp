// Mix archives: catalogue, archive table, entry streams and damaged files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "files_test_support.h"
#include "gamelib/files/FileWrappers.h"
#include "gamelib/files/LzwEncoder.h"
#include "gamelib/files/MixInspector.h"

namespace {

using files_test::Bytes;
using files_test::Errors;
using files_test::FilesEnv;
using files_test::Pattern;
using files_test::TextLike;

// Archives used through the game are real files here. Pack, Write and plain calls such as truncate
// take the same relative names, so the files lie in the working folder. Tests that need no file on
// disk use plain TEST instead.
class MixArchiveTest : public FilesEnv {};

TEST(MixNameHash, KnownValues) {
  // The empty name hashes like one zero word: 0 - 0x30303030 wraps to 0xCFCFCFD0 in 32 bits.
  EXPECT_EQ(NameHash(""), 0xCFCFCFD0u);
  EXPECT_EQ(NameHash("A"), 0x41u - 0x30303030u);
  EXPECT_EQ(NameHash("a"), NameHash("A"));
  // Two words: "ABCD" then "E": (0x44434241 - 0x30303030) + (0x45 - 0x30303030) * 0x2F2F2F2F.
  uint32_t expect = (0x44434241u - 0x30303030u) + (0x45u - 0x30303030u) * 0x2F2F2F2Fu;
  // Letters are folded to upper case before they are packed into words, first character in the
  // lowest byte, so "abcd" becomes 0x44434241.
  EXPECT_EQ(NameHash("abcdE"), expect);
  // The split is not in the middle: six characters would halve to three and three, but the first
  // part takes four, a whole hash word.
  SHashPair h = HashHalves("abcdef");  // parts of 4 and 2 characters
  EXPECT_EQ(h.m_uFirst, NameHash("abcd"));
  EXPECT_EQ(h.m_uSecond, NameHash("ef"));
}

// A name from an archive becomes a path below the output folder or is refused. Both separators are
// accepted and "." parts drop out; a ".." part, a leading separator, a drive letter and a name
// with nothing left are refused.
TEST(MixTool, ExtractedNamesStayInTheOutputFolder) {
  struct Case {
    const char* name;
    const char* rel;  // null: refused
  } cases[] = {{"Data\\a.txt", "Data/a.txt"}, {"Data/./b\\c.bin", "Data/b/c.bin"}, {"x", "x"},
               {"..\\evil", nullptr}, {"Data\\..\\..\\evil", nullptr}, {"\\abs", nullptr},
               {"/abs", nullptr}, {"C:\\x", nullptr}, {"", nullptr}, {"\\", nullptr}};
  for (const Case& c : cases) {
    std::string rel;
    bool ok = MixNameToRelativePath(c.name, &rel);
    EXPECT_EQ(ok, c.rel != nullptr) << c.name;
    if (ok && c.rel) {
      EXPECT_EQ(rel, c.rel) << c.name;
    }
  }
}

// The packer's extraction decodes compressed entries whole: an entry larger
// than one decoding piece comes back byte-identical, and a size word larger
// than what the code stream yields is an error, not a block of that size.
// The writer stores no name a reader refuses: "mix pack ROOT .." would
// otherwise store "..\Sub\file".
TEST(MixTool, WriterRefusesNamesThatLeaveTheArchiveFolder) {
  for (const char* name : {"..\\Sub\\big.ext", "Data\\..\\..\\x", "\\abs", "/abs", "C:\\x", "\\", "."}) {
    SMixWriterEntry e;
    e.m_sName = name;
    // The contents are valid, so the name alone can be the reason for the refusal.
    e.m_aData = Bytes("x");
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_FALSE(BuildMixArchive({e}, &image, &error)) << name;
    // The message has to quote the refused name, so that whoever packs a folder can find the file.
    EXPECT_NE(error.find(name), std::string::npos) << error;
  }
}

// Listing reads the header and the table only, and a path that is no
// regular file (a folder, a device) is an error, not an abort.
TEST_F(MixArchiveTest, LargeStoredEntriesStartOnAPage) {
  // Small and compressed entries follow one another; a stored entry of
  // 64 KiB or more starts on a 4 KiB boundary, and every entry reads back.
  const std::vector<uint8_t> small = Pattern(1234, 1), big = Pattern(70000, 2), text = TextLike(90000);
  std::vector<uint8_t> image;
  std::string error;
  // The text entry is larger than 64 KiB before compression but is not stored, so it must not be
  // aligned.
  ASSERT_TRUE(BuildMixArchive({Entry("Data\\small.bin", small), Entry("Data\\big.bin", big),
                               Entry("Data\\text.txt", text, EMixEntryKind::Compressed)},
                              &image, &error))
      << error;
  std::vector<SMixTableEntry> table;
  ASSERT_TRUE(ReadMixTable(image, &table, &error)) << error;
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].m_oRecord.m_uDataOffset, kMixHeaderSize);
  // With a 16-byte header the small entry ends at 16 + 1234 = 1250, and the first page boundary
  // after that is 4096.
  EXPECT_EQ(table[1].m_oRecord.m_uDataOffset % kMixEntryAlignment, 0u);
  // No padding before the compressed entry: with big at 4096 it starts at 4096 + 70000 = 74096,
  // which is no multiple of 4096.
  EXPECT_EQ(table[2].m_oRecord.m_uDataOffset, table[1].m_oRecord.m_uDataOffset + big.size());
  const std::vector<uint8_t>* contents[] = {&small, &big, &text};
  for (size_t i = 0; i < 3; ++i) {
    std::vector<uint8_t> out;
    ASSERT_TRUE(ExtractMixEntry(image, table[i].m_oRecord, &out, &error)) << error;
    EXPECT_TRUE(out == *contents[i]) << i;
  }
}

TEST_F(MixArchiveTest, TableIsReadFromTheFileAndFoldersAreRefused) {
  std::vector<uint8_t> big = Pattern(1 << 20, 5);
  Pack("Big.mix", {Entry("Data\\big.bin", big), Entry("Data\\small.txt", Bytes("abc"))});
  std::vector<SMixTableEntry> entries;
  std::string error;
  ASSERT_TRUE(ReadMixTableFromFile("Big.mix", &entries, &error)) << error;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].m_sName, "Data\\big.bin");
  EXPECT_EQ(entries[0].m_oRecord.m_uSize, big.size());
  EXPECT_EQ(entries[1].m_sName, "Data\\small.txt");
  // A folder may carry an archive's extension, so the name alone does not show that the path can
  // be read.
  mkdir("folder.mix", 0755);
  std::vector<uint8_t> image;
  for (const char* path : {"folder.mix", "/dev/null", "missing.mix"}) {
    EXPECT_FALSE(ReadMixTableFromFile(path, &entries, &error)) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_FALSE(ReadRegularFile(path, &image, &error)) << path;
  }
  // The magic is right but the file ends after it, so the length has to be checked before the
  // count and table offset are read.
  Write("short.mix", "MIX1");
  EXPECT_FALSE(ReadMixTableFromFile("short.mix", &entries, &error));
  EXPECT_EQ(error, "file shorter than the header");
}

TEST(MixTool, ExtractsCompressedEntriesAndRefusesInflatedSizes) {
  // 3 MiB of text, so that decoding takes more than one piece.
  std::vector<uint8_t> data = TextLike(3u << 20);
  std::vector<uint8_t> codes;
  LzwEncode(data.data(), data.size(), &codes);
  std::vector<uint8_t> image(codes);
  // The image is the bare code stream without header or table, so the record is made by hand: data
  // at offset 0, then the length of the codes and the length of the decoded text.
  SEntryRecord r{0, static_cast<uint32_t>(codes.size()), static_cast<uint32_t>(data.size()), 1, 0};
  std::vector<uint8_t> out;
  std::string error;
  ASSERT_TRUE(ExtractMixEntry(image, r, &out, &error)) << error;
  EXPECT_TRUE(out == data);
  // Claims almost 4 GiB for a stream that yields 3 MiB. Extraction must fail, and the output may
  // hold no more than was really decoded.
  r.m_uSize = 0xFFFFFFF0u;
  EXPECT_FALSE(ExtractMixEntry(image, r, &out, &error));
  EXPECT_LE(out.size(), data.size());
  EXPECT_FALSE(error.empty());
}

TEST_F(MixArchiveTest, SamePathInOtherCaseIsOneArchiveWithTwoUsers) {
  Pack("Data.mix", {Entry("Data\\a.txt", Bytes("A"))});
  CMixerRTLib* a = CMixerRTLib::Open("Data.mix");
  ASSERT_NE(a, nullptr);
  CMixerRTLib* b = CMixerRTLib::Open("DATA.MIX");
  EXPECT_EQ(a, b);
  // Each Open adds a user to the shared object, so each needs its own ReleaseUser.
  EXPECT_EQ(a->GetUsers(), 2);
  a->ReleaseUser();
  b->ReleaseUser();
  // An archive without users stays open as idle. It is closed by ResetCache or when another
  // archive needs its place.
  EXPECT_EQ(CMixerRTLib::GetOpenCount(), 1);
}

TEST_F(MixArchiveTest, TenArchivesInUseLeaveNoRoomAndAnIdleOneIsClosed) {
  std::vector<CMixerRTLib*> libs;
  for (int i = 0; i < 11; ++i) Pack("A" + std::to_string(i) + ".mix", {Entry("x.bin", Bytes("x"))});
  for (int i = 0; i < 10; ++i) {
    libs.push_back(CMixerRTLib::Open(("A" + std::to_string(i) + ".mix").c_str()));
    ASSERT_NE(libs.back(), nullptr);
  }
  EXPECT_EQ(CMixerRTLib::Open("A10.mix"), nullptr);  // all ten in use: the open fails cleanly
  EXPECT_EQ(CMixerRTLib::GetOpenCount(), 10);
  // Only an archive without users can make room. The next open closes this one, so libs[4] must
  // not be used any more and the release loop below skips it.
  libs[4]->ReleaseUser();
  CMixerRTLib* eleventh = CMixerRTLib::Open("A10.mix");
  ASSERT_NE(eleventh, nullptr);
  // Still ten: the eleventh took the idle archive's place instead of adding one.
  EXPECT_EQ(CMixerRTLib::GetOpenCount(), 10);
  // A4 was the idle one: opening it again makes a new object.
  for (int i = 0; i < 10; ++i)
    if (i != 4) libs[i]->ReleaseUser();
  eleventh->ReleaseUser();
  CMixerRTLib::ResetCache();
  EXPECT_EQ(CMixerRTLib::GetOpenCount(), 0);
  // Closed archives must have returned all their nodes; a pool below its full count here means a
  // leak in closing, including the close that made room for A10.
  EXPECT_EQ(PoolFreeFileNodes(), kPoolFileNodes);
  EXPECT_EQ(PoolFreeDirNodes(), kPoolDirNodes);
}

TEST_F(MixArchiveTest, EntriesDifferingOnlyInCaseCollideAndTheFirstWins) {
  // Both entries are written to the archive; the clash appears at lookup, where the names are
  // equal once case is ignored.
  Pack("Data.mix", {Entry("Data\\Menu.txt", Bytes("first")), Entry("DATA\\menu.TXT", Bytes("second"))});
  EXPECT_EQ(ReadGame("Data\\menu.txt", eFILESOURCE_ARCHIVE), "first");
}

TEST_F(MixArchiveTest, SlashAndBackslashFindTheSameEntry) {
  // One entry is written with each separator and then read with the other; the last read mixes
  // both, along with the case.
  Pack("Data.mix", {Entry("Data/Sub/fwd.txt", Bytes("fwd")), Entry("Data\\Sub\\back.txt", Bytes("back"))});
  EXPECT_EQ(ReadGame("Data\\Sub\\fwd.txt", eFILESOURCE_ARCHIVE), "fwd");
  EXPECT_EQ(ReadGame("Data/Sub/back.txt", eFILESOURCE_ARCHIVE), "back");
  EXPECT_EQ(ReadGame("data/SUB\\Back.TXT", eFILESOURCE_ARCHIVE), "back");
}

TEST_F(MixArchiveTest, ArchiveLookupGoesFromTheInnermostFolderOut) {
  // All three archives hold the same full entry name, so only the place of the archive decides
  // which contents are returned.
  Pack("Data.mix", {Entry("Data\\Tracks\\Misano\\grid.dds", Bytes("outer"))});
  Pack("Data/Tracks.mix", {Entry("Data\\Tracks\\Misano\\grid.dds", Bytes("middle"))});
  EXPECT_EQ(ReadGame("Data\\Tracks\\Misano\\grid.dds", eFILESOURCE_ARCHIVE), "middle");
  // Closes the idle archives, so the next lookup starts afresh with the new innermost archive in
  // place.
  CMixerRTLib::ResetCache();
  Pack("Data/Tracks/Misano.mix", {Entry("Data\\Tracks\\Misano\\grid.dds", Bytes("inner"))});
  EXPECT_EQ(ReadGame("Data\\Tracks\\Misano\\grid.dds", eFILESOURCE_ARCHIVE), "inner");
}

TEST_F(MixArchiveTest, TableOffsetAtFileSizeIsReportedOnce) {
  // The smallest header: magic at 0, entry count at 4 and table offset at 8, both little-endian,
  // the rest zero.
  std::vector<uint8_t> image(16, 0);
  std::memcpy(image.data(), "MIX1", 4);
  image[4] = 1;   // one entry...
  image[8] = 16;  // ...in a table that starts at the end of the file
  WriteBytes("Bad.mix", image);
  CMixerRTLib* lib = CMixerRTLib::Open("Bad.mix");
  // Damage does not make Open fail. The caller gets an object with the entries that could be used,
  // here none, and the error is raised through the report.
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->GetEntryCount(), 0);
  EXPECT_EQ(Errors(), std::vector<std::string>{"Mix file damaged!"});
  lib->ReleaseUser();
}

TEST_F(MixArchiveTest, DamagedTablesAreReportedAndReadSafely) {
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(BuildMixArchive({Entry("Data\\a.txt", Bytes("hello")), Entry("Data\\b.txt", Bytes("world"))}, &good, &error));
  // Reads just the low two bytes of the table offset, enough for an archive of two five-byte
  // entries.
  const uint32_t table = good[8] | good[9] << 8;
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    // How many entries remain usable after the damage.
    int entries;
  };
  std::vector<Case> cases;
  {
    auto img = good;
    // An entry starts with a four-byte name length; these two bytes make it 65535.
    img[table] = 0xFF;  // name length far beyond the 260-byte buffer
    img[table + 1] = 0xFF;
    cases.push_back({"huge name length", img, 0});
  }
  {
    auto img = good;
    // The count becomes 0x7FFFFFFF, the largest positive value. Reading has to stop at the end of
    // the table and keep the two real entries.
    img[4] = 0xFF;  // count much larger than the table
    img[5] = 0xFF;
    img[6] = 0xFF;
    img[7] = 0x7F;
    cases.push_back({"count past the end", img, 2});
  }
  {
    auto img = good;
    // The table is the last thing in the file, so the cut falls in the second entry and the first
    // stays whole.
    img.resize(img.size() - 10);  // table cut short
    cases.push_back({"truncated table", img, 1});
  }
  {
    auto img = good;
    // Skips the four length bytes and the 11 bytes of "Data\a.txt" with its terminator, which
    // leads to the data offset. With the next three bytes at 0xFF the offset lies close to 4 GiB.
    img[table + 4 + 11] ^= 0x40;  // the first entry's data offset points far past the end
    img[table + 4 + 11 + 1] = 0xFF;
    img[table + 4 + 11 + 2] = 0xFF;
    img[table + 4 + 11 + 3] = 0xFF;
    cases.push_back({"data offset outside the file", img, 1});
  }
  {
    // Ten bytes keep the magic and the count but cut the table offset in two.
    auto img = std::vector<uint8_t>(good.begin(), good.begin() + 10);
    cases.push_back({"shorter than the header", img, 0});
  }
  {
    auto img = good;
    std::memset(&img[4], 0xFF, 4);  // count -1: once taken for an empty archive
    cases.push_back({"negative count", img, 0});
  }
  {
    auto img = good;
    img[3] = '2';
    cases.push_back({"no magic", img, 0});
  }
  for (const Case& c : cases) {
    // The error list is shared, so it is emptied for each case; the check below wants exactly one
    // report per damaged file.
    Errors().clear();
    WriteBytes("Dmg.mix", c.image);
    CMixerRTLib* lib = CMixerRTLib::Open("Dmg.mix");
    ASSERT_NE(lib, nullptr) << c.name;
    EXPECT_EQ(Errors(), std::vector<std::string>{"Mix file damaged!"}) << c.name;
    EXPECT_EQ(lib->GetEntryCount(), c.entries) << c.name;
    lib->ReleaseUser();
    // Every case rewrites the same file name. Without this the next Open would find the idle
    // archive of the previous case and not read the new image.
    CMixerRTLib::ResetCache();
  }
}

// The inspector behind "mix list" refuses what the game refuses, and both
// take the writer's empty archive.
TEST_F(MixArchiveTest, EmptyArchiveOpensAndDamagedHeadersAreRefused) {
  std::vector<uint8_t> empty;
  std::string error;
  ASSERT_TRUE(BuildMixArchive({}, &empty, &error));
  WriteBytes("Empty.mix", empty);
  CMixerRTLib* lib = CMixerRTLib::Open("Empty.mix");
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->GetEntryCount(), 0);
  // A count of zero is valid and raises no error, unlike the count of -1 below.
  EXPECT_TRUE(Errors().empty());
  lib->ReleaseUser();
  std::vector<SMixTableEntry> table;
  EXPECT_TRUE(ReadMixTable(empty, &table, &error)) << error;
  EXPECT_TRUE(ReadMixTableFromFile("Empty.mix", &table, &error)) << error;

  std::vector<uint8_t> good;
  ASSERT_TRUE(BuildMixArchive({Entry("Data\\a.txt", Bytes("hello"))}, &good, &error));
  auto negative = good;
  std::memset(&negative[4], 0xFF, 4);
  auto unmarked = good;
  unmarked[0] = 'X';
  // Each bad image goes through both readers, from memory and from the file, since they have to
  // agree.
  for (const auto& image : {negative, unmarked}) {
    EXPECT_FALSE(ReadMixTable(image, &table, &error));
    WriteBytes("Bad.mix", image);
    EXPECT_FALSE(ReadMixTableFromFile("Bad.mix", &table, &error));
  }
}

TEST_F(MixArchiveTest, EntryStreamReadsWithinItsEntry) {
  std::vector<uint8_t> data = Pattern(100, 5);
  // The neighbours hold other patterns, so a stream that leaves its entry at either end would
  // deliver wrong bytes instead of failing quietly.
  Pack("E.mix", {Entry("pre.bin", Pattern(33, 1)), Entry("e.bin", data), Entry("post.bin", Pattern(50, 2))});
  CMixerRTLib* lib = CMixerRTLib::Open("E.mix");
  ASSERT_NE(lib, nullptr);
  IFileWrapper* s = OpenArchiveEntry(lib, "e.bin", true);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(OpenArchiveEntry(lib, "e.bin", false), nullptr);  // archive entries are read-only
  EXPECT_TRUE(s->IsStoredArchiveEntry());
  // One use from Open and one held by the stream, which keeps the archive open while it is read.
  // The refused open above must not leave a use behind.
  EXPECT_EQ(lib->GetUsers(), 2);
  EXPECT_TRUE(s->Seek(90));
  uint8_t buf[50];
  // Position 90 of 100 leaves 10 bytes, so a request for 50 comes back short instead of running on
  // into post.bin.
  EXPECT_EQ(s->Read(buf, 50), 10u);
  EXPECT_EQ(s->Tell(), 100);
  EXPECT_EQ(0, std::memcmp(buf, data.data() + 90, 10));
  EXPECT_EQ(s->Read(buf, 50), 0u);
  // A seek before the start is moved to 0 and still counts as a success.
  EXPECT_TRUE(s->Seek(-4));
  EXPECT_EQ(s->Tell(), 0);
  s->Release();
  EXPECT_EQ(lib->GetUsers(), 1);
  lib->ReleaseUser();
}

TEST_F(MixArchiveTest, CompressedEntryInOneBytePiecesEqualsOneRead) {
  std::vector<uint8_t> data = TextLike(20000);
  Pack("C.mix", {Entry("c.txt", data, EMixEntryKind::Compressed)});
  CMixerRTLib* lib = CMixerRTLib::Open("C.mix");
  ASSERT_NE(lib, nullptr);
  // Two streams on one entry, each with its own position and decoder state, so reading one does
  // not disturb the other.
  IFileWrapper* whole = OpenArchiveEntry(lib, "c.txt", true);
  IFileWrapper* bytes = OpenArchiveEntry(lib, "C.TXT", true);
  ASSERT_TRUE(whole && bytes);
  EXPECT_TRUE(whole->IsCompressed());
  EXPECT_FALSE(whole->IsStoredArchiveEntry());
  // Asks for ten bytes more than the entry has, to show that the read stops at the decoded size.
  std::vector<uint8_t> a(data.size() + 10), b;
  EXPECT_EQ(whole->Read(a.data(), static_cast<uint32_t>(a.size())), data.size());
  a.resize(data.size());
  uint8_t c;
  while (bytes->Read(&c, 1) == 1) b.push_back(c);
  EXPECT_EQ(a, data);
  EXPECT_EQ(b, data);
  whole->Release();
  bytes->Release();
  lib->ReleaseUser();
}

TEST_F(MixArchiveTest, CompressedEntrySeeksBackAndForwardCorrectly) {
  // Through CEnFile the cache seeks its stream whenever the window moves;
  // a compressed entry must then still deliver the bytes of the offset.
  std::vector<uint8_t> data = TextLike(600000);
  Pack("Data.mix", {Entry("Data\\big.txt", data, EMixEntryKind::Compressed)});
  CEnFile* f = CEnFile::Create();
  ASSERT_TRUE(f->Open("Data\\big.txt", "rb", eFILESOURCE_ARCHIVE));
  EXPECT_EQ(f->GetSize(), static_cast<int64_t>(data.size()));
  std::vector<uint8_t> buf(5000);
  // LZW codes can only be decoded in order, so a jump back has to start again from the beginning
  // and decode up to the offset. The list has far and near jumps back (500000 to 10, 300000 to
  // 299000), a read that gets only the last 10 bytes, and a return to 0.
  const int64_t offsets[] = {500000, 10, 300000, 299000, 599990, 0, 131072 * 3 + 5};
  for (int64_t at : offsets) {
    f->Seek(at, 0);
    uint32_t want = static_cast<uint32_t>(std::min<int64_t>(5000, static_cast<int64_t>(data.size()) - at));
    ASSERT_EQ(f->Read(buf.data(), 1, 5000), want) << at;
    ASSERT_EQ(0, std::memcmp(buf.data(), data.data() + at, want)) << at;
  }
  f->Release();
  EXPECT_TRUE(Errors().empty());
}

TEST_F(MixArchiveTest, StoredEntryReadsInMixedChunksAndSeeks) {
  // Through CEnFile: chunks of 4 KB and more skip the file's window, small
  // reads and backward seeks use it; the bytes are those of the offset.
  std::vector<uint8_t> data = Pattern(600000, 7);
  // With pre.bin in front, big.bin does not start where the archive's data does, so offsets in the
  // entry and in the file differ.
  Pack("Data.mix", {Entry("Data\\pre.bin", Pattern(1234, 8)), Entry("Data\\big.bin", data)});
  CEnFile* f = CEnFile::Create();
  ASSERT_TRUE(f->Open("Data\\big.bin", "rb", eFILESOURCE_ARCHIVE));
  EXPECT_TRUE(f->GetStream()->IsStoredArchiveEntry());
  std::vector<uint8_t> buf(200000);
  struct Step { int64_t at; uint32_t n; };
  // The first five steps follow on from each other (10 + 4096 = 4106, 4106 + 65536 = 69642) and
  // switch between window and straight reads. The others jump back, ask for 4095 bytes, one below
  // the limit, overlap an earlier read, or run past the end: from 599000 only 1000 bytes are left.
  const Step steps[] = {{0, 10},      {10, 4096},     {4106, 65536}, {69642, 3},     {69645, 200000},
                        {100, 5000},  {269645, 4095}, {500000, 4096}, {499000, 2000}, {599000, 65536},
                        {0, 200000}};
  for (const Step& st : steps) {
    f->Seek(st.at, 0);
    uint32_t want = static_cast<uint32_t>(std::min<int64_t>(st.n, static_cast<int64_t>(data.size()) - st.at));
    ASSERT_EQ(f->Read(buf.data(), 1, st.n), want) << st.at;
    ASSERT_EQ(0, std::memcmp(buf.data(), data.data() + st.at, want)) << st.at;
    ASSERT_EQ(f->Tell(), st.at + want) << st.at;
  }
  f->Release();
  EXPECT_TRUE(Errors().empty());
}

TEST_F(MixArchiveTest, ArchiveCutWhileOpenReadsShortAndReportsIt) {
  // Large reads go to the archive file at their offsets: one that finds the
  // file shorter than when it opened gives what is there and raises the
  // file error, as a read of the disk stream does.
  std::vector<uint8_t> data = Pattern(300000, 9);
  Pack("Data.mix", {Entry("Data\\big.bin", data)});
  CEnFile* f = CEnFile::Create();
  ASSERT_TRUE(f->Open("Data\\big.bin", "rb", eFILESOURCE_ARCHIVE));
  std::vector<uint8_t> buf(200000);
  ASSERT_EQ(f->Read(buf.data(), 1, 100000), 100000u);
  // Opened a second time just to learn where the entry's data starts.
  CMixerRTLib* lib = CMixerRTLib::Open("Data.mix");
  ASSERT_NE(lib, nullptr);
  const SEntryRecord* e = lib->FindEntry("Data\\big.bin");
  ASSERT_NE(e, nullptr);
  // Worked out before ReleaseUser, while this use still keeps the record valid. The cut leaves the
  // first 150000 bytes of the entry in place.
  const off_t cut = static_cast<off_t>(e->m_uDataOffset) + 150000;
  lib->ReleaseUser();
  // Shortens the file that the open stream is still reading, as both refer to the same file on
  // disk.
  ASSERT_EQ(truncate("Data.mix", cut), 0);
  // The stream stands at 100000 and the file now ends at 150000 of the entry, so half of the
  // request arrives.
  EXPECT_EQ(f->Read(buf.data(), 1, 100000), 50000u);
  EXPECT_EQ(0, std::memcmp(buf.data(), data.data() + 100000, 50000));
  EXPECT_FALSE(Errors().empty());
  f->Release();
}

TEST_F(MixArchiveTest, DamagedCompressedEntryIsReportedAndReadsShort) {
  std::vector<uint8_t> data = TextLike(5000);
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(BuildMixArchive({Entry("z.txt", data, EMixEntryKind::Compressed)}, &image, &error));
  // The entry's data follows the 16-byte header, and the damage begins 40 bytes into it. That is
  // about 35 codes of 9 bits, so the next free code is still below 300, while nine set bits give
  // 511.
  for (size_t i = 16 + 40; i < 16 + 60; ++i) image[i] = 0xFF;  // codes beyond the next free code
  WriteBytes("Z.mix", image);
  CMixerRTLib* lib = CMixerRTLib::Open("Z.mix");
  ASSERT_NE(lib, nullptr);
  IFileWrapper* s = OpenArchiveEntry(lib, "z.txt", true);
  // Header and table are intact, so the open succeeds and the damage shows only when the codes are
  // decoded.
  ASSERT_NE(s, nullptr);
  std::vector<uint8_t> out(data.size());
  EXPECT_LT(s->Read(out.data(), static_cast<uint32_t>(out.size())), data.size());
  EXPECT_EQ(Errors(), std::vector<std::string>{"Mix file damaged!"});
  s->Release();
  lib->ReleaseUser();
}

TEST_F(MixArchiveTest, ExternalEntriesStayInsideTheArchiveFolder) {
  // An external entry's contents are read from a file on disk, found by the entry's name.
  Write("Data/Movies/intro.bik", "movie bytes");
  Write("secret.txt", "outside");
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(BuildMixArchive({Entry("Data\\Movies\\intro.bik", Bytes("movie bytes"), EMixEntryKind::External),
                               Entry("Data\\xx\\secret.txt", Bytes("outside"), EMixEntryKind::External)},
                              &image, &error));
  // The writer refuses "..", so the archive is built with a harmless name and patched afterwards.
  // "xx" and ".." have the same length, so the layout of the table does not change.
  RenameEntry(&image, "Data\\xx\\secret.txt", "Data\\..\\secret.txt");
  WriteBytes("Data.mix", image);
  EXPECT_EQ(ReadGame("Data\\Movies\\intro.bik", eFILESOURCE_ARCHIVE), "movie bytes");
  // The file this name leads to does exist, so the failure comes from refusing the path and not
  // from a missing file.
  EXPECT_EQ(ReadGame("Data\\..\\secret.txt", eFILESOURCE_ARCHIVE), "<fail>");
}

TEST_F(MixArchiveTest, ResetCacheKeepsArchivesThatAreStillRead) {
  Pack("Data.mix", {Entry("Data\\a.txt", Bytes("abc"))});
  CEnFile* f = CEnFile::Create();
  ASSERT_TRUE(f->Open("Data\\a.txt", "rb", eFILESOURCE_ARCHIVE));
  // Returns false because the open file still uses the archive, which must stay open and readable;
  // after the release the same call closes it.
  EXPECT_FALSE(CMixerRTLib::ResetCache());
  EXPECT_EQ(CMixerRTLib::GetOpenCount(), 1);
  char buf[3];
  EXPECT_EQ(f->Read(buf, 1, 3), 3u);
  f->Release();
  CMixerRTLib::ResetCache();
  EXPECT_EQ(CMixerRTLib::GetOpenCount(), 0);
}

}  // namespace
