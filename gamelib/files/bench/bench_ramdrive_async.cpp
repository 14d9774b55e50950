// Benchmarks of the RAM drive and of asynchronous game files, each beside
// its reference in the same run:
//  - a 32 MiB pak of 200 children loaded into the RAM drive, against the
//    same file read with read(2) into one buffer, fresh each time as the
//    drive's blocks are (first touches of new memory cost the same to both);
//  - a 16 MiB stored archive entry read asynchronously in 64 KiB reads, each
//    completed through the file system's Update, against CEnFile reading
//    the same entry in 64 KiB reads.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "gamelib/files/EnFile.h"
#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixWriter.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/files/PakWriter.h"
#include "gamelib/files/RamDrive.h"

namespace {

constexpr size_t kPakSize = size_t(32) << 20;
constexpr int kPakChildren = 200;
constexpr size_t kEntrySize = size_t(16) << 20;
constexpr unsigned kChunk = 64 << 10;

std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    v[i] = static_cast<uint8_t>(x >> 16);
  }
  return v;
}

// A scratch folder with Pak/bench.pak and Async.mix; the benchmarks work in
// it while they run (other benchmarks of this program have folders of
// their own).
struct Scratch {
  std::string dir;
  Scratch() {
    char tmpl[] = "/tmp/orv_ramdrive_bench_XXXXXX";
    dir = mkdtemp(tmpl);
    std::string error;
    std::vector<SPakWriterChild> children(kPakChildren);
    for (int i = 0; i < kPakChildren; ++i) {
      children[i].m_sName = "Bench\\child" + std::to_string(i) + ".bin";
      children[i].m_aData = Noise(kPakSize / kPakChildren, static_cast<uint32_t>(i + 1));
    }
    if (!WritePak(dir + "/bench.Pak.pak", children, &error)) std::abort();
    std::vector<SMixWriterEntry> entries(1);
    entries[0].m_sName = "Async\\big.bin";
    entries[0].m_aData = Noise(kEntrySize, 99);
    if (!WriteMixArchive(dir + "/Async.mix", entries, &error)) std::abort();
  }
  ~Scratch() {
    std::string cmd = "rm -rf '" + dir + "'";
    (void)system(cmd.c_str());
  }
};

Scratch& GetScratch() {
  static Scratch s;
  return s;
}

// Works in the scratch folder for one benchmark.
struct InScratch {
  std::string old;
  InScratch() {
    char cwd[4096];
    old = getcwd(cwd, sizeof(cwd)) ? cwd : ".";
    if (chdir(GetScratch().dir.c_str()) != 0) std::abort();
    AllocStaticResources();
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
  }
  ~InScratch() {
    CKD_RamDrive::Instance()->UnloadAll();
    CMixerRTLib::ResetCache();
    if (chdir(old.c_str()) != 0) std::abort();
  }
};

void BM_RamDriveLoadPak(benchmark::State& state) {
  InScratch scratch;
  CKD_RamDrive* drive = CKD_RamDrive::Instance();
  for (auto _ : state) {
    if (!drive->Load("bench.Pak.pak", 1)) state.SkipWithError("load failed");
    state.PauseTiming();
    drive->UnloadAll();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPakSize));
}
BENCHMARK(BM_RamDriveLoadPak)->Unit(benchmark::kMillisecond);

void BM_PakRead2(benchmark::State& state) {
  InScratch scratch;
  for (auto _ : state) {
    int fd = open("bench.Pak.pak", O_RDONLY);
    size_t size = static_cast<size_t>(lseek(fd, 0, SEEK_END));
    lseek(fd, 0, SEEK_SET);
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size));
    size_t total = 0;
    ssize_t n;
    while (total < size && (n = read(fd, buffer + total, size - total)) > 0) total += static_cast<size_t>(n);
    close(fd);
    benchmark::DoNotOptimize(buffer);
    std::free(buffer);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPakSize));
}
BENCHMARK(BM_PakRead2)->Unit(benchmark::kMillisecond);

struct SAsyncState {
  int operation = 0;
  int64_t value = 0;
  bool done = false;
};

void OnAsync(void*, const int64_t& value, unsigned, int operation, void* user) {
  SAsyncState* s = static_cast<SAsyncState*>(user);
  s->operation = operation;
  s->value = value;
  s->done = true;
}

// Completes the pending operation as a game loop would, leaving the
// processor to the engine's worker between polls.
void Drive(SAsyncState* s) {
  while (!s->done) {
    GetMixerFileSystem()->Update();
    if (!s->done) std::this_thread::yield();
  }
}

void BM_AsyncStoredEntry(benchmark::State& state) {
  InScratch scratch;
  std::vector<uint8_t> buffer(kChunk);
  for (auto _ : state) {
    SAsyncState s;
    ORV::GFileA* f = ORV::fopenA("Async\\big.bin", ORV::GFILEOPENMODE_READ, &OnAsync, &s);
    if (!f) {
      state.SkipWithError("open failed");
      return;
    }
    Drive(&s);
    size_t total = 0;
    for (;;) {
      s.done = false;
      ORV::freadA(buffer.data(), 1, kChunk, f);
      Drive(&s);
      if (s.value <= 0) break;
      total += static_cast<size_t>(s.value);
    }
    ORV::fcloseA(f);
    if (total != kEntrySize) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kEntrySize));
}
BENCHMARK(BM_AsyncStoredEntry)->Unit(benchmark::kMillisecond);

void BM_SyncStoredEntry(benchmark::State& state) {
  InScratch scratch;
  std::vector<uint8_t> buffer(kChunk);
  for (auto _ : state) {
    CEnFile* f = CEnFile::Create();
    if (!f->Open("Async\\big.bin", "rb")) {
      f->Release();
      state.SkipWithError("open failed");
      return;
    }
    size_t total = 0;
    uint32_t n;
    while ((n = f->Read(buffer.data(), 1, kChunk)) > 0) total += n;
    f->Release();
    if (total != kEntrySize) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kEntrySize));
}
BENCHMARK(BM_SyncStoredEntry)->Unit(benchmark::kMillisecond);

}  // namespace
