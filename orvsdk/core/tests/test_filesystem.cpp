// The engine's file interface and its plain-file file system.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "orv/FileSystem.h"
#include "orv/FileSystemPC.h"
#include "orv/Report.h"

namespace filesystem_test {

namespace {

// Filled by CollectReport while the fixture has it installed. It is shared by all the tests, so
// SetUp clears it and tests clear it again before counting the reports of a single call.
std::vector<std::string> g_reports;
void CollectReport(const char* text) { g_reports.push_back(text); }

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the template has to be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/orv_fs_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_dir = tmpl;
    g_reports.clear();
    m_previousHandler = ORV::SetReportHandler(CollectReport);
    // Initialize also makes m_fs the current file system, which is where ORV::fopen and the other
    // free functions find it. Tests therefore rarely name m_fs at all.
    m_fs.Initialize();
  }
  // Destroy comes first so that files a test left open are closed before their directory is
  // removed. Some tests have already destroyed m_fs, so a second Destroy has to be harmless.
  void TearDown() override {
    m_fs.Destroy();
    ORV::SetCurrentFileSystem(nullptr);
    ORV::SetReportHandler(m_previousHandler);
    std::string cmd = "rm -rf '" + m_dir + "'";
    (void)system(cmd.c_str());
  }
  std::string Path(const char* name) const { return m_dir + "/" + name; }
  // Goes through the C library and not through ORV, so the test data does not depend on the code
  // under test. A failed ASSERT here leaves only this helper; the calling test goes on.
  void WriteFile(const char* name, const std::string& bytes) {
    FILE* f = ::fopen(Path(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ::fwrite(bytes.data(), 1, bytes.size(), f);
    ::fclose(f);
  }
  std::string ReadFile(const char* name) {
    std::string out;
    FILE* f = ::fopen(Path(name).c_str(), "rb");
    // The marker text keeps a file that does not exist apart from one that is empty, which gives
    // an empty string.
    if (!f) return "<missing>";
    char buf[4096];
    size_t n;
    while ((n = ::fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
    ::fclose(f);
    return out;
  }

  std::string m_dir;
  ORV::CFileSystem m_fs;
  // The handler found by SetUp. TearDown puts it back, so that reports made after the test no
  // longer land in g_reports.
  ORV::ReportHandler m_previousHandler = nullptr;
};

// A test double: the engine's file system with some operations counted or
// made to fail.
class DoubleFS : public ORV::CFileSystem {
 public:
  // Counts the call and then does the real read, so m_reads staying at 0 shows that a read was
  // served by some other file system.
  unsigned fread(void* b, unsigned s, unsigned c, ORV::GFile* f) override {
    ++m_reads;
    return CFileSystem::fread(b, s, c, f);
  }
  // Fails without writing to *p, as a caller must expect when the result is not 0.
  int fgetpos(ORV::GFile* f, int64_t* p) override {
    if (m_failPos) return -1;
    return CFileSystem::fgetpos(f, p);
  }
  // Returns zero items and never reaches the base class, so a failed write leaves the file's
  // contents alone.
  unsigned fwrite(const void* b, unsigned s, unsigned c, ORV::GFile* f) override {
    if (m_failWrite) return 0;
    return CFileSystem::fwrite(b, s, c, f);
  }
  int m_reads = 0;
  bool m_failPos = false;
  bool m_failWrite = false;
};

TEST_F(FileSystemTest, InitializeMakesCurrentAndDestroyClears) {
  EXPECT_EQ(ORV::GetCurrentFileSystem(), &m_fs);
  EXPECT_TRUE(m_fs.IsInitialized());
  m_fs.Destroy();
  EXPECT_EQ(ORV::GetCurrentFileSystem(), nullptr);
  EXPECT_FALSE(m_fs.IsInitialized());
}

TEST_F(FileSystemTest, TableOfSixteenReusesLowestFreeEntry) {
  WriteFile("a.bin", "abc");
  std::string p = Path("a.bin");
  std::vector<ORV::GFile*> files;
  // Every open of the same path takes an entry of its own, so one small file is enough to fill the
  // table.
  for (int i = 0; i < 16; ++i) {
    ORV::GFile* f = ORV::fopen(p.c_str(), ORV::GFILEOPENMODE_READ);
    ASSERT_NE(f, nullptr) << i;
    files.push_back(f);
  }
  g_reports.clear();
  // The seventeenth open finds no free entry: it returns null and makes exactly one report, which
  // the lines below compare word for word.
  EXPECT_EQ(ORV::fopen(p.c_str(), ORV::GFILEOPENMODE_READ), nullptr);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0], "Max number (MAXFILESYSTEMFILES) of files open reached!!!\n");

  // Free two; the next open takes the lower one.
  EXPECT_EQ(ORV::fclose(files[9]), 1);
  // Entry 9 was freed first and entry 3 second, so a table that handed out the entry free for
  // longest would return files[9] here.
  EXPECT_EQ(ORV::fclose(files[3]), 1);
  ORV::GFile* again = ORV::fopen(p.c_str(), "rb");
  EXPECT_EQ(again, files[3]);
  files[3] = again;
  // files[9] is closed and was not opened again; dropping it keeps the loop below from closing it
  // twice and leaves fifteen handles.
  files.erase(files.begin() + 9);
  for (ORV::GFile* f : files) EXPECT_EQ(ORV::fclose(f), 1);
}

// The file layer has no report hook of its own: its names forward to the
// engine's one report handler.
TEST_F(FileSystemTest, FileReportsGoToTheReportHandler) {
  g_reports.clear();
  ORV::FileReport("file %d of %s\n", 3, "x.bin");
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0], "file 3 of x.bin\n");
  ORV::SetFileReportHook(nullptr);
  ORV::FileReport("dropped");
  // SetReportHandler returns the handler it replaces. Null here shows that SetFileReportHook
  // changed the engine's own handler; the call also puts CollectReport back for the count that
  // follows.
  EXPECT_EQ(ORV::SetReportHandler(CollectReport), nullptr);
  EXPECT_EQ(g_reports.size(), 1u);
}

TEST_F(FileSystemTest, OpensFailBeforeInitialize) {
  ORV::CFileSystem fresh;
  WriteFile("a.bin", "abc");
  g_reports.clear();
  // Calls the member directly, because ORV::fopen would go to m_fs, which is initialized. The file
  // exists, so the missing Initialize is the only reason to fail.
  EXPECT_EQ(fresh.fopen(Path("a.bin").c_str(), ORV::GFILEOPENMODE_READ), nullptr);
  EXPECT_EQ(g_reports.size(), 1u);
}

TEST_F(FileSystemTest, ModeStrings) {
  WriteFile("m.bin", "0123456789");
  std::string p = Path("m.bin");
  // Letter case does not matter, and a plus is accepted after w and a but not after r. Changing an
  // existing file in place is done with GFILEOPENMODE_READUPDATE instead.
  struct Case {
    const char* mode;
    bool opens;
  } cases[] = {{"r", true},  {"rb", true},  {"RB", true},  {"Rb", true},  {"w", true},   {"wb", true},
               {"a", true},  {"a+", true},  {"w+", true},  {"w+b", true}, {"r+", false}, {"r+b", false},
               {"rb+", false}, {"x", false}, {"", false},   {"rw", false}};
  for (const Case& c : cases) {
    // Keep the file's contents for the read cases.
    WriteFile("m.bin", "0123456789");
    ORV::GFile* f = ORV::fopen(p.c_str(), c.mode);
    EXPECT_EQ(f != nullptr, c.opens) << c.mode;
    if (f) ORV::fclose(f);
  }
  // Missing file for reading, unknown mode number.
  EXPECT_EQ(ORV::fopen(Path("none.bin").c_str(), "rb"), nullptr);
  EXPECT_EQ(ORV::fopen(p.c_str(), static_cast<ORV::eGFILEOPENMODE>(32)), nullptr);
}

// Records the open mode that a mode text turned into; opens nothing.
class ModeRecorder : public ORV::CFileSystem {
 public:
  // Reached only when the text was understood. The null result means there is no handle to close
  // afterwards.
  ORV::GFile* fopen(const char*, ORV::eGFILEOPENMODE m) override {
    mode = m;
    return nullptr;
  }
  ORV::GFileA* fopenA(const char*, ORV::eGFILEOPENMODE m, ORV::GFileACallback, void*) override {
    mode = m;
    return nullptr;
  }
  uint32_t mode = 0;
};

TEST_F(FileSystemTest, ModeTextsNameTheirOpenModes) {
  using namespace ORV;
  ModeRecorder recorder;
  // Makes the recorder current in place of m_fs, so the text forms of fopen and fopenA end in its
  // overrides. It is destroyed before it goes out of scope, so the current file system never
  // points at a dead object.
  recorder.Initialize();
  // The two families accept different texts: w+ is read-write for synchronous files only and rw
  // for asynchronous files only, while the append texts have no asynchronous form.
  struct Case {
    const char* text;
    uint32_t sync;   // 0: refused with a report
    uint32_t async;  // 0: refused with a report
  } cases[] = {
      {"r", GFILEOPENMODE_READ, GFILEOPENMODE_READ},        {"RB", GFILEOPENMODE_READ, GFILEOPENMODE_READ},
      {"w", GFILEOPENMODE_WRITE, GFILEOPENMODE_WRITE},      {"Wb", GFILEOPENMODE_WRITE, GFILEOPENMODE_WRITE},
      {"a", GFILEOPENMODE_APPEND, 0},                       {"A+", GFILEOPENMODE_APPEND, 0},
      {"w+", GFILEOPENMODE_READWRITE, 0},                   {"w+b", GFILEOPENMODE_READWRITE, 0},
      {"rw", 0, GFILEOPENMODE_READWRITE},                   {"rWb", 0, GFILEOPENMODE_READWRITE},
      {"r+", 0, 0},                                         {"", 0, 0},
  };
  for (const Case& c : cases) {
    // A refused text never gets to the override, so the mode has to start at 0 or the value of the
    // previous case would show through.
    recorder.mode = 0;
    g_reports.clear();
    ORV::fopen("x.bin", c.text);
    EXPECT_EQ(recorder.mode, c.sync) << c.text;
    // The override returns null even for accepted texts, so the handle tells nothing; the report
    // count is what separates a refusal from a forwarded call.
    EXPECT_EQ(g_reports.size(), c.sync ? 0u : 1u) << c.text;
    recorder.mode = 0;
    g_reports.clear();
    ORV::fopenA("x.bin", c.text, nullptr, nullptr);
    EXPECT_EQ(recorder.mode, c.async) << c.text;
    EXPECT_EQ(g_reports.size(), c.async ? 0u : 1u) << c.text;
  }
  recorder.Destroy();
}

TEST_F(FileSystemTest, ReadUpdateKeepsContents) {
  WriteFile("up.bin", "0123456789");
  // Unlike the write modes, this mode does not create a file that is missing.
  EXPECT_EQ(ORV::fopen(Path("missing.bin").c_str(), ORV::GFILEOPENMODE_READUPDATE), nullptr);
  ORV::GFile* f = ORV::fopen(Path("up.bin").c_str(), ORV::GFILEOPENMODE_READUPDATE);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ORV::fsize(f), 10);
  ASSERT_EQ(ORV::fseek(f, 4, SEEK_SET), 0);
  // Two bytes written at offset 4 replace the digits 4 and 5, and the rest of the file stays, so
  // its size is still 10.
  EXPECT_EQ(ORV::fwrite("ab", 1, 2, f), 2u);
  ORV::fclose(f);
  EXPECT_EQ(ReadFile("up.bin"), "0123ab6789");
}

TEST_F(FileSystemTest, AppendPlusOnlyAppends) {
  WriteFile("ap.txt", "abc");
  ORV::GFile* f = ORV::fopen(Path("ap.txt").c_str(), "a+");
  ASSERT_NE(f, nullptr);
  char c;
  EXPECT_EQ(ORV::fread(&c, 1, 1, f), 0u);  // "ab" cannot read
  EXPECT_EQ(ORV::fwrite("de", 1, 2, f), 2u);
  ORV::fclose(f);
  EXPECT_EQ(ReadFile("ap.txt"), "abcde");
}

TEST_F(FileSystemTest, WriteModeOnReadOnlyFileClearsAttributeAndTruncates) {
  WriteFile("ro.bin", "old contents");
  // Takes the owner's write permission away, so an ordinary user could not open the file for
  // writing unless the open first gives it back.
  ASSERT_EQ(chmod(Path("ro.bin").c_str(), 0444), 0);
  ORV::GFile* f = ORV::fopen(Path("ro.bin").c_str(), ORV::GFILEOPENMODE_WRITE);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ORV::fwrite("new", 1, 3, f), 3u);
  ORV::fclose(f);
  EXPECT_EQ(ReadFile("ro.bin"), "new");
  struct stat st;
  ASSERT_EQ(stat(Path("ro.bin").c_str(), &st), 0);
  // A successful open alone would not prove the point, since a privileged user can write to a 0444
  // file anyway. The owner's write bit shows that the mode was really changed.
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
}

TEST_F(FileSystemTest, ReadWriteSeekSizeAndText) {
  std::string p = Path("rw.bin");
  ORV::GFile* f = ORV::fopen(p.c_str(), ORV::GFILEOPENMODE_READWRITE);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ORV::fputs("line one\nline two\n", f), 0);
  EXPECT_EQ(ORV::fputc(65, f), 65);
  EXPECT_EQ(ORV::fprintf(f, "%d-%s", 42, "x"), 4u);
  EXPECT_EQ(ORV::fprintf(f, "%s", ""), 0u);
  // The two lines take 9 bytes each with their newlines, the single character 1 and "42-x" 4,
  // which makes 23; the empty fprintf adds nothing.
  EXPECT_EQ(ORV::fsize(f), 23);  // buffered writes are counted
  EXPECT_EQ(ORV::ftell(f), 23);
  // A C stream opened for update needs a seek or flush between writing and reading, so this step
  // does more than go back to the start.
  EXPECT_EQ(ORV::fseek(f, 0, SEEK_SET), 0);
  char line[64];
  ASSERT_NE(ORV::fgets(line, sizeof(line), f), nullptr);
  EXPECT_STREQ(line, "line one\n");
  // Five bytes before the end is offset 18, just after the two lines, where the 65 was written as
  // the letter A.
  EXPECT_EQ(ORV::fseek(f, -5, SEEK_END), 0);
  char tail[8] = {};
  // Asks for 8 bytes with 5 left. The short read sets the end-of-file state checked below, and the
  // zeroed buffer keeps the text terminated.
  EXPECT_EQ(ORV::fread(tail, 1, 8, f), 5u);
  EXPECT_STREQ(tail, "A42-x");
  EXPECT_NE(ORV::_feof(f), 0);
  EXPECT_EQ(ORV::fgets(line, sizeof(line), f), nullptr);
  EXPECT_EQ(ORV::ftrunc(f, 4), 0);
  EXPECT_EQ(ORV::fsize(f), 4);
  EXPECT_EQ(ORV::fflush(f), 0);
  ORV::fclose(f);
  EXPECT_EQ(ReadFile("rw.bin"), "line");
}

TEST_F(FileSystemTest, MixedCaseBackslashNameReadsBackThroughOtherCase) {
  ASSERT_EQ(mkdir(Path("Data").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("Data/Sub").c_str(), 0755), 0);
  // Backslashes and a different case both have to be resolved to the real Data/Sub directories.
  // Otherwise the open fails on a case-sensitive disk, where DATA does not exist.
  std::string writeName = m_dir + "\\DATA\\sub\\MixedName.Bin";
  ORV::GFile* f = ORV::fopen(writeName.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ORV::fwrite("payload", 1, 7, f), 7u);
  ORV::fclose(f);
  std::string readName = m_dir + "/data/SUB/mixedname.BIN";
  f = ORV::fopen(readName.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[8] = {};
  EXPECT_EQ(ORV::fread(buf, 1, 7, f), 7u);
  EXPECT_STREQ(buf, "payload");
  ORV::fclose(f);
}

TEST_F(FileSystemTest, PositionsAreSixtyFourBit) {
  // A sparse file past 2 GiB and 4 GiB: seeks, sizes, truncation and ftell
  // keep the whole position.
  ORV::GFile* f = ORV::fopen(Path("big.bin").c_str(), ORV::GFILEOPENMODE_READWRITE);
  ASSERT_NE(f, nullptr);
  // The cast comes before the shift because 5 << 30 does not fit in a 32-bit int.
  const int64_t far = (int64_t(5) << 30) + 123;  // 5 GiB + 123
  // ftrunc also lengthens a file; the added range reads as zeros and normally takes no disk space.
  ASSERT_EQ(ORV::ftrunc(f, far), 0);
  EXPECT_EQ(ORV::fsize(f), far);
  // The low 32 bits of this offset are just 7, so a position cut to 32 bits anywhere on the way
  // would show up as a wrong value.
  const int64_t at = (int64_t(1) << 32) + 7;  // 4 GiB + 7
  ASSERT_EQ(ORV::fseek(f, at, SEEK_SET), 0);
  EXPECT_EQ(ORV::fwrite("xyz", 1, 3, f), 3u);
  EXPECT_EQ(ORV::ftell(f), at + 3);
  // Moves back over the three bytes from at + 3 to at, and also separates the write from the read
  // that follows.
  ASSERT_EQ(ORV::fseek(f, -int64_t(3), SEEK_CUR), 0);
  char buf[3];
  EXPECT_EQ(ORV::fread(buf, 1, 3, f), 3u);
  EXPECT_EQ(std::memcmp(buf, "xyz", 3), 0);
  int64_t pos = 0;
  EXPECT_EQ(ORV::fgetpos(f, &pos), 0);
  EXPECT_EQ(pos, at + 3);
  ORV::fclose(f);
}

TEST_F(FileSystemTest, DestroyClosesOpenFiles) {
  ORV::GFile* f = ORV::fopen(Path("pending.bin").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ORV::fwrite("buffered", 1, 8, f);  // still in the stdio buffer
  m_fs.Destroy();
  // Nothing has called fclose on the handle, so the bytes can only have reached the disk because
  // Destroy closed the file and flushed its buffer.
  EXPECT_EQ(ReadFile("pending.bin"), "buffered");
  EXPECT_EQ(ORV::GetFileOwner(f), nullptr);  // the entry is free again
  m_fs.Initialize();
}

TEST_F(FileSystemTest, HandleStaysWithOwnerWhenAnotherFileSystemIsCurrent) {
  WriteFile("own.bin", "0123456789");
  ORV::GFile* before = ORV::fopen(Path("own.bin").c_str(), "rb");
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(ORV::GetFileOwner(before), &m_fs);

  DoubleFS other;
  ORV::SetCurrentFileSystem(&other);  // as the engine's setter does, no Initialize
  other.Initialize();                  // only to fill its table
  char buf[4];
  // The read has to go to the file system that opened the handle, not to the current one, so the
  // counter in other stays at 0.
  EXPECT_EQ(ORV::fread(buf, 1, 4, before), 4u);
  EXPECT_EQ(other.m_reads, 0);

  ORV::GFile* after = ORV::fopen(Path("own.bin").c_str(), "rb");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(ORV::GetFileOwner(after), &other);
  EXPECT_EQ(ORV::fread(buf, 1, 4, after), 4u);
  EXPECT_EQ(other.m_reads, 1);
  EXPECT_EQ(ORV::fclose(after), 1);
  // Closing follows the same rule: other is current here, yet this handle belongs to m_fs and has
  // to be closed there.
  EXPECT_EQ(ORV::fclose(before), 1);
  other.Destroy();
}

TEST_F(FileSystemTest, FtellAndFputcReportFailures) {
  DoubleFS fs;
  fs.Initialize();
  WriteFile("t.bin", "abc");
  ORV::GFile* f = ORV::fopen(Path("t.bin").c_str(), "a");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ORV::fputc(65, f), 65);
  fs.m_failWrite = true;
  // Only fwrite is made to fail, so the -1 shows that fputc writes through that virtual call and
  // passes its failure on.
  EXPECT_EQ(ORV::fputc(65, f), -1);
  fs.m_failPos = true;
  // ftell gets its result from fgetpos, so a failed fgetpos has to come out as -1 and not as an
  // unset position.
  EXPECT_EQ(ORV::ftell(f), -1);
  ORV::fclose(f);
  fs.Destroy();
  // The second character was refused before it reached the file, which leaves the original three
  // bytes and one A.
  EXPECT_EQ(ReadFile("t.bin"), "abcA");
}

TEST_F(FileSystemTest, NullHandlesAndNoCurrentFileSystemFailSafely) {
  EXPECT_EQ(ORV::fclose(nullptr), -1);
  EXPECT_EQ(ORV::fread(nullptr, 1, 1, nullptr), 0u);
  EXPECT_EQ(ORV::ftell(nullptr), -1);
  EXPECT_EQ(ORV::fputc('a', nullptr), -1);
  m_fs.Destroy();
  // Destroy left no current file system, so the open has nowhere to go and must return null
  // without creating the file.
  EXPECT_EQ(ORV::fopen(Path("x").c_str(), "wb"), nullptr);
  m_fs.Initialize();
}

}  // namespace

}  // namespace filesystem_test
