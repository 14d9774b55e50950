// Asynchronous game files against the engine's own asynchronous file system,
// over disk files and archives built by the Mix writer: the same bytes and
// end-of-file answers as the synchronous path, every callback on the thread
// that drives Update.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "files_test_support.h"
#include "gamelib/files/EnAsyncFile.h"
#include "gamelib/files/FilesCommon.h"

namespace {

using files_test::Bytes;
using files_test::FilesEnv;
using files_test::Pattern;
using files_test::TextLike;

// One report as OnCall received it. The thread is kept as well, so that CheckThreads can later
// tell whether a report came from a worker thread instead of the one that runs the test.
struct SCall {
  int operation;
  unsigned status;
  int64_t value;
  std::thread::id thread;
};

// The user pointer must be the fixture's m_calls, or another vector of SCall that outlives the
// file, because it is cast back without a check. Reports are appended in arrival order, which lets
// the helpers use the vector's size as a mark for "since my call".
void OnCall(void*, const int64_t& value, unsigned status, int operation, void* user) {
  static_cast<std::vector<SCall>*>(user)->push_back({operation, status, value, std::this_thread::get_id()});
}

class AsyncFileTest : public FilesEnv {
 protected:
  // The base SetUp has to run first: it makes the scratch folder the working directory, and the
  // archive and the disk file below are written with relative names.
  void SetUp() override {
    FilesEnv::SetUp();
    // The sizes below are built from the real sector size, so they must come after this line. With
    // 4096 bytes the stored entry has 3 * 4096 + 517 = 12805 bytes: three full sectors and a
    // partial one.
    m_sector = GameFiles::SectorSize();
    // Data offsets off the sector grid, entries across several sectors.
    m_stored = Pattern(3 * m_sector + 517, 5);
    m_packed = TextLike(2 * m_sector + 301);
    m_disk = Pattern(2 * m_sector + 77, 8);
    // The 333 bytes of first.bin push the next entry off the sector grid. after.bin follows the
    // tested entries so that a read running past an entry's end would deliver foreign bytes
    // instead of stopping by luck at the end of the archive.
    Pack("Data.mix", {Entry("Data\\first.bin", Pattern(333, 1)), Entry("Data\\stored.bin", m_stored),
                      Entry("Data\\packed.txt", m_packed, EMixEntryKind::Compressed),
                      Entry("Data\\after.bin", Pattern(m_sector, 2))});
    WriteBytes("Data/disk.bin", m_disk);
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
  }

  // Drives Update until the condition holds; a deadline of seconds.
  bool WaitFor(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before Update, so a report that already came inside the starting
    // call needs no further turn. Update runs on this thread, and the yield gives any worker
    // thread a chance to progress. After ten seconds the answer is false and the caller's
    // expectation fails instead of hanging.
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      GetMixerFileSystem()->Update();
      std::this_thread::yield();
    }
    return true;
  }
  // Waits for the next callback of an operation and answers it.
  SCall WaitCall(int operation) {
    // Reports recorded before this point do not count, so the operation must still be pending on
    // entry. For one that may complete inside its own call, take the count before the call, as
    // OpenA and ReadA do.
    size_t seen = m_calls.size();
    EXPECT_TRUE(WaitFor([&] {
      for (size_t i = seen; i < m_calls.size(); ++i)
        if (m_calls[i].operation == operation) return true;
      return false;
    })) << "operation " << operation;
    // Searches from the newest report back to the mark. The test i-- > seen compares first and
    // then decrements, so index seen is still visited and the unsigned counter does not wrap in
    // the body.
    for (size_t i = m_calls.size(); i-- > seen;)
      if (m_calls[i].operation == operation) return m_calls[i];
    return SCall{0, 0, 0, {}};
  }
  ORV::GFileA* OpenA(const char* name) {
    // Counted before fopenA, because an open can report before the call returns. Counting
    // afterwards would miss that report and wait until the deadline.
    size_t before = m_calls.size();
    ORV::GFileA* f = ORV::fopenA(name, ORV::GFILEOPENMODE_READ, &OnCall, &m_calls);
    if (!f) return nullptr;
    EXPECT_TRUE(WaitFor([&] { return m_calls.size() > before; })) << name;
    EXPECT_EQ(m_calls.back().operation, ORV::eFILEOP_OPEN);
    EXPECT_EQ(m_calls.back().status, static_cast<unsigned>(ORV::eFILESTATUS_OK)) << name;
    return f;
  }
  std::string ReadA(ORV::GFileA* f, unsigned size, unsigned count) {
    std::string out(static_cast<size_t>(size) * count, '\0');
    // The local buffer is the target of the pending read, so the helper waits for the report
    // before it returns. The reported value is taken as bytes, not items, and cuts the buffer: 7
    // bytes left of a 100-byte request give a string of 7.
    size_t before = m_calls.size();
    ORV::freadA(&out[0], size, count, f);
    EXPECT_TRUE(WaitFor([&] { return m_calls.size() > before; }));
    const SCall& c = m_calls.back();
    EXPECT_EQ(c.operation, ORV::eFILEOP_READ);
    out.resize(static_cast<size_t>(c.value));
    return out;
  }
  // Answers the position the file holds after the report, not the requested offset, so a seek
  // beyond the ends can be compared with the synchronous path.
  int64_t SeekA(ORV::GFileA* f, int64_t offset, int origin) {
    size_t before = m_calls.size();
    EXPECT_EQ(ORV::fseekA(f, offset, origin), 0);
    EXPECT_TRUE(WaitFor([&] { return m_calls.size() > before; }));
    EXPECT_EQ(m_calls.back().operation, ORV::eFILEOP_SEEK);
    return ORV::ftellA(f);
  }
  // Measures the bytes by how far the position moved, since an item count cannot tell of a partly
  // read last item. This needs m_lastSync to equal the position before the read, so whoever opens
  // or seeks the synchronous file must set it again.
  std::string ReadS(ORV::GFile* f, unsigned size, unsigned count) {
    std::string out(static_cast<size_t>(size) * count, '\0');
    unsigned items = ORV::fread(&out[0], size, count, f);
    int64_t position = ORV::ftell(f);
    (void)items;
    out.resize(static_cast<size_t>(position - m_lastSync));
    m_lastSync = position;
    return out;
  }
  // Meant to be called from the test body, whose thread also drives Update; a report delivered on
  // any other thread fails the comparison.
  void CheckThreads() {
    for (const SCall& c : m_calls) EXPECT_EQ(c.thread, std::this_thread::get_id());
  }

  uint32_t m_sector = 4096;
  std::vector<uint8_t> m_stored, m_packed, m_disk;
  std::vector<SCall> m_calls;
  int64_t m_lastSync = 0;
};

// Runs each script on each source with a synchronous and an asynchronous file side by side. The
// synchronous file is the reference, so the expected positions and end answers are not written
// down here.
TEST_F(AsyncFileTest, BothPathsDeliverTheSameBytesAndEndAnswers) {
  struct Source {
    const char* name;
    const std::vector<uint8_t>* data;
  } sources[] = {{"Data\\disk.bin", &m_disk}, {"Data\\stored.bin", &m_stored}, {"Data\\packed.txt", &m_packed}};
  // Reads of one byte, odd sizes and the whole file; between them seeks of
  // every origin, inside the held sector and far from it, past either end.
  struct Step {
    char kind;  // 'r' read (size, count), 's' seek (offset, origin)
    int64_t a;
    int b;
  };
  // A signed copy is needed for the backward seek: negating the unsigned m_sector of 4096 would
  // give 4294963200, not -4096.
  const int64_t S = m_sector;
  std::vector<std::vector<Step>> scripts = {
      {{'r', 1, 1}, {'r', 1, 1}, {'r', 7, 3}, {'r', 1, 100000}},
      {{'r', 13, 401}, {'s', 5, 0}, {'r', 1, 9}, {'s', -3, 1}, {'r', 3, 7}, {'s', -100, 2}, {'r', 1, 1000}},
      {{'s', S + 11, 0}, {'r', 1, 2 * static_cast<int>(S)}, {'s', -S, 1}, {'r', 5, 1}, {'s', 50, 2}, {'r', 1, 5}},
      {{'s', 1000000, 0}, {'r', 1, 5}, {'s', -1000000, 1}, {'r', 2, static_cast<int>(S) + 3}, {'s', 0, 2}, {'r', 1, 1}},
      {{'r', 1, 100000}, {'s', 0, 0}, {'r', 4096, 1}, {'r', 4096, 100}},
  };
  for (const Source& src : sources) {
    for (size_t si = 0; si < scripts.size(); ++si) {
      SCOPED_TRACE(std::string(src.name) + " script " + std::to_string(si));
      ORV::GFile* sync = ORV::fopen(src.name, ORV::GFILEOPENMODE_READ);
      ASSERT_NE(sync, nullptr);
      ORV::GFileA* async = OpenA(src.name);
      ASSERT_NE(async, nullptr);
      EXPECT_EQ(ORV::fsizeA(async), static_cast<int64_t>(src.data->size()));
      // A freshly opened file stands at 0; without the reset ReadS would measure from where the
      // previous script ended.
      m_lastSync = 0;
      std::string all;
      for (const Step& step : scripts[si]) {
        if (step.kind == 'r') {
          std::string a = ReadA(async, static_cast<unsigned>(step.a), static_cast<unsigned>(step.b));
          std::string s = ReadS(sync, static_cast<unsigned>(step.a), static_cast<unsigned>(step.b));
          // The lengths are asserted before the contents, because once they differ the two files
          // stand at different places and the later steps would say nothing.
          ASSERT_EQ(a.size(), s.size());
          EXPECT_TRUE(a == s);
          all += a;
        } else {
          ASSERT_EQ(ORV::fseek(sync, step.a, step.b), 0);
          // The mark takes the position really reached, so the next ReadS counts from there even
          // when the seek went past an end.
          m_lastSync = ORV::ftell(sync);
          EXPECT_EQ(SeekA(async, step.a, step.b), m_lastSync);
        }
        EXPECT_EQ(ORV::_feofA(async), ORV::_feof(sync));
        EXPECT_EQ(ORV::ftellA(async), ORV::ftell(sync));
      }
      // Script 0 has no seeks and its last read asks for 100000 bytes, so its pieces joined
      // together must be the whole source. This ties both paths to the original data, not just to
      // each other.
      if (si == 0) {
        EXPECT_TRUE(all == std::string(src.data->begin(), src.data->end()));
      }
      ORV::fclose(sync);
      EXPECT_EQ(ORV::fcloseA(async), 0);
      // No Update runs between fcloseA and this check, so the close report has to arrive before
      // fcloseA returns.
      EXPECT_EQ(m_calls.back().operation, ORV::eFILEOP_CLOSE);
    }
  }
  CheckThreads();
}

TEST_F(AsyncFileTest, PlatformAndLanguageVariantsAsTheSynchronousPath) {
  SetLanguageFolder("eng");
  WriteBytes("Var/PC_ORV/eng/a.txt", Bytes("disk platform language"));
  WriteBytes("Var/PC_ORV/b.txt", Bytes("disk platform"));
  WriteBytes("Var/eng/c.txt", Bytes("disk language"));
  Pack("Arc.mix", {Entry("Arc\\PC_ORV\\eng\\a.txt", Bytes("archive platform language")),
                   Entry("Arc\\eng\\c.txt", Bytes("archive language"), EMixEntryKind::Compressed),
                   Entry("Arc\\d.txt", Bytes("archive plain")),
                   Entry("Arc\\Ext\\e.txt", Bytes("external entry"), EMixEntryKind::External)});
  // The external entry's bytes are also written to disk under the entry's own path, so that both
  // paths can find the same text.
  WriteBytes("Arc/Ext/e.txt", Bytes("external entry"));
  const char* names[] = {"Var\\a.txt", "Var\\b.txt", "Var\\c.txt", "Arc\\a.txt",
                         "Arc\\c.txt", "Arc\\d.txt", "Arc\\Ext\\e.txt"};
  SetDefaultFileSource(eFILESOURCE_ARCHIVE_DISK);
  for (const char* name : names) {
    // The synchronous read picks the variant and thereby sets the expected text. "<fail>" is ruled
    // out first, as it would otherwise become the text to compare with. The longest text is well
    // under 100 bytes, so one asynchronous read takes it whole.
    std::string sync = ReadGame(name);
    ASSERT_NE(sync, "<fail>") << name;
    ORV::GFileA* f = OpenA(name);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(ReadA(f, 1, 100), sync) << name;
    ORV::fcloseA(f);
  }
  CheckThreads();
}

TEST_F(AsyncFileTest, AReadInsideTheHeldSectorCompletesInsideRead) {
  ORV::GFileA* f = OpenA("Data\\stored.bin");
  ASSERT_NE(f, nullptr);
  // The open held the entry's first sector: a few bytes need no Update.
  char buf[8];
  size_t before = m_calls.size();
  ORV::freadA(buf, 1, 8, f);
  // The report must be there with no Update in between. Callers therefore have to be ready for
  // their callback to run before freadA returns.
  ASSERT_EQ(m_calls.size(), before + 1);
  EXPECT_EQ(m_calls.back().value, 8);
  EXPECT_EQ(std::memcmp(buf, m_stored.data(), 8), 0);
  ORV::fcloseA(f);
}

TEST_F(AsyncFileTest, SeekToTheEndOfAStoredEntry) {
  ORV::GFileA* f = OpenA("Data\\stored.bin");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(SeekA(f, 0, 2), static_cast<int64_t>(m_stored.size()));
  // The end answer follows from the position alone: it is 1 right after the seek, before any read
  // has come up short.
  EXPECT_EQ(ORV::_feofA(f), 1);
  // Nothing of the next entry is read past the end.
  EXPECT_EQ(ReadA(f, 1, 100), "");
  ORV::fcloseA(f);
}

TEST_F(AsyncFileTest, ACompressedEntryOpensAfterItsDecode) {
  size_t before = m_calls.size();
  // Calls fopenA directly, since OpenA would wait for the report and hide that none has come by
  // the time the call returns.
  ORV::GFileA* f = ORV::fopenA("Data\\packed.txt", ORV::GFILEOPENMODE_READ, &OnCall, &m_calls);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(m_calls.size(), before) << "no open report before the decode";
  SCall open = WaitCall(ORV::eFILEOP_OPEN);
  EXPECT_EQ(open.status, static_cast<unsigned>(ORV::eFILESTATUS_OK));
  std::string whole(m_packed.size(), '\0');
  before = m_calls.size();
  ORV::freadA(&whole[0], 1, static_cast<unsigned>(whole.size()), f);
  // The entry is longer than two sectors, yet one read finishes without Update: after the open
  // report the decoded bytes are all at hand.
  ASSERT_EQ(m_calls.size(), before + 1) << "the whole read completes at once";
  EXPECT_TRUE(whole == std::string(m_packed.begin(), m_packed.end()));
  EXPECT_EQ(ORV::_feofA(f), 1);
  ORV::fcloseA(f);
  CheckThreads();
}

TEST_F(AsyncFileTest, ADamagedCompressedEntryFailsItsOpen) {
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(BuildMixArchive({Entry("Bad\\x.txt", TextLike(5000), EMixEntryKind::Compressed)}, &image, &error));
  std::vector<SMixTableEntry> table;
  // The table of the finished image gives the place of the entry's data, so the damage hits the
  // compressed stream and leaves the table and the name intact. The open still finds the entry and
  // fails later, in the decode.
  ASSERT_TRUE(ReadMixTable(image, &table, &error));
  // The stream no longer starts with a clear code.
  image[table[0].m_oRecord.m_uDataOffset] ^= 0xFF;
  image[table[0].m_oRecord.m_uDataOffset + 1] ^= 0x01;
  WriteBytes("Bad.mix", image);
  ORV::GFileA* f = ORV::fopenA("Bad\\x.txt", ORV::GFILEOPENMODE_READ, &OnCall, &m_calls);
  // A non-null file does not mean a usable one: the decode failure arrives through the open
  // report. The file must still be closed afterwards.
  ASSERT_NE(f, nullptr);
  SCall open = WaitCall(ORV::eFILEOP_OPEN);
  EXPECT_EQ(open.status, static_cast<unsigned>(ORV::eFILESTATUS_FAILED));
  char c;
  size_t before = m_calls.size();
  ORV::freadA(&c, 1, 1, f);  // nothing to read: an empty answer, no partial file
  ASSERT_EQ(m_calls.size(), before);
  ORV::fcloseA(f);
}

TEST_F(AsyncFileTest, OneOperationAtATime) {
  ORV::GFileA* f = OpenA("Data\\stored.bin");
  ASSERT_NE(f, nullptr);
  size_t before = m_calls.size();
  // With 4096-byte sectors this is byte 8193, two sectors beyond the one held since the open, so
  // the seek has to wait for Update.
  ASSERT_EQ(ORV::fseekA(f, 2 * m_sector + 1, 0), 0);  // outside the held sector: pending
  ASSERT_EQ(m_calls.size(), before);
  char buf[4];
  ORV::freadA(buf, 1, 4, f);
  // While the seek is pending the second seek answers -1 and the read is dropped. Neither reports,
  // so waiting for a callback from them would not end.
  EXPECT_EQ(ORV::fseekA(f, 0, 0), -1);
  EXPECT_EQ(m_calls.size(), before) << "refused without a report";
  SCall seek = WaitCall(ORV::eFILEOP_SEEK);
  EXPECT_EQ(seek.value, 2 * m_sector + 1);
  // Reading from byte 2 * m_sector + 1 shows that the refused read and the refused seek to 0 left
  // the position alone.
  EXPECT_EQ(ReadA(f, 1, 4), std::string(m_stored.begin() + 2 * m_sector + 1, m_stored.begin() + 2 * m_sector + 5));
  ORV::fcloseA(f);
}

TEST_F(AsyncFileTest, CloseGivesTheArchiveUserBack) {
  ORV::GFileA* f = OpenA("Data\\stored.bin");
  ASSERT_NE(f, nullptr);
  CMixerRTLib* archive = CMixerRTLib::Open("Data.mix");
  ASSERT_NE(archive, nullptr);
  // One user is the open file, the other is the Open just above. After the file closes, the test's
  // own use remains and is given back with ReleaseUser.
  EXPECT_EQ(archive->GetUsers(), 2);
  ORV::fcloseA(f);
  EXPECT_EQ(archive->GetUsers(), 1);
  archive->ReleaseUser();
}

// Whether another thread could open files while the callback ran.
void OnCallCheckingLock(void*, const int64_t&, unsigned, int, void* user) {
  bool free = false;
  // The try is made on a second thread because a recursive lock would let its holder in again. The
  // join comes before the flag is read, so the two threads do not touch it at once. A free lock
  // adds 1 and a held one 100, which keeps one bad report apart from several good ones.
  std::thread other([&] {
    free = GameFiles::FileOpenLock().TryEnter();
    if (free) GameFiles::FileOpenLock().Leave();
  });
  other.join();
  *static_cast<int*>(user) += free ? 1 : 100;
}

TEST_F(AsyncFileTest, OpenReportsRunOutsideTheFileOpenLock) {
  int reports = 0;
  ORV::GFileA* f = ORV::fopenA("Data\\disk.bin", ORV::GFILEOPENMODE_READ, &OnCallCheckingLock, &reports);
  ASSERT_NE(f, nullptr);
  // Exactly 1 means one report with the lock free. It is there without an Update, so a plain disk
  // file reports inside fopenA, after the lock was left.
  EXPECT_EQ(reports, 1);
  ORV::fcloseA(f);
}

TEST_F(AsyncFileTest, MissingNamesFailWithoutReports) {
  SetDefaultFileSource(eFILESOURCE_DISK);
  // A null answer is the whole failure notice. Code that waits for an open report must check the
  // pointer first.
  EXPECT_EQ(ORV::fopenA("Data\\none.bin", ORV::GFILEOPENMODE_READ, &OnCall, &m_calls), nullptr);
  EXPECT_TRUE(m_calls.empty());
}

// Uses the asynchronous file through the CEnFile interface. Text, number and write calls must
// return their empty answers and leave outputs untouched, which is why i starts at 7 and is
// checked afterwards.
TEST_F(AsyncFileTest, TextAndWriteOperationsAnswerNothing) {
  CEnFile* f = CEnAsyncFile::CreateAsyncFile();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->Open("Data\\disk.bin", "rb", eFILESOURCE_DISK));
  char text[8] = "x";
  char16_t wide[8] = {};
  int32_t i = 7;
  float x = 1;
  EXPECT_EQ(f->PutString("abc"), 0);
  EXPECT_EQ(f->Write("abc", 1, 3), 0u);
  EXPECT_EQ(f->GetString(text, 8), nullptr);
  EXPECT_EQ(f->GetStringT(wide, 8), nullptr);
  EXPECT_EQ(f->ReadText(text, 8, " ", false, false), 0);
  EXPECT_FALSE(f->ReadInt(&i));
  EXPECT_FALSE(f->ReadFloat(&x));
  EXPECT_FALSE(f->OpenFromBuffer("abc", 3));
  EXPECT_EQ(i, 7);
  EXPECT_TRUE(f->IsReadOnly());
  EXPECT_FALSE(f->IsTextMode());
  EXPECT_STREQ(f->GetName(), "Data\\disk.bin");
  EXPECT_EQ(f->GetSize(), static_cast<int64_t>(m_disk.size()));
  f->Close();
  f->Release();
}

}  // namespace
