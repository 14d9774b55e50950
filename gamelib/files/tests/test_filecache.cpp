// Window read caches, observed through a stream that records its reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "files_test_support.h"
#include "gamelib/files/FileCache.h"

namespace {

class RecordingStream : public IFileWrapper {
 public:
  explicit RecordingStream(std::vector<uint8_t> data) : m_data(std::move(data)) {}
  void Release() override {}
  bool Seek(int64_t offset) override {
    ++m_seeks;
    m_pos = std::clamp<int64_t>(offset, 0, static_cast<int64_t>(m_data.size()));
    return true;
  }
  uint32_t Read(void* buffer, uint32_t n) override {
    int64_t m = std::min<int64_t>(n, static_cast<int64_t>(m_data.size()) - m_pos);
    if (m < 0) m = 0;
    m_reads.push_back({m_pos, n});
    std::memcpy(buffer, m_data.data() + m_pos, static_cast<size_t>(m));
    m_pos += m;
    return static_cast<uint32_t>(m);
  }
  uint32_t Write(const void*, uint32_t) override { return 0; }
  int64_t Tell() override { return m_pos; }
  int64_t GetSize() override { return static_cast<int64_t>(m_data.size()); }
  const char* GetName() const override { return "REC"; }
  bool IsReadOnly() const override { return true; }
  bool IsOpen() const override { return true; }
  bool IsStoredArchiveEntry() const override { return m_stored; }

  struct ReadCall {
    int64_t at;
    uint32_t n;
  };
  std::vector<uint8_t> m_data;
  bool m_stored = false;  // acts as a stored archive entry
  int64_t m_pos = 0;
  int m_seeks = 0;
  std::vector<ReadCall> m_reads;
};

TEST(FileCache, SmallFileByteByByteIsOneBlockRead) {
  RecordingStream s(files_test::Bytes("0123456789"));
  auto cache = std::make_unique<CFileCache>();
  cache->Attach(&s);
  std::string got;
  char c;
  while (cache->Read(&c, 1) == 1) got.push_back(c);
  EXPECT_EQ(got, "0123456789");
  ASSERT_GE(s.m_reads.size(), 1u);
  EXPECT_EQ(s.m_reads[0].at, 0);
  EXPECT_EQ(s.m_reads[0].n, 65536u);
  // Every later stream read only probes the end of the file.
  for (size_t i = 1; i < s.m_reads.size(); ++i) EXPECT_EQ(s.m_reads[i].at, 10);
}

TEST(FileCache, SeekBackWithinWindowReadsNothing) {
  std::vector<uint8_t> data = files_test::Pattern(300000, 1);
  RecordingStream s(data);
  auto cache = std::make_unique<CFileCache>();
  cache->Attach(&s);
  std::vector<uint8_t> buf(1000);
  ASSERT_EQ(cache->Read(buf.data(), 1000), 1000u);
  size_t reads = s.m_reads.size();
  cache->Seek(cache->Tell() - 100);
  ASSERT_EQ(cache->Read(buf.data(), 100), 100u);
  EXPECT_EQ(s.m_reads.size(), reads);
  EXPECT_EQ(0, std::memcmp(buf.data(), data.data() + 900, 100));
}

TEST(FileCache, LargeReadGoesStraightToCallerAndKeepsTheTail) {
  std::vector<uint8_t> data = files_test::Pattern(1 << 20, 2);
  RecordingStream s(data);
  auto cache = std::make_unique<CFileCache>();
  cache->Attach(&s);
  std::vector<uint8_t> buf(200 * 1024);
  ASSERT_EQ(cache->Read(buf.data(), static_cast<uint32_t>(buf.size())), buf.size());
  EXPECT_EQ(0, std::memcmp(buf.data(), data.data(), buf.size()));
  ASSERT_EQ(s.m_reads.size(), 2u);
  EXPECT_EQ(s.m_reads[0].at, 0);
  EXPECT_EQ(s.m_reads[0].n, 3u * 65536);  // three blocks into the caller's buffer
  EXPECT_EQ(s.m_reads[1].at, 3 * 65536);
  EXPECT_EQ(s.m_reads[1].n, 65536u);  // the last 8192 bytes through the window
  EXPECT_EQ(cache->WindowStart(), 128 * 1024);
  EXPECT_EQ(cache->Filled(), 128u * 1024);
}

TEST(FileCache, KeepSizeLimitsOldDataWhenMovingForward) {
  std::vector<uint8_t> data = files_test::Pattern(1 << 20, 3);
  RecordingStream s(data);
  auto cache = std::make_unique<CMixerCache>(nullptr, 131072, 65536, 16384);
  cache->Attach(&s);
  std::vector<uint8_t> buf(4096);
  int64_t pos = 0;
  while (pos < 400000) {
    ASSERT_EQ(cache->Read(buf.data(), 4096), 4096u);
    ASSERT_EQ(0, std::memcmp(buf.data(), data.data() + pos, 4096)) << pos;
    pos += 4096;
    // Once the window has moved, the old part of the window (before the read
    // position) never exceeds the keep size plus what one block brought in.
    if (cache->WindowStart() > 0) {
      EXPECT_LE(cache->Tell() - cache->WindowStart(), 16384 + 65536);
    }
  }
}

TEST(FileCache, RandomAccessMatchesTheStream) {
  std::vector<uint8_t> data = files_test::Pattern(700000, 4);
  for (bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "stored entry" : "plain stream");
    RecordingStream s(data);
    s.m_stored = stored;
    auto cache = std::make_unique<CFileCache>();
    cache->Attach(&s);
    uint32_t x = 99;
    std::vector<uint8_t> buf(300000);
    for (int i = 0; i < 300; ++i) {
      x = x * 1103515245u + 12345u;
      // Every other read follows on from the last one, so windows and
      // straight reads alternate.
      int64_t at = (i % 2) ? cache->Tell() : static_cast<int64_t>((x >> 8) % data.size());
      x = x * 1103515245u + 12345u;
      uint32_t n = (i % 10 == 0) ? (x >> 8) % 300000 : (x >> 8) % 9000;
      cache->Seek(at);
      uint32_t want = static_cast<uint32_t>(std::min<int64_t>(n, static_cast<int64_t>(data.size()) - at));
      ASSERT_EQ(cache->Read(buf.data(), n), want) << i;
      ASSERT_EQ(0, std::memcmp(buf.data(), data.data() + at, want)) << i;
      ASSERT_EQ(cache->Tell(), at + want);
    }
  }
}

TEST(FileCache, StoredEntryWholeChunksSkipAWindowThatHoldsNoneOfThem) {
  std::vector<uint8_t> data = files_test::Pattern(300000, 5);
  RecordingStream s(data);
  s.m_stored = true;
  auto cache = std::make_unique<CFileCache>();
  cache->Attach(&s);
  std::vector<uint8_t> buf(200 * 1024);
  // Into an empty window: one read of exactly the request, the window untouched.
  ASSERT_EQ(cache->Read(buf.data(), 200 * 1024), 200u * 1024);
  EXPECT_EQ(0, std::memcmp(buf.data(), data.data(), 200 * 1024));
  ASSERT_EQ(s.m_reads.size(), 1u);
  EXPECT_EQ(s.m_reads[0].at, 0);
  EXPECT_EQ(s.m_reads[0].n, 200u * 1024);
  EXPECT_EQ(cache->Filled(), 0u);
  EXPECT_EQ(cache->Tell(), 200 * 1024);
  // Sequential chunks of 4 KB each reach the stream as they are; the last
  // one comes short at the end.
  s.m_reads.clear();
  int64_t pos = 200 * 1024;
  uint32_t got;
  while ((got = cache->Read(buf.data(), 4096)) > 0) {
    ASSERT_EQ(0, std::memcmp(buf.data(), data.data() + pos, got)) << pos;
    pos += got;
  }
  EXPECT_EQ(pos, 300000);
  ASSERT_GE(s.m_reads.size(), 24u);
  for (size_t i = 0; i < s.m_reads.size(); ++i) EXPECT_EQ(s.m_reads[i].n, 4096u) << i;
  EXPECT_EQ(cache->Filled(), 0u);
}

TEST(FileCache, StoredEntryKeepsTheWindowForSmallReadsAndSeeksBack) {
  std::vector<uint8_t> data = files_test::Pattern(300000, 6);
  RecordingStream s(data);
  s.m_stored = true;
  auto cache = std::make_unique<CFileCache>();
  cache->Attach(&s);
  std::vector<uint8_t> buf(8192);
  // Small reads still fill the window a block at a time.
  ASSERT_EQ(cache->Read(buf.data(), 10), 10u);
  ASSERT_EQ(s.m_reads.size(), 1u);
  EXPECT_EQ(s.m_reads[0].n, 65536u);
  // A whole chunk the window holds is served from it.
  ASSERT_EQ(cache->Read(buf.data(), 8192), 8192u);
  EXPECT_EQ(0, std::memcmp(buf.data(), data.data() + 10, 8192));
  EXPECT_EQ(s.m_reads.size(), 1u);
  // One the window misses goes straight to the caller and leaves the window.
  cache->Seek(100000);
  ASSERT_EQ(cache->Read(buf.data(), 4096), 4096u);
  EXPECT_EQ(0, std::memcmp(buf.data(), data.data() + 100000, 4096));
  ASSERT_EQ(s.m_reads.size(), 2u);
  EXPECT_EQ(s.m_reads[1].at, 100000);
  EXPECT_EQ(s.m_reads[1].n, 4096u);
  EXPECT_EQ(cache->WindowStart(), 0);
  EXPECT_EQ(cache->Filled(), 65536u);
  // Seeking back into the window reads nothing.
  cache->Seek(50);
  ASSERT_EQ(cache->Read(buf.data(), 100), 100u);
  EXPECT_EQ(0, std::memcmp(buf.data(), data.data() + 50, 100));
  EXPECT_EQ(s.m_reads.size(), 2u);
  // A chunk that starts in the window and runs past it takes the window's
  // part; the rest, a whole chunk the window misses, goes straight.
  cache->Seek(65536 - 1000);
  ASSERT_EQ(cache->Read(buf.data(), 8192), 8192u);
  EXPECT_EQ(0, std::memcmp(buf.data(), data.data() + 65536 - 1000, 8192));
  ASSERT_EQ(s.m_reads.size(), 3u);
  EXPECT_EQ(s.m_reads[2].at, 65536);
  EXPECT_EQ(s.m_reads[2].n, 8192u - 1000);
  // A small read just past the window extends it by a block.
  ASSERT_EQ(cache->Read(buf.data(), 10), 10u);
  EXPECT_EQ(0, std::memcmp(buf.data(), data.data() + 65536 + 7192, 10));
  ASSERT_EQ(s.m_reads.size(), 4u);
  EXPECT_EQ(s.m_reads[3].at, 65536);
  EXPECT_EQ(s.m_reads[3].n, 65536u);
  EXPECT_EQ(cache->WindowStart(), 0);
  EXPECT_EQ(cache->Filled(), 131072u);
}

TEST(FileCache, SeekBeyondSizeClampsAndReadsNothing) {
  RecordingStream s(files_test::Bytes("abcdef"));
  auto cache = std::make_unique<CFileCache>();
  cache->Attach(&s);
  cache->Seek(100);
  EXPECT_EQ(cache->Tell(), 6);
  char c;
  EXPECT_EQ(cache->Read(&c, 1), 0u);
  cache->Seek(-5);
  EXPECT_EQ(cache->Tell(), 0);
}

}  // namespace
