/*
 * Exercises the byte streams: reading from files and memory, reversing byte order in both
 * directions, reading ahead on a second thread, and writing files. The wrapping streams work
 * through another stream, so the tests declare the source first and the wrapper after it, and the
 * wrapper is destroyed before its source. The Streams fixture installs a file system and a
 * temporary directory around each test. Input files are written there by Make, mostly with the
 * number pattern from Ramp, in which a lost, repeated or misplaced byte shows up.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "orv/FileSystemPC.h"
#include "orv/Stream.h"

namespace fs = std::filesystem;
using namespace ORV;

namespace {

// Reads from memory but cannot seek, like a file stream, and counts the
// sizes of the reads it is asked for.
class CountingStream : public InputStream {
 public:
  // m_inner is constructed before m_bytes, so it starts empty and is pointed at the data only
  // after m_bytes owns it.
  explicit CountingStream(std::vector<uint8_t> bytes) : m_inner(nullptr, 0), m_bytes(std::move(bytes)) {
    m_inner = MemoryInputStream(m_bytes.data(), static_cast<unsigned>(m_bytes.size()));
  }
  unsigned int Read(void* b, unsigned int count, unsigned int size) override {
    // Records bytes, not elements. The end is reported only after a read has come up short, as
    // with a file, and not when the last byte is taken.
    reads.push_back(count * size);
    unsigned int got = m_inner.Read(b, count, size);
    if (got < count) m_eos = true;
    return got;
  }
  bool IsEndOfStream() const override { return m_eos; }
  std::vector<unsigned> reads;

 private:
  MemoryInputStream m_inner;
  std::vector<uint8_t> m_bytes;
  bool m_eos = false;
};

class Streams : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's files.
    dir = fs::temp_directory_path() / ("orv_stream_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    m_fs.Initialize();
    SetCurrentFileSystem(&m_fs);
  }
  void TearDown() override {
    // Reverse order of SetUp: the file system stops being the current one before it is destroyed.
    SetCurrentFileSystem(nullptr);
    m_fs.Destroy();
    fs::remove_all(dir);
  }
  std::string Make(const char* name, const std::vector<uint8_t>& bytes) {
    std::string path = (dir / name).string();
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a test opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
  fs::path dir;
  CFileSystem m_fs;
};

std::vector<uint8_t> Ramp(size_t n) {
  std::vector<uint8_t> v(n);
  // Gives 3, 10, 17 and so on, modulo 256. The pattern repeats only after 256 bytes, so
  // neighbouring chunks differ.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
  return v;
}

TEST_F(Streams, ByteSwapReadsReverseEachElement) {
  FileInputStream file;
  ASSERT_TRUE(file.Open(Make("a.bin", {0, 0, 1, 2, 'x', 'y', 'z'}).c_str()));
  ByteSwapInputStream swap(file);
  int32_t v = 0;
  swap >> v;
  // The bytes 0, 0, 1, 2 are reversed to 2, 1, 0, 0, which a little-endian machine reads as
  // 0x0102, or 258.
  EXPECT_EQ(v, 258);
  char c = 0;
  swap >> c;
  EXPECT_EQ(c, 'x');
  char raw[2] = {};
  // Two elements of one byte each: reversal stays inside an element, so "yz" keeps its order.
  swap >> InputStream::RawData{raw, 2, 1};
  EXPECT_EQ(std::string(raw, 2), "yz");

  // A memory source reports its end as soon as its last element is read
  // whole: that element still counts and is reversed.
  const uint8_t last[4] = {0, 0, 1, 2};
  MemoryInputStream memory(last, 4);
  ByteSwapInputStream swapMemory(memory);
  int32_t w = 0;
  EXPECT_EQ(swapMemory.Read(&w, 1, 4), 1u);
  EXPECT_EQ(w, 258);
}

TEST_F(Streams, PartialElementsAreNotCounted) {
  FileInputStream file;
  ASSERT_TRUE(file.Open(Make("b.bin", Ramp(10)).c_str()));
  ByteSwapInputStream swap(file);
  uint32_t three[3];
  // Ten bytes hold two whole elements of four; the two bytes left over do not count as a third.
  EXPECT_EQ(swap.Read(three, 3, 4), 2u);
  EXPECT_TRUE(swap.IsEndOfStream());

  FileInputStream plain;
  ASSERT_TRUE(plain.Open(Make("c.bin", Ramp(12)).c_str()));
  uint32_t four[4];
  EXPECT_EQ(plain.Read(four, 4, 4), 3u);
  EXPECT_TRUE(plain.IsEndOfStream());
  EXPECT_EQ(plain.Read(four, 1, 4), 0u);
  // Opening again starts a fresh stream.
  ASSERT_TRUE(plain.Open(Make("d.bin", Ramp(4)).c_str()));
  // The end reached in the previous file must not carry over to the new one.
  EXPECT_FALSE(plain.IsEndOfStream());
  EXPECT_EQ(plain.Read(four, 1, 4), 1u);
}

TEST_F(Streams, SkipWithoutSeekReadsInChunksOf128) {
  CountingStream s(Ramp(400));
  s >> InputStream::Skip{300};
  // 128 + 128 + 44 = 300: the last chunk is cut to what is left, so the next read starts at byte
  // 300.
  EXPECT_EQ(s.reads, (std::vector<unsigned>{128, 128, 44}));
  uint8_t next = 0;
  s >> next;
  EXPECT_EQ(next, Ramp(400)[300]);
}

TEST_F(Streams, ReadAheadRingDeliversEverythingInOrder) {
  const std::vector<uint8_t> bytes = Ramp(100);
  FileInputStream file;
  ASSERT_TRUE(file.Open(Make("e.bin", bytes).c_str()));
  // The ring holds 16 bytes and the reads take 7, so some reads run across the place where the
  // ring wraps.
  AsyncInputStream async(file, 16);
  async.Start();
  std::vector<uint8_t> out;
  for (int i = 0; i < 14; ++i) {
    uint8_t chunk[7];
    ASSERT_EQ(async.Read(chunk, 7, 1), 7u) << i;
    out.insert(out.end(), chunk, chunk + 7);
  }
  uint8_t last[7];
  // Fourteen reads took 98 of the 100 bytes. Only at the end of the source does a read return less
  // than was asked.
  EXPECT_EQ(async.Read(last, 7, 1), 2u);
  out.insert(out.end(), last, last + 2);
  EXPECT_TRUE(async.IsEndOfStream());
  EXPECT_EQ(async.Read(last, 7, 1), 0u);
  EXPECT_EQ(out, bytes);
  async.Stop();
}

TEST_F(Streams, ReadAheadStopsItsThreadWhenDestroyedEarly) {
  FileInputStream file;
  ASSERT_TRUE(file.Open(Make("f.bin", Ramp(1000)).c_str()));
  {
    AsyncInputStream async(file, 8);
    async.Start();
    uint8_t b[3];
    EXPECT_EQ(async.Read(b, 3, 1), 3u);
  }  // the reader is blocked on a full ring here and must be woken and joined
  // Reaching this line is the check: a reader thread that was not woken would make the destructor
  // hang.
  SUCCEED();
}

TEST_F(Streams, MemoryStreamClampsReadsAndSeeks) {
  const std::vector<uint8_t> bytes = Ramp(10);
  MemoryInputStream m(bytes.data(), 10);
  uint32_t four[4] = {};
  EXPECT_EQ(m.Read(four, 4, 4), 2u);
  // The two spare bytes are used up as well, although only two whole elements were counted.
  EXPECT_EQ(m.GetPosition(), 10u);
  EXPECT_TRUE(m.IsEndOfStream());
  // Seeks are relative: 10 - 20 would lie before the start, so the position stops at 0.
  m >> InputStream::Seek{-20};
  EXPECT_EQ(m.GetPosition(), 0u);
  m >> InputStream::Skip{4};
  EXPECT_EQ(m.GetPosition(), 4u);
  m >> InputStream::Seek{100};
  EXPECT_EQ(m.GetPosition(), 10u);
  // A skip beyond the signed range of one seek still moves forward.
  m >> InputStream::Seek{-8};
  // From position 2. As a signed number this distance is negative, and a single seek would go back
  // to 0 instead of stopping at the end.
  m >> InputStream::Skip{0x80000000u};
  EXPECT_EQ(m.GetPosition(), 10u);
}

TEST_F(Streams, ByteSwapWriterReversesDoublesAndSkipsWithTheFilesSeek) {
  const std::string path = (dir / "g.bin").string();
  {
    FileOutputStream file;
    ASSERT_TRUE(file.Open(path.c_str()));
    ByteSwapOutputStream swap(file, 0);
    EXPECT_TRUE(swap.IsSeekSupported());
    // 1.0 is 0x3FF0000000000000, so reversed on a little-endian machine it starts with 3F F0. The
    // single byte passes unchanged.
    swap << 1.0 << uint8_t(0xAB);
    file.Close();
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, (std::vector<uint8_t>{0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0xAB}));

  // A file its owner left open is closed (and so written) by the destructor.
  const std::string unclosed = (dir / "h.bin").string();
  {
    FileOutputStream file;
    ASSERT_TRUE(file.Open(unclosed.c_str()));
    file << uint8_t(7) << uint8_t(9);
  }
  std::ifstream back(unclosed, std::ios::binary);
  EXPECT_EQ(std::vector<uint8_t>((std::istreambuf_iterator<char>(back)), {}), (std::vector<uint8_t>{7, 9}));
}

TEST_F(Streams, FileWriterCloseReportsBytesTheDiskRefused) {
  FileOutputStream ok;
  ASSERT_TRUE(ok.Open((dir / "ok.bin").string().c_str()));
  ok << uint32_t(1);
  EXPECT_TRUE(ok.Close());
  // A false result can therefore also mean that no file was open.
  EXPECT_FALSE(ok.Close()) << "nothing open, nothing written";

  // The device takes the buffered bytes and refuses them on the flush at close.
  FileOutputStream full;
  if (!full.Open("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  std::vector<uint8_t> bytes(100, 0x5A);
  // The result of Write is not checked, because bytes held in the buffer look accepted; the loss
  // appears only when Close flushes them.
  full.Write(bytes.data(), static_cast<unsigned>(bytes.size()), 1);
  EXPECT_FALSE(full.Close());
}

}  // namespace
