// The RAM drive of preloaded files and pak bundles, with fixtures built by
// the pak writer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "files_test_support.h"
#include "gamelib/files/PakArchive.h"
#include "gamelib/files/PakWriter.h"
#include "gamelib/files/RamDrive.h"
#include "orv/FileSystemPC.h"
#include "orv/Memory.h"
#include "pl/memory.h"

namespace {

using files_test::Bytes;
using files_test::FilesEnv;
using files_test::Pattern;

// Tests the RAM drive from loading to release: images from the pak writer reach it through a file
// on disk or a memory buffer, and their contents are read back by FindData, by game files and by
// engine opens. The drive is a singleton that RamDriveTest fetches after the base set-up, and
// reference counts, categories and the file count show what it still holds. Later tests feed it
// damaged images and an allocator that runs out, where a load has to leave nothing behind. The
// last fixture puts a counting file system underneath to show that preloaded names cause no file
// opens.
std::vector<uint8_t> MakePak(const std::vector<SPakWriterChild>& children) {
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(BuildPak(children, &image, &error)) << error;
  return image;
}

// Overwrites four bytes in place, lowest first, so 0x10000 becomes 00 00 01 00. The vector does
// not grow: at + 3 must lie inside it.
void PutU32(std::vector<uint8_t>* v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) (*v)[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

class RamDriveTest : public FilesEnv {
 protected:
  void SetUp() override {
    FilesEnv::SetUp();
    m_drive = CKD_RamDrive::Instance();
    ASSERT_NE(m_drive, nullptr);
  }
  void WritePakFile(const std::string& rel, const std::vector<SPakWriterChild>& children) {
    WriteBytes(rel, MakePak(children));
  }
  std::string Data(const char* name) {
    uint32_t size = 0;
    const void* p = m_drive->FindData(name, &size);
    return p ? std::string(static_cast<const char*>(p), size) : "<none>";
  }
  // Loads an image as a pak from memory; the drive must refuse it or take
  // it whole.
  bool LoadImage(const std::vector<uint8_t>& image) {
    CEnFile* f = CEnFile::Create();
    EXPECT_TRUE(f->OpenFromBuffer(image.data(), static_cast<int64_t>(image.size())));
    // The name needs both "Pak" and ".pak" in this case. Under a plain name the image would be
    // kept as ordinary bytes, and damage in it would go unnoticed.
    bool ok = m_drive->LoadFromFile("Data\\Pak\\mem.pak", 1, f);
    // Released on success too: the children are read after this point, so the drive cannot depend
    // on the open file.
    f->Release();
    return ok;
  }
  CKD_RamDrive* m_drive = nullptr;
};

TEST_F(RamDriveTest, TwoLoadsNeedTwoUnloads) {
  Write("Data/a.bin", "alpha");
  ASSERT_TRUE(m_drive->Load("Data\\a.bin", 1));
  ASSERT_TRUE(m_drive->Load("data/A.BIN", 1));  // the same name
  EXPECT_EQ(m_drive->GetRefCount("Data\\a.bin"), 2);
  EXPECT_TRUE(m_drive->Unload("Data\\a.bin"));
  EXPECT_EQ(Data("Data\\a.bin"), "alpha");
  EXPECT_TRUE(m_drive->Unload("Data\\a.bin"));
  EXPECT_FALSE(m_drive->Contains("Data\\a.bin"));
  EXPECT_FALSE(m_drive->Unload("Data\\a.bin"));
  EXPECT_FALSE(m_drive->Load("Data\\missing.bin", 1));
  // The failed load of the missing file must not leave an entry behind either.
  EXPECT_EQ(m_drive->GetFileCount(), 0);
}

TEST_F(RamDriveTest, PakNamesNeedPakAndDotPakWithCase) {
  struct Case {
    const char* name;
    bool pak;
  } cases[] = {{"Data\\Pak\\sounds.pak", true}, {"Data\\sounds.pak", false}, {"Data\\pak\\sounds.pak", false},
               {"Data\\Pak\\sounds.PAK", false}, {"Paks\\x.pak", true},     {"Data\\Pak\\readme.txt", false}};
  // "Paks\\x.pak" passes because "Pak" need not be a whole folder name, while "Data\\sounds.pak"
  // fails because its only "pak" is in lower case.
  for (const Case& c : cases) EXPECT_EQ(CKD_PakArchiveMng::IsPakName(c.name), c.pak) << c.name;

  std::vector<uint8_t> image = MakePak({{"Data\\one.txt", Bytes("1")}});
  WriteBytes("Data/Pak/sounds.pak", image);
  WriteBytes("Data/sounds.pak", image);
  ASSERT_TRUE(m_drive->Load("Data\\Pak\\sounds.pak", 2));
  EXPECT_EQ(Data("Data\\one.txt"), "1");
  EXPECT_EQ(Data("Data\\Pak\\sounds.pak"), "<none>");  // a pak holds no contents itself
  ASSERT_TRUE(m_drive->Load("Data\\sounds.pak", 2));   // a plain file of the pak's bytes
  EXPECT_EQ(Data("Data\\sounds.pak"), std::string(image.begin(), image.end()));
}

TEST_F(RamDriveTest, PakChildrenOpenByNameAndGoWithThePak) {
  std::vector<uint8_t> big = Pattern(100000, 3);  // spans several blocks
  WritePakFile("Data/Pak/menu.pak",
               {{"Data\\Menu\\a.txt", Bytes("first")}, {"Data\\Menu\\b.bin", big}, {"Data\\Menu\\c.txt", Bytes("")}});
  ASSERT_TRUE(m_drive->Load("Data\\Pak\\menu.pak", 4));
  // The pak counts as a file of its own beside its three children.
  EXPECT_EQ(m_drive->GetFileCount(), 4);
  // No disk copy exists: the opens are served from the drive.
  EXPECT_EQ(ReadGame("Data\\Menu\\a.txt", eFILESOURCE_DISK), "first");
  EXPECT_EQ(ReadGame("Data\\Menu\\b.bin", eFILESOURCE_DISK), std::string(big.begin(), big.end()));
  // An empty child opens as an empty file; a failed open would give "<fail>".
  EXPECT_EQ(ReadGame("Data\\Menu\\c.txt", eFILESOURCE_DISK), "");
  // A second load only adds a reference to the pak; its children stay until
  // its last unload.
  ASSERT_TRUE(m_drive->Load("Data\\Pak\\menu.pak", 4));
  EXPECT_TRUE(m_drive->Unload("Data\\Pak\\menu.pak"));
  EXPECT_EQ(m_drive->GetFileCount(), 4);
  EXPECT_TRUE(m_drive->Unload("Data\\Pak\\menu.pak"));
  EXPECT_EQ(m_drive->GetFileCount(), 0);
  // With the pak gone the same disk open fails, which confirms that the earlier reads came from
  // the drive.
  EXPECT_EQ(ReadGame("Data\\Menu\\a.txt", eFILESOURCE_DISK), "<fail>");
}

TEST_F(RamDriveTest, DrivePrefixAndLeadingSeparatorsAreIgnored) {
  SRamDriveBlock* block = SRamDriveBlock::Create(3);
  std::memcpy(block->m_pData, "xml", 3);
  // The drive takes the block over, so the test does not release it.
  ASSERT_NE(m_drive->Add("\\Data\\x.bml", block, 1), nullptr);
  EXPECT_EQ(Data("C:\\Data\\x.bml"), "xml");
  EXPECT_EQ(Data("C:Data/X.BML"), "xml");
  // A name that is merely the beginning of a loaded one must not match.
  EXPECT_EQ(Data("Data\\x.bm"), "<none>");
  EXPECT_EQ(ReadGame("D:\\Data\\x.bml", eFILESOURCE_ARCHIVE), "xml");  // no archive needed
}

TEST_F(RamDriveTest, CategoryUnloadFreesWhateverTheCounts) {
  Write("a.txt", "a");
  Write("b.txt", "b");
  Write("c.txt", "c");
  ASSERT_TRUE(m_drive->Load("a.txt", 7));
  ASSERT_TRUE(m_drive->Load("a.txt", 7));
  ASSERT_TRUE(m_drive->Load("b.txt", 7));
  ASSERT_TRUE(m_drive->Load("c.txt", 8));
  // a.txt holds two references and still goes at once, whereas Unload would have to be called
  // twice. c.txt stays because it was loaded under category 8.
  m_drive->UnloadCategory(7);
  EXPECT_FALSE(m_drive->Contains("a.txt"));
  EXPECT_FALSE(m_drive->Contains("b.txt"));
  EXPECT_TRUE(m_drive->Contains("c.txt"));
  m_drive->UnloadAll();
  EXPECT_EQ(m_drive->GetFileCount(), 0);
}

TEST_F(RamDriveTest, AddingToALoadedNameReplacesItsBlock) {
  SRamDriveBlock* one = SRamDriveBlock::Create(3);
  std::memcpy(one->m_pData, "old", 3);
  SRamDriveBlock* two = SRamDriveBlock::Create(3);
  std::memcpy(two->m_pData, "new", 3);
  CKD_RamDriveFile* f = m_drive->Add("n.txt", one, 1);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(m_drive->Add("N.TXT", two, 1), f);  // the old block is given back (leak check)
  EXPECT_EQ(Data("n.txt"), "new");
  // Replacing the contents adds no reference, unlike a second Load of the same name, so the single
  // Unload below reaches zero.
  EXPECT_EQ(f->GetRefCount(), 1);
  f->SetKeep(true);
  EXPECT_TRUE(m_drive->Unload("n.txt"));
  EXPECT_TRUE(m_drive->Contains("n.txt"));  // kept past its last reference
}

TEST_F(RamDriveTest, AnOpenFileKeepsItsBlockThroughUnloads) {
  std::vector<uint8_t> data = Pattern(70000, 9);
  WriteBytes("big.bin", data);
  WritePakFile("Pak/p.pak", {{"child.bin", data}});
  struct Case {
    const char* name;
    void (*unload)(CKD_RamDrive*);
  } cases[] = {{"big.bin", [](CKD_RamDrive* d) { d->Unload("big.bin"); }},
               {"big.bin", [](CKD_RamDrive* d) { d->UnloadCategory(3); }},
               {"child.bin", [](CKD_RamDrive* d) { d->UnloadAll(); }},
               {"child.bin", [](CKD_RamDrive*) { CKD_RamDrive::Shutdown(); }}};
  for (const Case& c : cases) {
    // Fetched anew in each round, because a case may shut the drive down and leave the old pointer
    // stale.
    m_drive = CKD_RamDrive::Instance();
    ASSERT_TRUE(m_drive->Load("big.bin", 3));
    ASSERT_TRUE(m_drive->Load("Pak\\p.pak", 3));
    CEnFile* f = CEnFile::Create();
    // Archives alone: there are none, so the bytes can only come from the
    // drive.
    ASSERT_TRUE(f->Open(c.name, "rb", eFILESOURCE_ARCHIVE)) << c.name;
    std::vector<uint8_t> head(10);
    // Reading ten bytes first puts the unload in the middle of the file, so the remaining read has
    // to continue from position 10 in the same block.
    ASSERT_EQ(f->Read(head.data(), 1, 10), 10u);
    c.unload(m_drive);
    // Goes through Instance() and not m_drive, which is no longer valid after the Shutdown case.
    EXPECT_FALSE(CKD_RamDrive::Instance()->Contains(c.name)) << c.name;
    std::vector<uint8_t> rest(data.size());
    // Asks for 70000 bytes with 69990 left, so the count also shows that the read stops at the end
    // of the file.
    ASSERT_EQ(f->Read(rest.data(), 1, static_cast<uint32_t>(rest.size())), data.size() - 10);
    EXPECT_TRUE(std::equal(rest.begin(), rest.begin() + (data.size() - 10), data.begin() + 10)) << c.name;
    f->Release();  // the block goes now (the leak check sees it freed)
    // Drops what the case left loaded, such as the pak after big.bin alone was unloaded, so that
    // reference counts do not build up over the rounds.
    CKD_RamDrive::Instance()->UnloadAll();
  }
}

TEST_F(RamDriveTest, LoadsUnloadsAndOpensFromSeveralThreads) {
  const std::vector<uint8_t> data = Pattern(50000, 4);
  const std::string expected(data.begin(), data.end());
  WriteBytes("Data/t.bin", data);
  WritePakFile("Data/Pak/t.pak", {{"Data\\c1.bin", data}, {"Data\\c2.bin", data}});
  std::atomic<int> wrong{0};
  auto worker = [&](int id) {
    for (int i = 0; i < 120; ++i) {
      // Adding the id staggers the workers: at i = 0 worker 0 loads the plain file, worker 1 loads
      // the pak, worker 2 unloads and worker 3 unloads a category.
      switch ((i + id) % 5) {
        case 0: m_drive->Load("Data\\t.bin", 1); break;
        case 1: m_drive->Load("Data\\Pak\\t.pak", 2); break;
        case 2: m_drive->Unload(i % 2 ? "Data\\t.bin" : "Data\\Pak\\t.pak"); break;
        // Alternates between category 1, which holds t.bin, and category 2, which holds the pak,
        // so entries vanish whatever references other threads have added.
        case 3: m_drive->UnloadCategory(1 + i % 2); break;
        default: {
          // From the drive or the disk, whole or not at all.
          std::string got = ReadGame(i % 2 ? "Data\\t.bin" : "Data\\c1.bin", eFILESOURCE_DISK);
          // "<fail>" is legitimate for c1.bin, which exists nowhere but in the pak and may be
          // unloaded at that moment. Partial or mixed contents are what counts as wrong.
          if (got != "<fail>" && got != expected) ++wrong;
        }
      }
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(worker, t);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  // The threads leave an unpredictable number of references, so the clean-up cannot rely on
  // matching Unload calls.
  m_drive->UnloadAll();
  EXPECT_EQ(m_drive->GetFileCount(), 0);
}

// ---------------------------------------------------------------- damaged paks

TEST_F(RamDriveTest, AHeaderLargerThanTheFirstBlockLoads) {
  std::vector<SPakWriterChild> children;
  // Each name has at least 191 characters, so the names alone take more than 76000 bytes. The
  // number at the end keeps them distinct, as the letter repeats after 26 children.
  for (int i = 0; i < 400; ++i)
    children.push_back({"Data\\Long\\" + std::string(180, static_cast<char>('a' + i % 26)) + std::to_string(i),
                        Bytes(std::to_string(i))});
  std::vector<uint8_t> image = MakePak(children);
  // Guards the premise: if the header fitted into one block, the test would pass without covering
  // a header read in several pieces.
  ASSERT_GT(CKD_PakArchiveMng::GetHeaderSize(image.data()), m_drive->GetBlockSize());
  ASSERT_TRUE(LoadImage(image));
  EXPECT_EQ(m_drive->GetFileCount(), 401);
  EXPECT_EQ(Data(children[399].m_sName.c_str()), "399");
}

TEST_F(RamDriveTest, TruncatedPaksLeaveNothing) {
  std::vector<uint8_t> image =
      MakePak({{"a.txt", Bytes("alpha")}, {"b.txt", Bytes("")}, {"c.txt", Pattern(40, 1)}});
  // Tries each length from 0 to one byte short, so cuts fall in the header as well as in the
  // contents. The last child is not empty, which means that even the smallest cut removes real
  // data.
  for (size_t n = 0; n < image.size(); ++n) {
    std::vector<uint8_t> cut(image.begin(), image.begin() + n);
    EXPECT_FALSE(LoadImage(cut)) << n;
    // Stops at the first leftover, since it would distort the count for all later lengths.
    ASSERT_EQ(m_drive->GetFileCount(), 0) << n;
  }
  EXPECT_TRUE(LoadImage(image));
}

TEST_F(RamDriveTest, DamagedHeadersAreRefused) {
  const std::vector<uint8_t> good = MakePak({{"a.txt", Bytes("alpha")}, {"b.txt", Bytes("beta")}});
  // The child count is at offset 4 and the records start at 8. A record begins with its own size,
  // so the second one lies that many bytes after the first; the low 16 bits are enough for these
  // short names. Within a record the contents size is at +8 and the name at +20.
  const size_t rec0 = 8, rec1 = 8 + (good[8] | good[9] << 8);
  // The values sit close to the limits where possible. "alpha" has 5 bytes, so 6 and 4 miss by one
  // in either direction, and both are refused because the sizes must add up to the file exactly. A
  // record of 21 bytes leaves one byte after the 20 in front of the name, room for a terminator
  // and no character.
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"negative count", 4, 0xFFFFFFFFu},
      {"huge count", 4, 0x7FFFFFFFu},
      {"one child more", 4, 3},
      {"record too small for a name", rec0, 21},
      {"record of size 0", rec0, 0},
      {"record past the file", rec1, 0x10000},
      {"contents longer than the file", rec0 + 8, 6},
      {"contents shorter than the file", rec0 + 8, 4},
      {"huge contents", rec1 + 8, 0xFFFFFFF0u},
      {"name not terminated", rec0 + 20, 0x41414141u},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    PutU32(&bad, c.at, c.value);
    if (std::string(c.what) == "name not terminated") {
      // PutU32 replaced just the first four characters of "a.txt", and the terminator behind them
      // would still end the name. Filling up to rec1 removes it and leaves the next record intact.
      for (size_t i = rec0 + 20; i < rec1; ++i) bad[i] = 'A';
    }
    EXPECT_FALSE(LoadImage(bad)) << c.what;
    EXPECT_EQ(m_drive->GetFileCount(), 0) << c.what;
  }
  // Two children of one name (without regard to case or separator).
  std::vector<uint8_t> dup = good;
  // Turns "b.txt" into "A.txt", which equals "a.txt" once case is ignored.
  dup[rec1 + 20] = 'A';
  EXPECT_FALSE(LoadImage(dup));
  // The undamaged image must still load, which shows that the refusals left no names behind to
  // collide with.
  EXPECT_TRUE(LoadImage(good));
  EXPECT_EQ(Data("b.txt"), "beta");
}

// Gives a fixed number of blocks, then none; keeps what it gave by kind, so
// a block released the wrong way or never released shows.
class BudgetAllocator : public ORV::IAllocator {
 public:
  explicit BudgetAllocator(int budget) : m_budget(budget) {}
  void* Alloc(size_t size, const char*, unsigned, const char*, int) override {
    // All allocating calls draw on one budget: with 2, the first two requests succeed and each
    // later one returns null, whichever call makes it.
    return Take(m_plain, m_budget-- > 0 ? std::malloc(size) : nullptr);
  }
  void* Calloc(size_t count, size_t size, const char*, unsigned, const char*) override {
    return Take(m_plain, m_budget-- > 0 ? std::calloc(count, size) : nullptr);
  }
  // Refused at any budget, so a load has to be able to succeed without resizing a block.
  void* Realloc(void*, size_t, const char*, unsigned, const char*) override { return nullptr; }
  void Dealloc(void* block, const char*, unsigned, const char*, int) override {
    // erase finds only blocks from Alloc or Calloc. An aligned block, a second release or a null
    // pointer counts as a mismatch and is not freed.
    if (m_plain.erase(block)) std::free(block);
    else ++m_mismatches;
  }
  void* MemAlign(size_t size, size_t alignment, const char*, unsigned, const char*, int) override {
    return Take(m_aligned, m_budget-- > 0 ? pl::AlignedMalloc(size, alignment) : nullptr);
  }
  void* MemAlignRealloc(void*, size_t, size_t, const char*, unsigned, const char*) override { return nullptr; }
  void MemAlignFree(void* block, const char*, unsigned, const char*, int) override {
    if (m_aligned.erase(block)) pl::AlignedFree(block);
    else ++m_mismatches;
  }
  // Null is not recorded, so a refused request does not look like a leak in Balanced.
  void* Take(std::set<void*>& kind, void* block) {
    if (block) kind.insert(block);
    return block;
  }
  bool Balanced() const { return m_plain.empty() && m_aligned.empty() && m_mismatches == 0; }

 private:
  int m_budget;
  std::set<void*> m_plain, m_aligned;
  int m_mismatches = 0;
};

TEST_F(RamDriveTest, ShortMemoryRefusesAPakWhole) {
  WritePakFile("Data/Pak/m.pak", {{"m\\a.txt", Bytes("alpha")}, {"m\\b.bin", Pattern(70000, 6)}, {"m\\c", {}}});
  bool loaded = false;
  // Budget 0 fails the first request and each round lets one more through, so the load is broken
  // off at every one of its allocations in turn until it succeeds.
  for (int budget = 0; !loaded && budget < 100; ++budget) {
    BudgetAllocator allocator(budget);
    ORV::IAllocator* saved = ORV::IAllocator::Instance();
    // Instance() returns a reference, so the assignment swaps the allocator for the whole engine
    // until it is put back below.
    ORV::IAllocator::Instance() = &allocator;
    loaded = m_drive->Load("Data\\Pak\\m.pak", 1);
    int32_t files = m_drive->GetFileCount();
    // Has to run before the old allocator returns: the blocks must go back to the allocator that
    // gave them, and that one ends with this round.
    m_drive->UnloadAll();
    ORV::IAllocator::Instance() = saved;
    EXPECT_EQ(files, loaded ? 4 : 0) << budget;
    EXPECT_TRUE(allocator.Balanced()) << budget;
  }
  // Without this check, a load that failed at all 100 budgets would pass.
  EXPECT_TRUE(loaded);
}

TEST_F(RamDriveTest, WriterRoundTripAndRefusals) {
  std::vector<uint8_t> image = MakePak({{"Data\\a.txt", Bytes("alpha")}, {"Data\\b.bin", Pattern(9, 2)}});
  std::vector<SPakListEntry> list;
  std::string error;
  ASSERT_TRUE(ListPak(image, &list, &error)) << error;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].m_sName, "Data\\a.txt");
  EXPECT_EQ(list[0].m_uSize, 5u);
  EXPECT_EQ(std::string(image.begin() + list[0].m_uOffset, image.begin() + list[0].m_uOffset + 5), "alpha");
  // Contents lie back to back without padding, and offsets count from the start of the image.
  EXPECT_EQ(list[1].m_uOffset, list[0].m_uOffset + 5);
  std::vector<uint8_t> out;
  // The writer applies the drive's name rule, so "x" and "X" are duplicates. Empty and overlong
  // names are refused as well.
  EXPECT_FALSE(BuildPak({{"x", {}}, {"X", {}}}, &out, &error));
  EXPECT_FALSE(BuildPak({{"", {}}}, &out, &error));
  EXPECT_FALSE(BuildPak({{std::string(300, 'n'), {}}}, &out, &error));
  EXPECT_FALSE(ListPak(std::vector<uint8_t>(image.begin(), image.end() - 1), &list, &error));
}

// -------------------------------------------- opens without file access

std::atomic<int> g_opens{0};

class CountingFileSystem : public ORV::CFileSystem {
 public:
  ORV::GFile* fopen(const char* name, ORV::eGFILEOPENMODE mode) override {
    // Counted before the base call, so failed attempts show up too.
    ++g_opens;
    return ORV::CFileSystem::fopen(name, mode);
  }
};

// Makes fs current and returns the one it displaced, which the game file system then keeps as its
// previous one.
ORV::IFileSystem* InstallSwap(ORV::CEngine*, ORV::IFileSystem* fs) {
  ORV::IFileSystem* previous = ORV::GetCurrentFileSystem();
  ORV::SetCurrentFileSystem(fs);
  return previous;
}

class RamDriveCountingTest : public RamDriveTest {
 protected:
  // The order matters. The resources from the base set-up are freed first, then the counting file
  // system becomes current, and only then is the game file system allocated again, so that
  // InstallSwap finds the counting one to hand back as previous.
  void SetUp() override {
    RamDriveTest::SetUp();
    FreeStaticResources();
    m_counting.Initialize();  // current
    SetFilesEngine(reinterpret_cast<ORV::CEngine*>(&m_counting));  // only passed back to the installer
    SetEngineFileSystemInstaller(&InstallSwap);
    AllocStaticResources();
    ASSERT_EQ(GetMixerFileSystem()->GetPreviousFileSystem(), &m_counting);
    // Fetched again because the pointer from RamDriveTest::SetUp dates from before
    // FreeStaticResources.
    m_drive = CKD_RamDrive::Instance();
  }
  void TearDown() override {
    // The game file system goes first, while m_counting, which it holds as its previous one, still
    // exists.
    FreeStaticResources();
    SetEngineFileSystemInstaller(nullptr);
    SetFilesEngine(nullptr);
    m_counting.Destroy();
    RamDriveTest::TearDown();
  }
  CountingFileSystem m_counting;
};

TEST_F(RamDriveCountingTest, PreloadedNamesOpenWithoutFileAccess) {
  Write("Data/pre.txt", "preloaded");
  WritePakFile("Data/Pak/p.pak", {{"Data\\child.txt", Bytes("child")}});
  ASSERT_TRUE(m_drive->Load("Data\\pre.txt", 1));
  ASSERT_TRUE(m_drive->Load("Data\\Pak\\p.pak", 1));
  // Proves that the counter is really in the path: the two loads had to open files through it.
  // Otherwise the zero at the end would mean nothing.
  ASSERT_GE(g_opens.load(), 2);
  g_opens = 0;
  EXPECT_EQ(ReadGame("Data\\pre.txt"), "preloaded");
  EXPECT_EQ(ReadGame("Data\\child.txt"), "child");
  // Covers the engine's own open call besides the game file class, with other case and separator
  // than the packed name.
  ORV::GFile* f = ORV::fopen("data/CHILD.txt", ORV::GFILEOPENMODE_READ);
  ASSERT_NE(f, nullptr);
  char buf[8] = {};
  EXPECT_EQ(ORV::fread(buf, 1, sizeof(buf), f), 5u);
  ORV::fclose(f);
  EXPECT_EQ(g_opens.load(), 0);
}

}  // namespace
