/*
 * Checks CLogSystem through its two outputs, the binary log file and the console text. Files are
 * read back and split by ReadRecords; console text arrives through the report handler, which the
 * fixture points at CatchConsole. Tests that need known times install FakeClock and set g_now
 * before the call that reads it. The fixture makes a CFileSystem current before a test sets up its
 * log, and clears it only after the test's own logs have gone out of scope.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "orv/FileSystemPC.h"
#include "orv/LogSystem.h"
#include "orv/Memory.h"
#include "orv/Report.h"

namespace fs = std::filesystem;
using namespace ORV;

namespace {

std::vector<std::string> g_console;
void CatchConsole(const char* text) { g_console.push_back(text); }

uint64_t g_now = 0;
uint64_t FakeClock() { return g_now; }

// The top byte is widened before its shift, because a value of 0x80 or more moved up by 24 bits
// does not fit in a signed int.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

struct Record {
  std::string category, text;
  uint8_t level;
  uint32_t processor, thread, id, link;
  uint64_t time;
};

// Splits a log file into its records; fails the test on a torn record.
std::vector<Record> ReadRecords(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  std::vector<Record> out;
  size_t p = 0;
  while (p < b.size()) {
    Record r;
    EXPECT_LE(p + 4, b.size());
    uint32_t n = U32(&b[p]);
    EXPECT_LE(p + 4 + n + 4, b.size());
    r.category.assign(reinterpret_cast<const char*>(&b[p + 4]), n);
    uint32_t m = U32(&b[p + 4 + n]);
    // The fixed part of a record is 33 bytes: two 4-byte lengths, one level byte, four 4-byte
    // numbers and an 8-byte time.
    EXPECT_LE(p + n + m + 33, b.size());
    // EXPECT_LE records a failure but carries on, so this stops the loop before it reads past the
    // end of a torn record.
    if (p + n + m + 33 > b.size()) break;
    r.text.assign(reinterpret_cast<const char*>(&b[p + 8 + n]), m);
    const uint8_t* t = &b[p + 8 + n + m];
    r.level = t[0];
    r.processor = U32(t + 1);
    r.thread = U32(t + 5);
    r.id = U32(t + 9);
    r.link = U32(t + 13);
    // The low half of the time comes first. The high half is widened to 64 bits before the shift,
    // which would otherwise be undefined.
    r.time = U32(t + 17) | uint64_t(U32(t + 21)) << 32;
    out.push_back(r);
    p += n + m + 33;
  }
  return out;
}

class Log : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ends in a slash so that tests can append a file name directly and the log can use it as a
    // folder.
    dir = (fs::temp_directory_path() / ("orv_log_" + std::to_string(::getpid()))).string() + "/";
    fs::create_directories(dir);
    m_fs.Initialize();
    SetCurrentFileSystem(&m_fs);
    g_console.clear();
    m_previous = SetReportHandler(CatchConsole);
  }
  void TearDown() override {
    SetReportHandler(m_previous);
    SetCurrentFileSystem(nullptr);
    m_fs.Destroy();
    fs::remove_all(dir);
  }
  std::string dir;
  CFileSystem m_fs;
  ReportHandler m_previous = nullptr;
};

TEST_F(Log, RecordLayout) {
  SLogEntry e;
  e.m_strCategory = "ab";
  e.m_strText = "xyz";
  e.m_eLevel = eGLOG_ERROR;
  e.m_uProcessor = 1;
  e.m_uThread = 2;
  e.m_uId = 3;
  e.m_uLink = 4;
  // The two halves differ, 5 low and 6 high, so the expected bytes also fix the order of the
  // halves.
  e.m_uTime = 0x0000000600000005ull;
  uint8_t* buf = nullptr;
  uint32_t len = 0;
  LogEntry2Buffer(e, &buf, &len);
  // 33 fixed bytes, 2 of category and 3 of text.
  ASSERT_EQ(len, 38u);
  const uint8_t expected[38] = {2, 0, 0, 0, 'a', 'b', 3, 0, 0, 0, 'x', 'y', 'z', 8, 1, 0, 0, 0, 2,
                                0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0};
  EXPECT_EQ(std::memcmp(buf, expected, 38), 0);
  // LogEntry2Buffer allocates the buffer and leaves it to the caller to free.
  GMemArrayFree(buf);
}

TEST_F(Log, FileNamedFromFolderNameAndStartTimeIsCreatedEmpty) {
  CLogSystem log;
  g_now = 1234567;
  // Has to come before InitializeLogSystem, because the start time becomes part of the file name.
  log.SetClock(FakeClock);
  SLogConfiguration c;
  c.m_strFolder = dir.c_str();
  c.m_strName = "name";
  c.m_bWriteToFile = true;
  log.InitializeLogSystem(&c);
  EXPECT_EQ(std::string(log.GetFileName().c_str()), dir + "name_1234567.OLS");
  ASSERT_TRUE(fs::exists(dir + "name_1234567.OLS"));
  // There is no file header, which is why ReadRecords can start at offset 0.
  EXPECT_EQ(fs::file_size(dir + "name_1234567.OLS"), 0u);
}

TEST_F(Log, ConsoleTextTagsLevelsAndDoublesPercentSigns) {
  CLogSystem log;
  SLogConfiguration c;  // console filter 255, no file
  log.InitializeLogSystem(&c);
  log.WriteLogEntry("Net", static_cast<eGLogEntryType>(16), "%d%% done", 50);
  log.WriteLogEntry_NO_VA("Core", eGLOG_WARNING, "plain");
  ASSERT_EQ(g_console.size(), 2u);
  // Formatting turns %d%% into "50%", and the console text then doubles the percent sign again.
  EXPECT_NE(g_console[0].find("][Net] [EXTERNAL ISSUE] 50%% done"), std::string::npos) << g_console[0];
  EXPECT_EQ(g_console[0].front(), '[');
  EXPECT_EQ(g_console[0].find(']'), 9u);  // eight hex digits of the thread id
  EXPECT_NE(g_console[1].find("[Core] [WARNING] plain"), std::string::npos);

  // The six-argument form starts with the console filter at 0: idle.
  CLogSystem quiet;
  quiet.InitializeLogSystem(dir.c_str(), "q", false, false, "", 0);
  // With no file and a filter of 0 an entry has nowhere to go, so the log counts as idle until the
  // filter is changed.
  EXPECT_TRUE(quiet.IsIdle());
  g_console.clear();
  quiet.WriteLogEntry("X", eGLOG_LOG, "nothing");
  EXPECT_TRUE(g_console.empty());
  quiet.SetConsoleFilterForLogEntries(eGLOG_LOG);
  quiet.WriteLogEntry("X", eGLOG_LOG, "now");
  EXPECT_EQ(g_console.size(), 1u);
}

TEST_F(Log, OpenedAndClosedEntries) {
  CLogSystem log;
  log.SetClock(FakeClock);
  g_now = 10;
  SLogConfiguration c;
  c.m_strFileName = (dir + "entries.OLS").c_str();
  c.m_bWriteToFile = true;
  c.m_iConsoleFilter = 0;
  log.InitializeLogSystem(&c);
  g_now = 1000;
  SLogEntry* e = log.OpenLogEntry("Load", eGLOG_LOG, "level %s", "one");
  ASSERT_NE(e, nullptr);
  g_now = 3500;
  log.CloseLogEntry(e, eGLOG_DEBUG, "done");
  // CloseLogEntry takes the pointer by reference and clears it, so the closed entry cannot be used
  // again through it.
  EXPECT_EQ(e, nullptr);
  std::vector<Record> r = ReadRecords(dir + "entries.OLS");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].text, "level one");
  EXPECT_EQ(r[0].link, 0u);
  // The opening record holds the clock's own value, not the time since the log started at 10.
  EXPECT_EQ(r[0].time, 1000u);
  EXPECT_EQ(r[1].text, "done");
  EXPECT_EQ(r[1].level, eGLOG_DEBUG);
  // The closing record holds how long the entry was open: 3500 - 1000.
  EXPECT_EQ(r[1].time, 2500u);
  EXPECT_GT(r[1].link, r[1].id);
}

TEST_F(Log, EveryThreadsRecordsLandWholeAndInOrder) {
  CLogSystem log;
  SLogConfiguration c;
  c.m_strFileName = (dir + "threads.OLS").c_str();
  c.m_bWriteToFile = true;
  c.m_iConsoleFilter = 0;
  log.InitializeLogSystem(&c);
  constexpr int kThreads = 8, kRecords = 1000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&log, t] {
      // Each thread counts up from 0, so its number and counter together show a lost, repeated or
      // reordered record.
      for (int i = 0; i < kRecords; ++i) log.WriteLogEntry("T", eGLOG_LOG, "%d %d", t, i);
    });
  for (auto& th : threads) th.join();
  std::vector<Record> r = ReadRecords(dir + "threads.OLS");
  ASSERT_EQ(r.size(), size_t(kThreads * kRecords));
  std::map<int, int> next;
  std::map<uint32_t, int> ids;
  for (const Record& rec : r) {
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(rec.text.c_str(), "%d %d", &t, &i), 2);
    // A map entry starts at 0, so each thread's first record must be 0 and each later one must
    // follow without a gap. Records of different threads may mix freely.
    EXPECT_EQ(next[t], i);
    next[t] = i + 1;
    // The count is 1 when an id is first seen; a second record with the same id makes it 2 and
    // fails.
    EXPECT_EQ(++ids[rec.id], 1) << "id taken twice";
  }
  EXPECT_EQ(log.GetDroppedRecords(), 0u);
}

TEST_F(Log, RecordsThatCannotBeWrittenAreCountedAndReported) {
  CLogSystem log;
  SLogConfiguration c;
  // The folders in this path do not exist, so the file cannot be created and the record has
  // nowhere to go.
  c.m_strFileName = (dir + "missing/dir/x.OLS").c_str();
  c.m_bWriteToFile = true;
  c.m_iConsoleFilter = 0;
  log.InitializeLogSystem(&c);
  // Drops anything reported while the log was set up, so that what follows comes from the lost
  // record.
  g_console.clear();
  log.WriteLogEntry("T", eGLOG_LOG, "lost");
  EXPECT_EQ(log.GetDroppedRecords(), 1u);
  // The console filter is 0, yet the notice of a dropped record still has to reach the report
  // handler.
  ASSERT_FALSE(g_console.empty());
  EXPECT_NE(g_console.back().find("1 dropped"), std::string::npos);
}

}  // namespace
