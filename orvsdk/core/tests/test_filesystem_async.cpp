/*
 * Exercises the asynchronous calls of CFileSystem on real files and a pipe. A read, write or seek
 * only starts a request and leaves the file pending; fsyncA with true waits for it, while repeated
 * Update calls let it complete without waiting. Completions arrive at Callback, which appends them
 * to g_calls, and the tests check value, status and operation there. A file holds one request at a
 * time, and another made before the first completes is refused. Tests clear g_calls after opening
 * when they count later completions.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "orv/FileSystemPC.h"
#include "pl/thread.h"

namespace fs = std::filesystem;
using namespace ORV;

namespace {

// What value holds depends on the operation: the bytes moved for a read, the new position for a
// seek, and 1 for a failed open.
struct Call {
  int64_t value;
  unsigned status;
  int operation;
};
std::vector<Call> g_calls;
// Checks that the user pointer given to fopenA comes back unchanged. The list has no lock, so
// callbacks must not run at the same time as the test reads it.
void Callback(void*, const int64_t& value, unsigned status, int operation, void* user) {
  EXPECT_EQ(user, &g_calls);
  g_calls.push_back({value, status, operation});
}

class AsyncFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's directory.
    dir = fs::temp_directory_path() / ("orv_async_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    m_fs.Initialize();
    SetCurrentFileSystem(&m_fs);
    g_calls.clear();
  }
  void TearDown() override {
    m_fs.Destroy();
    SetCurrentFileSystem(nullptr);
    fs::remove_all(dir);
  }
  // Byte i holds i modulo 256, so a buffer's contents show which offset they were read from.
  std::string Make(const char* name, size_t n) {
    std::string path = (dir / name).string();
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < n; ++i) out.put(static_cast<char>(i));
    return path;
  }
  GFileA* Open(const std::string& path, eGFILEOPENMODE mode) {
    return m_fs.fopenA(path.c_str(), mode, Callback, &g_calls);
  }
  fs::path dir;
  CFileSystem m_fs;
};

TEST_F(AsyncFiles, MissingFileFailsOnceAndFreesItsEntry) {
  EXPECT_EQ(Open((dir / "none.bin").string(), GFILEOPENMODE_READ), nullptr);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].status, unsigned(eFILESTATUS_FAILED));
  EXPECT_EQ(g_calls[0].operation, eFILEOP_OPEN);
  EXPECT_EQ(g_calls[0].value, 1);
  // All sixteen entries are still there to be had.
  std::vector<GFile*> files;
  const std::string path = Make("any.bin", 1);
  // Opens as many files as the table holds, all at once. Had the failed open kept its entry, the
  // last of these would be null.
  for (int i = 0; i < CPCFileSystem::MAXFILESYSTEMFILES; ++i) files.push_back(m_fs.fopen(path.c_str(), GFILEOPENMODE_READ));
  for (GFile* f : files) {
    EXPECT_NE(f, nullptr);
    m_fs.fclose(f);
  }
}

TEST_F(AsyncFiles, ReadCompletesThroughSyncOrUpdate) {
  GFileA* f = Open(Make("data.bin", 250), GFILEOPENMODE_READ);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(m_fs.fsizeA(f), 250);
  int64_t pos = -1;
  EXPECT_EQ(m_fs.fgetposA(f, &pos), 0);
  EXPECT_EQ(pos, 0);
  g_calls.clear();

  uint8_t buf[100];
  // The 0 means only that the request was started; the byte count comes later through the
  // callback.
  EXPECT_EQ(m_fs.freadA(buf, 1, 100, f), 0u);
  EXPECT_EQ(m_fs.fstatusA(f), eFILESTATUS_PENDING);
  EXPECT_EQ(m_fs.freadA(buf, 1, 100, f), 0u);  // ignored: one request at a time
  // A seek is refused too while the read is pending, since it would move the position under the
  // running request.
  EXPECT_EQ(m_fs.fseekA(f, 0, 0), -1);
  EXPECT_EQ(m_fs.fsyncA(f, true), eFILESTATUS_OK);
  ASSERT_EQ(g_calls.size(), 1u);
  // One completion of 100 bytes, and a position of 100 below, show that the second freadA was
  // dropped and not queued.
  EXPECT_EQ(g_calls[0].value, 100);
  EXPECT_EQ(g_calls[0].status, unsigned(eFILESTATUS_OK));
  EXPECT_EQ(g_calls[0].operation, eFILEOP_READ);
  EXPECT_EQ(buf[99], 99);
  m_fs.fgetposA(f, &pos);
  EXPECT_EQ(pos, 100);

  EXPECT_EQ(m_fs.fseekA(f, 200, 0), 0);
  // The limit turns a completion that never arrives into a failed test instead of an endless loop.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (m_fs.fstatusA(f) == eFILESTATUS_PENDING && std::chrono::steady_clock::now() < deadline) m_fs.Update();
  ASSERT_NE(m_fs.fstatusA(f), eFILESTATUS_PENDING);
  EXPECT_EQ(g_calls.back().value, 200);

  // A read that crosses the end reports the bytes it really moved.
  m_fs.freadA(buf, 1, 100, f);
  m_fs.fsyncA(f, true);
  // The seek left the position at 200 in a file of 250 bytes, so only 50 of the 100 requested
  // bytes exist.
  EXPECT_EQ(g_calls.back().value, 50);
  EXPECT_EQ(m_fs._feofA(f), 1);
  // Success is 0 here, while the synchronous fclose returns 1.
  EXPECT_EQ(m_fs.fcloseA(f), 0);
  EXPECT_EQ(g_calls.back().operation, eFILEOP_CLOSE);
}

// A read from a pipe with no data yet stays in flight for as long as the
// worker waits: polling neither completes it nor calls back.
TEST_F(AsyncFiles, RequestStaysInFlightUntilItsWorkIsDone) {
  const std::string path = (dir / "pipe").string();
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const int writer = ::open(path.c_str(), O_RDWR);  // a writer, so opening for reading does not wait
  ASSERT_GE(writer, 0);
  GFileA* f = Open(path, GFILEOPENMODE_READ);
  ASSERT_NE(f, nullptr);
  g_calls.clear();
  char buf[8] = {};
  EXPECT_EQ(m_fs.freadA(buf, 1, 4, f), 0u);
  for (int i = 0; i < 5; ++i) {
    // With false, fsyncA only looks at the state and returns; with true it would wait for the pipe
    // and hang, as no data has been written yet.
    EXPECT_EQ(m_fs.fsyncA(f, false), eFILESTATUS_PENDING);
    m_fs.Update();
    pl::SleepMs(2);
  }
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(m_fs.fstatusA(f), eFILESTATUS_PENDING);
  int64_t pos = -1;
  m_fs.fgetposA(f, &pos);
  // The position moves when a request completes, not when it starts.
  EXPECT_EQ(pos, 0);

  // Supplies exactly the four bytes asked for, so the waiting read can finish and fsyncA can
  // return.
  ASSERT_EQ(::write(writer, "abcd", 4), 4);
  EXPECT_EQ(m_fs.fsyncA(f, true), eFILESTATUS_OK);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].value, 4);
  EXPECT_EQ(g_calls[0].operation, eFILEOP_READ);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  EXPECT_EQ(m_fs.fcloseA(f), 0);
  ::close(writer);
}

TEST_F(AsyncFiles, WritePastTheEndGrowsTheSize) {
  GFileA* f = Open((dir / "out.bin").string(), GFILEOPENMODE_WRITE);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(m_fs._feofA(f), 1);  // empty
  const char text[] = "0123456789";
  m_fs.fwriteA(text, 1, 10, f);
  m_fs.fsyncA(f, true);
  EXPECT_EQ(m_fs.fsizeA(f), 10);
  g_calls.clear();
  // Close with a request in flight: its completion comes first, then the close.
  m_fs.fwriteA(text, 1, 5, f);
  EXPECT_EQ(m_fs.fcloseA(f), 0);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].operation, eFILEOP_WRITE);
  EXPECT_EQ(g_calls[1].operation, eFILEOP_CLOSE);
  EXPECT_EQ(g_calls[1].status, unsigned(eFILESTATUS_OK));
  // The second write went on from position 10, so the file holds 10 + 5 bytes.
  EXPECT_EQ(fs::file_size(dir / "out.bin"), 15u);
}

TEST_F(AsyncFiles, DestroyClosesAsynchronousFiles) {
  GFileA* f = Open(Make("left.bin", 10), GFILEOPENMODE_READ);
  ASSERT_NE(f, nullptr);
  // Must outlive the request, as the read may still be filling it until Destroy returns.
  uint8_t buf[4];
  m_fs.freadA(buf, 1, 4, f);
  m_fs.Destroy();  // must join the worker, not leak it
  EXPECT_EQ(g_calls.back().operation, eFILEOP_CLOSE);
}

}  // namespace
