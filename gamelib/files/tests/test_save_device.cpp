// The hard-disk save device and open saves, in a temporary save root.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "gamelib/files/saves/SaveGame.h"
#include "gamelib/files/tests/test_save_util.h"

namespace {

// The buffer starts as "untouched", so a refused name shows two things at once: the call answered
// false, and it wrote nothing to the output. An accepted name comes back as the folder part
// itself, with a backslash at each end.
std::string Dir(const char16_t* name) {
  char out[KD_SAVE_DIR_PART_SIZE] = "untouched";
  if (!GameName2Dir(name, out)) return std::string("refused:") + out;
  return out;
}

TEST(GameName2Dir, HashesTheUpperCasedNarrowName) {
  // Literal values pin the hash itself. Comparing two calls would not notice a change that moves
  // every name to another folder. The empty name is hashed like the others and not refused.
  EXPECT_EQ(Dir(u""), "\\3486502864\\");
  EXPECT_EQ(Dir(u"ABC"), "\\3490910737\\");
  EXPECT_EQ(Dir(u"ABCDE"), "\\1900617964\\");
  EXPECT_EQ(Dir(u"abcde"), Dir(u"ABCDE"));
  // Only the low byte of each unit counts.
  EXPECT_EQ(Dir(u"\u0141BC"), Dir(u"ABC"));

  // Both names share their first 127 units and differ only after them, yet give one folder, so the
  // hash stops there. The 126-unit name gives another folder, which shows that unit 127 still
  // counts.
  std::u16string longA(127, u'x'), longB(127, u'x');
  longA += u"first";
  longB += u"second";
  EXPECT_EQ(Dir(longA.c_str()), Dir(longB.c_str()));
  EXPECT_NE(Dir(longA.c_str()), Dir(std::u16string(126, u'x').c_str()));

  // Names beyond the hashed part are still accepted up to 259 units; at 260 the call refuses and
  // leaves the buffer alone.
  EXPECT_EQ(Dir(std::u16string(259, u'y').c_str()).substr(0, 1), "\\");
  EXPECT_EQ(Dir(std::u16string(260, u'y').c_str()), "refused:untouched");
}

// Fixture whose helpers go through the device's public calls. MakeSave overwrites by default, so
// calling it twice with one name replaces the save. Its ASSERT lines leave only the helper: a
// failure is recorded, but the calling test runs on.
class SaveDevice : public CTempSaveRoot {
 protected:
  // Creates a save holding data and closes it.
  void MakeSave(const char16_t* name, const std::string& data, int kind = 1, const char* text = "17") {
    CAbsSaveGame* save = nullptr;
    ASSERT_EQ(Device().CreateSaveGame(&save, name, nullptr, kind, text, 1), KD_SAVE_OK);
    ASSERT_EQ(save->Write(data.data(), static_cast<uint32_t>(data.size())), KD_SAVE_OK);
    // Written data becomes the save on disk only at Close, so the result of Close is checked like
    // that of Write. Release then drops the object.
    ASSERT_EQ(save->Close(), KD_SAVE_OK);
    save->Release();
  }
  // Reads size bytes from the data start and answers them as a string. The string has the full
  // size even when the read fails, so callers must look at result before they rely on the text. It
  // is empty when the open hands out no save.
  std::string Load(const char16_t* name, int* result, uint32_t size) {
    CAbsSaveGame* save = nullptr;
    *result = Device().OpenSaveGame(&save, name, nullptr);
    std::string out;
    if (!save) return out;
    out.resize(size);
    int r = save->Read(out.data(), size);
    // The read's result counts only after a clean open; otherwise the open's own code, such as
    // KD_SAVE_CORRUPT, stays visible.
    if (*result == KD_SAVE_OK) *result = r;
    save->Close();
    save->Release();
    return out;
  }
};

// Checks the raw bytes against fixed offsets, since a round trip alone would still pass if writer
// and reader changed the layout together.
TEST_F(SaveDevice, WrittenSaveHasTheHeaderLayoutAndLoadsBack) {
  MakeSave(u"Game progression", "hello world", 2, "11");
  auto file = ReadFile(DataFile(u"Game progression"));
  // The header takes 380 bytes and the 11 data bytes follow directly. The name starts at 124,
  // which leaves 256 bytes: 127 two-byte units and a terminator.
  ASSERT_EQ(file.size(), 380u + 11u);
  EXPECT_EQ(std::memcmp(file.data(), "PC_SIGNATURE\0\0\0\0\0\0\0\0", 20), 0);
  EXPECT_EQ(file[20], 0);  // a new file: no header was read before
  EXPECT_EQ(file[24], 2);
  // The kind is stored low byte first, so kind 2 is a 2 at offset 24 followed by three zero bytes.
  EXPECT_EQ(file[25] | file[26] | file[27], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[28])), "11");
  EXPECT_EQ(file[28 + 2], 0);
  EXPECT_EQ(file[124], 'G');
  EXPECT_EQ(file[125], 0);
  // "Game progression" has 16 units of two bytes, so its terminator begins at 124 + 32 = 156.
  EXPECT_EQ(file[124 + 2 * 16], 0);
  EXPECT_EQ(std::string(file.begin() + 380, file.end()), "hello world");

  int r;
  EXPECT_EQ(Load(u"Game progression", &r, 11), "hello world");
  EXPECT_EQ(r, KD_SAVE_OK);
  EXPECT_EQ(Device().GetOpenSaveCount(), 0u);
}

TEST_F(SaveDevice, CreateWithoutOverwriteKeepsTheExistingSave) {
  MakeSave(u"Telemetry", "old data");
  auto before = ReadFile(DataFile(u"Telemetry"));

  CAbsSaveGame* save = nullptr;
  // The last argument is the overwrite flag. With 0 an existing save makes the call fail, with no
  // object handed out and the file's bytes unchanged.
  EXPECT_EQ(Device().CreateSaveGame(&save, u"Telemetry", nullptr, 1, "x", 0), KD_SAVE_FAILED);
  EXPECT_EQ(save, nullptr);
  EXPECT_EQ(ReadFile(DataFile(u"Telemetry")), before);

  // With overwrite the save opens at the data start; the old one stays
  // whole until the new one is closed.
  ASSERT_EQ(Device().CreateSaveGame(&save, u"Telemetry", nullptr, 1, "3", 1), KD_SAVE_OK);
  // Positions count from the start of the file, header included, so the first data byte is at 380
  // and not at 0.
  EXPECT_EQ(static_cast<CKD_PCSaveGame*>(save)->GetPosition(), 380u);
  ASSERT_EQ(save->Write("new", 3), KD_SAVE_OK);
  EXPECT_EQ(ReadFile(DataFile(u"Telemetry")), before);
  ASSERT_EQ(save->Close(), KD_SAVE_OK);
  save->Release();
  int r;
  EXPECT_EQ(Load(u"Telemetry", &r, 3), "new");
  EXPECT_EQ(r, KD_SAVE_OK);
  // 380 + 3 bytes: the replacement is a file of its own length, with no tail left from the 8 bytes
  // of "old data".
  EXPECT_EQ(ReadFile(DataFile(u"Telemetry")).size(), 383u);
}

// Each case damages a good file in one way. Opening must answer KD_SAVE_CORRUPT and still hand out
// an object, while Read on that object must refuse. The caller therefore has a save to release
// even though the open did not succeed.
TEST_F(SaveDevice, DamagedFilesOpenAsCorruptAndAreNeverRead) {
  MakeSave(u"Bike settings", std::string(100, 'b'));
  auto good = ReadFile(DataFile(u"Bike settings"));

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"signature record only", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
      {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 379)},
      {"never closed after writing",
       [&] {
         auto v = good;
         // Clears just the 12 characters of the signature. The rest of the header, the name
         // included, stays readable.
         std::memset(v.data(), 0, 12);
         return v;
       }()},
      {"foreign record",
       [&] {
         auto v = good;
         // Byte 16 lies behind the signature text but inside the 20-byte record, so the zero bytes
         // after the text are checked too.
         v[16] = 1;
         return v;
       }()},
  };
  for (auto& c : cases) {
    WriteFile(DataFile(u"Bike settings"), c.bytes);
    CAbsSaveGame* save = nullptr;
    // The folder is named, so even a header that cannot be read is found.
    char part[KD_SAVE_DIR_PART_SIZE];
    GameName2Dir(u"Bike settings", part);
    std::string folder = Device().GetSavesFolder() + part;
    EXPECT_EQ(Device().OpenSaveGame(&save, u"Bike settings", folder.c_str()), KD_SAVE_CORRUPT) << c.what;
    ASSERT_NE(save, nullptr) << c.what;
    char buf[10];
    EXPECT_EQ(save->Read(buf, sizeof buf), KD_SAVE_CORRUPT) << c.what;
    save->Release();
  }

  // Data cut short: the header is fine but the read comes up short.
  auto cut = good;
  // Keeps the whole header and 50 of the 100 data bytes. The open succeeds, and the request for
  // 100 bytes is what reveals the damage.
  cut.resize(380 + 50);
  WriteFile(DataFile(u"Bike settings"), cut);
  int r;
  Load(u"Bike settings", &r, 100);
  EXPECT_EQ(r, KD_SAVE_CORRUPT);

  // A damaged save is still handed out so that it can be deleted.
  WriteFile(DataFile(u"Bike settings"), cases[2].bytes);
  CAbsSaveGame* save = nullptr;
  // No folder is given here, so the save is looked up by name. That works for this case because
  // its name field was not damaged.
  ASSERT_EQ(Device().OpenSaveGame(&save, u"Bike settings", nullptr), KD_SAVE_CORRUPT);
  EXPECT_EQ(save->Delete(), KD_SAVE_OK);
  save->Release();
  // Delete removes the save's folder along with the file in it.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(DataFile(u"Bike settings")).parent_path()));
}

TEST_F(SaveDevice, UnknownNamesAndLongNames) {
  CAbsSaveGame* save = nullptr;
  EXPECT_EQ(Device().OpenSaveGame(&save, u"Training ghosts", nullptr), KD_SAVE_NOT_FOUND);
  EXPECT_EQ(save, nullptr);

  // Same folder, other name: the header decides.
  MakeSave(u"GHOSTS", "x");
  // "ghosts" and "GHOSTS" hash to one folder because the hash upper-cases, but the name in the
  // header is compared with case. Without the overwrite flag, the second spelling cannot take over
  // the folder either.
  EXPECT_EQ(Device().OpenSaveGame(&save, u"ghosts", nullptr), KD_SAVE_NOT_FOUND);
  EXPECT_EQ(Device().CreateSaveGame(&save, u"ghosts", nullptr, 1, nullptr, 0), KD_SAVE_FAILED);

  // 127 units is the longest name a save can have, though GameName2Dir accepts more. Both names
  // here hash to the same folder, so the last lookup must miss even with the shorter name's save
  // lying there.
  std::u16string n127(127, u'n'), n128(128, u'n');
  EXPECT_EQ(Device().CreateSaveGame(&save, n128.c_str(), nullptr, 1, nullptr, 1), KD_SAVE_FAILED);
  EXPECT_EQ(save, nullptr);
  MakeSave(n127.c_str(), "long");
  int r;
  EXPECT_EQ(Load(n127.c_str(), &r, 4), "long");
  EXPECT_EQ(r, KD_SAVE_OK);
  EXPECT_EQ(Device().OpenSaveGame(&save, n128.c_str(), nullptr), KD_SAVE_NOT_FOUND);
  EXPECT_EQ(Device().GetOpenSaveCount(), 0u);
}

// An open save is exclusive: until it is closed, a second open and an overwriting create both
// fail. After Close the object remains but answers errors, and the save can be opened again.
TEST_F(SaveDevice, ReadOnlyCloseKeepsTheFileAndSecondOpenIsRefused) {
  MakeSave(u"Game progression", "abcdef");
  std::string path = DataFile(u"Game progression");
  struct stat before, after;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  auto bytes = ReadFile(path);

  CAbsSaveGame* a = nullptr;
  CAbsSaveGame* b = nullptr;
  ASSERT_EQ(Device().OpenSaveGame(&a, u"Game progression", nullptr), KD_SAVE_OK);
  EXPECT_EQ(Device().OpenSaveGame(&b, u"Game progression", nullptr), KD_SAVE_FAILED);
  EXPECT_EQ(Device().CreateSaveGame(&b, u"Game progression", nullptr, 2, nullptr, 1), KD_SAVE_FAILED);
  char buf[6];
  EXPECT_EQ(a->Read(buf, 6), KD_SAVE_OK);
  EXPECT_EQ(a->Close(), KD_SAVE_OK);
  EXPECT_EQ(a->Close(), KD_SAVE_CLOSE_FAILED);
  EXPECT_EQ(static_cast<CKD_PCSaveGame*>(a)->Seek(380), KD_SAVE_NOT_OPEN);
  a->Release();
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  // A replacement arrives by rename and would bring a new inode. The same inode shows that closing
  // after reads alone did not rewrite the file, which equal bytes could not prove.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(ReadFile(path), bytes);

  ASSERT_EQ(Device().OpenSaveGame(&b, u"Game progression", nullptr), KD_SAVE_OK);
  b->Release();
}

// A save that may be read but not written (its file, its folder or both
// made read-only) is no damaged save: it opens and loads, and every write
// fails and leaves the file as it was.
TEST_F(SaveDevice, ASaveThatMayNotBeWrittenLoadsAndStaysAsItIs) {
  const char16_t* name = u"Game progression";
  MakeSave(name, "intact progress", 2);
  const std::string file = DataFile(name);
  const std::string folder = std::filesystem::path(file).parent_path().string();
  const auto bytes = ReadFile(file);
  const struct {
    const char* what;
    // True means that the file or the folder is made read-only for the case.
    bool file, folder;
  } cases[] = {{"read-only file", true, false}, {"read-only folder", false, true}, {"both", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      CScopedMode fileMode(file, c.file ? 0444 : 0644);
      CScopedMode folderMode(folder, c.folder ? 0555 : 0755);
      CPermissionsBind bind;
      // A process such as root ignores permission bits, and the write checks below would then fail
      // for no fault of the device. The skip leaves the whole test, not just this case.
      if (!bind.Binds()) GTEST_SKIP() << "file modes do not bind this process";
      CAbsSaveGame* save = nullptr;
      ASSERT_EQ(Device().OpenSaveGame(&save, name, nullptr), KD_SAVE_OK);
      std::string data(15, '?');
      EXPECT_EQ(save->Read(data.data(), 15), KD_SAVE_OK);
      EXPECT_EQ(data, "intact progress");
      // Renaming over a file needs write permission on the folder only, so in the first case the
      // system would allow the replacement. The refusal has to come from the save code. Nothing is
      // pending after the failed write, so Close still succeeds.
      EXPECT_EQ(save->Write("lost", 4), KD_SAVE_FAILED);
      EXPECT_EQ(save->Close(), KD_SAVE_OK);
      save->Release();
      CAbsSaveGame* over = nullptr;
      EXPECT_EQ(Device().CreateSaveGame(&over, name, nullptr, 2, "4", 1), KD_SAVE_FAILED);
      EXPECT_EQ(over, nullptr);
      EXPECT_EQ(Device().GetOpenSaveCount(), 0u);
    }
    EXPECT_EQ(ReadFile(file), bytes);
    // The iterator leaves out "." and "..", so a count of 1 means the save file alone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << "no scratch file left beside the save";
  }
  // Not even readable: it cannot be loaded, but it is not damaged either.
  CScopedMode fileMode(file, 0);
  CPermissionsBind bind;
  CAbsSaveGame* save = nullptr;
  // A file that cannot be read answers KD_SAVE_FAILED with no object, unlike a damaged one, which
  // is handed out. Naming the folder finds the save without reading its header.
  EXPECT_EQ(Device().OpenSaveGame(&save, name, (Device().GetSavesFolder() + Dir(name)).c_str()), KD_SAVE_FAILED);
  EXPECT_EQ(save, nullptr);
}

// A copy of a save's folder under another name (a backup) holds the same
// save name: the save is read from, and written to, the name's own folder.
TEST_F(SaveDevice, ACopyOfASaveFolderIsNeverReadInItsPlace) {
  const char16_t* name = u"Telemetry";
  MakeSave(name, "old!");
  const std::filesystem::path own = std::filesystem::path(DataFile(name)).parent_path();
  // These names sort on both sides of a folder name made of digits, so the result must not depend
  // on which folder a directory walk meets first. The copies keep "old!" while the save's own
  // folder gets "new!" next.
  for (const char* copy : {"0", "1", "backup", "a", "z", "9999999999", "Copy of save"})
    std::filesystem::copy(own, own.parent_path() / copy);
  MakeSave(name, "new!");
  for (int round = 0; round < 2; ++round) {
    int r;
    EXPECT_EQ(Load(name, &r, 4), "new!");
    EXPECT_EQ(r, KD_SAVE_OK);
  }
  CAbsSaveGame* save = nullptr;
  ASSERT_EQ(Device().OpenSaveGame(&save, name, nullptr), KD_SAVE_OK);
  EXPECT_EQ(save->Delete(), KD_SAVE_OK);
  save->Release();
  EXPECT_FALSE(std::filesystem::exists(own));
  EXPECT_TRUE(std::filesystem::exists(own.parent_path() / "backup" / "savedata.dat"));
  // Without its own folder the name's save is still found where it is.
  int r;
  // With the own folder deleted, the lookup falls back to a folder whose header holds the name, so
  // one of the copies answers with the old data.
  EXPECT_EQ(Load(name, &r, 4), "old!");
  EXPECT_EQ(r, KD_SAVE_OK);
}

CAbsSaveGame* g_poWriter = nullptr;

// Lands the pending replacement just as a second open is about to lock.
void CloseWriterAtLock(const char* step) {
  // Fires once. The pointer is cleared before Close runs, so a later "lock" step, even one reached
  // from inside Close, cannot close the writer again.
  if (g_poWriter && !std::strcmp(step, "lock")) {
    CAbsSaveGame* writer = g_poWriter;
    g_poWriter = nullptr;
    writer->Close();
  }
}

TEST_F(SaveDevice, OpenRacingAReplacementHoldsTheNewSave) {
  MakeSave(u"Telemetry", "old!");
  CAbsSaveGame* writer = nullptr;
  ASSERT_EQ(Device().CreateSaveGame(&writer, u"Telemetry", nullptr, 1, nullptr, 1), KD_SAVE_OK);
  ASSERT_EQ(writer->Write("new!", 4), KD_SAVE_OK);

  // The reader opened the old file; the writer's rename lands before the
  // reader gets the lock. It must not end up holding the unlinked old file.
  g_poWriter = writer;
  KDSaveOS::SetStepHook(CloseWriterAtLock);
  CAbsSaveGame* reader = nullptr;
  int opened = Device().OpenSaveGame(&reader, u"Telemetry", nullptr);
  KDSaveOS::SetStepHook(nullptr);
  // Null here proves that the hook ran during the open. Without this check the test could pass
  // with no race having taken place.
  EXPECT_EQ(g_poWriter, nullptr);
  writer->Release();
  ASSERT_EQ(opened, KD_SAVE_OK);
  char buf[4];
  ASSERT_EQ(reader->Read(buf, 4), KD_SAVE_OK);
  EXPECT_EQ(std::string(buf, 4), "new!");
  // And it holds the file that is the save now.
  CAbsSaveGame* other = nullptr;
  // Refused only if the reader's lock is on the file now at the save's path. A reader holding the
  // unlinked old file would leave the new one free, and this open would succeed.
  EXPECT_EQ(Device().OpenSaveGame(&other, u"Telemetry", nullptr), KD_SAVE_FAILED);
  if (other) other->Release();
  reader->Release();
}

TEST_F(SaveDevice, FolderNamesWithBackslashesAreNoSaves) {
  // A folder named "..\victim" in Saves would lead the save path out of
  // Saves; a save found there could be opened, overwritten or deleted.
  MakeSave(u"Telemetry", "data");
  std::filesystem::create_directories(m_root + "/victim");
  // On a POSIX file system a backslash is an ordinary character, so the folder made next is a
  // single odd name inside Saves. Moving the file away leaves the victim path as the only place
  // where the save could be found.
  std::filesystem::rename(DataFile(u"Telemetry"), m_root + "/victim/savedata.dat");
  std::filesystem::create_directories(m_root + "/Saves/..\\victim");
  CAbsSaveGame* save = nullptr;
  EXPECT_EQ(Device().OpenSaveGame(&save, u"Telemetry", nullptr), KD_SAVE_NOT_FOUND);
  if (save) save->Release();
  EXPECT_TRUE(std::filesystem::exists(m_root + "/victim/savedata.dat"));
}

// Reading 4 bytes moves the position to 384, and writing "ab" moves it to 386. Close ends the file
// there: "0123" is kept, "45" is replaced and "6789" is gone.
TEST_F(SaveDevice, WritingIntoAnOpenedSaveKeepsWhatPrecedesThePosition) {
  MakeSave(u"Telemetry", "0123456789");
  CAbsSaveGame* save = nullptr;
  ASSERT_EQ(Device().OpenSaveGame(&save, u"Telemetry", nullptr), KD_SAVE_OK);
  char buf[4];
  ASSERT_EQ(save->Read(buf, 4), KD_SAVE_OK);
  ASSERT_EQ(save->Write("ab", 2), KD_SAVE_OK);
  ASSERT_EQ(save->Close(), KD_SAVE_OK);
  save->Release();
  int r;
  EXPECT_EQ(Load(u"Telemetry", &r, 6), "0123ab");
  EXPECT_EQ(r, KD_SAVE_OK);
  EXPECT_EQ(ReadFile(DataFile(u"Telemetry")).size(), 386u);
}

TEST_F(SaveDevice, DiscardedAndDeletedSaves) {
  MakeSave(u"Training ghosts", "keep");
  auto before = ReadFile(DataFile(u"Training ghosts"));
  CAbsSaveGame* save = nullptr;
  ASSERT_EQ(Device().CreateSaveGame(&save, u"Training ghosts", nullptr, 1, nullptr, 1), KD_SAVE_OK);
  ASSERT_EQ(save->Write("lost", 4), KD_SAVE_OK);
  // Discard drops the pending replacement, so the old file stays as it was and the scratch file
  // savedata.new is removed.
  save->Discard();
  save->Release();
  EXPECT_EQ(ReadFile(DataFile(u"Training ghosts")), before);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(DataFile(u"Training ghosts")).parent_path() /
                                       "savedata.new"));

  // A save object that was never opened has nothing to delete and answers the same error as a
  // second Delete.
  CKD_PCSaveGame never(&Device());
  EXPECT_EQ(never.Delete(), KD_SAVE_CLOSE_FAILED);

  ASSERT_EQ(Device().OpenSaveGame(&save, u"Training ghosts", nullptr), KD_SAVE_OK);
  EXPECT_EQ(save->Delete(), KD_SAVE_OK);
  EXPECT_EQ(save->Delete(), KD_SAVE_CLOSE_FAILED);
  save->Release();
  EXPECT_EQ(Device().OpenSaveGame(&save, u"Training ghosts", nullptr), KD_SAVE_NOT_FOUND);
}

// The header counts as part of the size: 100 + 380 = 480 bytes take one 4096-byte cluster, and the
// folder adds another, 8192 in all. Free space of exactly that amount is enough.
TEST_F(SaveDevice, SpaceNeededRoundsToClustersPlusOneForTheFolder) {
  Device().OverrideClusterSize(4096);
  uint32_t needed = 0;
  Device().OverrideFreeBytes(8192);
  EXPECT_TRUE(Device().CheckSpaceForSave(u"x", 100, 1, &needed, 1));
  EXPECT_EQ(needed, 8192u);
  // 3717 + 380 = 4097, one byte over a cluster, so two clusters and the folder's need 12288. The
  // needed size is filled in on refusal too.
  EXPECT_FALSE(Device().CheckSpaceForSave(u"x", 4096 - 380 + 1, 1, &needed, 1));
  EXPECT_EQ(needed, 12288u);

  Device().OverrideClusterSize(0);
  Device().OverrideFreeBytes(-1);
  SKD_MemDeviceInfo info;
  EXPECT_EQ(Device().GetDeviceInfo(&info), 3);
  EXPECT_GT(info.totalBytes, 0.0);
  // Blocks are counted in units of 16384 bytes, whatever the cluster size, and a partial block is
  // dropped.
  EXPECT_EQ(info.totalBlocks, static_cast<uint32_t>(info.totalBytes / 16384));
  EXPECT_GT(Device().GetClusterSize(), 0u);
}

TEST_F(SaveDevice, EnumeratesSaveFoldersAndSortsSaveLists) {
  MakeSave(u"Bike settings", "1");
  MakeSave(u"Telemetry", "2");
  std::filesystem::create_directories(m_root + "/Saves/12345");  // a folder without a save file
  SKD_SaveFolderInfo record;
  SKD_SaveHeader header;
  KDSaveOS::SDirWalk* walk = nullptr;
  std::vector<std::u16string> names;
  int unreadable = 0;
  // A result of 0 means that a record was filled in. A folder without a readable save is still
  // reported, and the header state tells it apart.
  for (int r = Device().FindFirstSave(&record, &header, &walk); r == 0;
       r = Device().FindNextSave(&record, &header, &walk)) {
    if (header.GetState() == 1) {
      names.push_back(record.name);
      EXPECT_EQ(record.file.size, 381u);
      EXPECT_GE(record.file.lastWrite.year, 2000);
      EXPECT_EQ(record.folder.back(), '\\');
    } else {
      ++unreadable;
    }
  }
  CKD_PCMemDeviceHD::CloseSaveSearch(&walk);
  // The walk promises no order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Bike settings", u"Telemetry"}));
  EXPECT_EQ(unreadable, 1);

  SKD_SaveListEntry e[3] = {};
  // Four bytes copy one two-byte letter and its terminator.
  e[0].first.year = 2009, e[0].first.month = 3, std::memcpy(e[0].name, u"b", 4);
  e[1].first.year = 2008, e[1].first.month = 12, std::memcpy(e[1].name, u"c", 4);
  e[2].first.year = 2009, e[2].first.month = 1, std::memcpy(e[2].name, u"a", 4);
  // Mode 0 sorts by the first date, oldest first: 200812, 200901, 200903. Mode 5 sorts by name in
  // descending order, c, b, a. Mode 6 is refused.
  ASSERT_TRUE(Device().SortSaveList(e, 3, nullptr, 0));
  EXPECT_EQ(e[0].first.year * 100 + e[0].first.month, 200812);
  EXPECT_EQ(e[2].first.year * 100 + e[2].first.month, 200903);
  ASSERT_TRUE(Device().SortSaveList(e, 3, nullptr, 5));
  EXPECT_EQ(std::u16string(e[0].name), u"c");
  EXPECT_EQ(std::u16string(e[2].name), u"a");
  EXPECT_FALSE(Device().SortSaveList(e, 3, nullptr, 6));
}

// Every acquire needs its own release: two acquires share one manager, and the count goes from 2
// to 1 to 0.
TEST_F(SaveDevice, SaveGameManagerIsSharedAndCounted) {
  CKD_PCSaveGameMng* a = CKD_PCSaveGameMng::AcquireInstance();
  CKD_PCSaveGameMng* b = CKD_PCSaveGameMng::AcquireInstance();
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->GetFirstMemDevice(), &Device());
  CKD_PCSaveGameMng::ReleaseInstance();
  EXPECT_EQ(CKD_PCSaveGameMng::GetReferenceCount(), 1u);
  CKD_PCSaveGameMng::ReleaseInstance();
  EXPECT_EQ(CKD_PCSaveGameMng::GetReferenceCount(), 0u);
}

}  // namespace

namespace {

TEST_F(SaveDevice, DefaultRootLiesUnderTheUserDataHome) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied because setenv may invalidate the pointer from getenv. Afterwards old is only compared
  // with null, which keeps an unset variable distinct from an empty one when it is restored.
  std::string kept = old ? old : "";
  setenv("XDG_DATA_HOME", m_root.c_str(), 1);
  // A null root makes the device derive its default from the environment, so the variable must
  // already point into the temporary folder.
  Device().SetSaveRoot(nullptr);
  EXPECT_EQ(Device().GetSaveRoot(), m_root + "/Tavrigo/QRB09");
  EXPECT_TRUE(Device().IsAvailable());
  if (old)
    setenv("XDG_DATA_HOME", kept.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  Device().SetSaveRoot(m_root.c_str());
}

}  // namespace
