// Benchmarks of the game file layer:
//  - a 64 MiB stored archive entry read through the game file system
//    (ORV::fopen/fread) in 4 KiB, 64 KiB and 1 MiB chunks, against the same
//    bytes in the same chunks read with buffered stdio fread (the fair
//    reference: the archive layer reads ahead as stdio does; goal at least
//    its rate) and with unbuffered read(2); and the entry's own bytes read
//    from the archive file with pread(2) (BM_ArchiveFilePread: the work any
//    reader of a stored entry must do, the layer's floor);
//  - LZW decoding against zlib inflate on the same input (goal at least
//    its rate).
// The goals are those scripts/bench.sh judges.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gamelib/files/EnFile.h"
#include "gamelib/files/LzwDecoder.h"
#include "gamelib/files/LzwEncoder.h"
#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixWriter.h"
#include "gamelib/files/MixerFileSystem.h"

namespace {

constexpr size_t kEntrySize = size_t(64) << 20;

std::vector<uint8_t> Noise(size_t n) {
  std::vector<uint8_t> v(n);
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    v[i] = static_cast<uint8_t>(x >> 16);
  }
  return v;
}

std::vector<uint8_t> TextLike(size_t n) {
  static const char* words[] = {"grid ", "bike ", "track ", "Misano ", "lap ", "time\n", "0123 ", "rider ",
                                "<node a=\"1\"/>", "\t", "championship ", "weekend "};
  std::vector<uint8_t> v;
  v.reserve(n);
  uint32_t x = 7;
  while (v.size() < n) {
    x = x * 1103515245u + 12345u;
    const char* w = words[(x >> 16) % 12];
    for (const char* p = w; *p && v.size() < n; ++p) v.push_back(static_cast<uint8_t>(*p));
  }
  return v;
}

// A scratch folder holding Data.mix (one 64 MiB stored entry) and the same
// bytes as a plain file, with the game file layer set up over it.
struct Fixture {
  std::string dir;
  std::string oldCwd;
  Fixture() {
    char tmpl[] = "/tmp/orv_files_bench_XXXXXX";
    dir = mkdtemp(tmpl);
    char cwd[4096];
    oldCwd = getcwd(cwd, sizeof(cwd)) ? cwd : ".";
    if (chdir(dir.c_str()) != 0) std::abort();
    std::vector<SMixWriterEntry> entries(1);
    entries[0].m_sName = "Data\\big.bin";
    entries[0].m_aData = Noise(kEntrySize);
    std::string error;
    if (!WriteMixArchive("Data.mix", entries, &error)) std::abort();
    FILE* f = std::fopen("plain.bin", "wb");
    std::fwrite(entries[0].m_aData.data(), 1, kEntrySize, f);
    std::fclose(f);
    AllocStaticResources();
    SetDefaultFileSource(eFILESOURCE_ARCHIVE);
  }
  ~Fixture() {
    CMixerRTLib::ResetCache();
    FreeStaticResources();
    if (chdir(oldCwd.c_str()) != 0) return;
    std::string cmd = "rm -rf '" + dir + "'";
    (void)system(cmd.c_str());
  }
};

Fixture& GetFixture() {
  static Fixture f;
  return f;
}

// The destination of every chunked read, page-aligned in every row: the
// kernel's copy runs up to 10 % slower into a buffer at some offsets from
// a page or a cache line than at others, so two heap vectors of the same
// size at different offsets made the rows differ by as much as the layers
// did.
struct ChunkBuffer {
  explicit ChunkBuffer(size_t n) : bytes(static_cast<uint8_t*>(std::aligned_alloc(4096, (n + 4095) & ~size_t(4095)))) {}
  ~ChunkBuffer() { std::free(bytes); }
  ChunkBuffer(const ChunkBuffer&) = delete;
  ChunkBuffer& operator=(const ChunkBuffer&) = delete;
  uint8_t* data() { return bytes; }
  uint8_t* bytes;
};

void BM_GameFileSystemStoredEntry(benchmark::State& state) {
  Fixture& fx = GetFixture();
  (void)fx;
  const size_t chunk = static_cast<size_t>(state.range(0));
  ChunkBuffer buf(chunk);
  for (auto _ : state) {
    ORV::GFile* f = ORV::fopen("Data\\big.bin", "rb");
    if (!f) {
      state.SkipWithError("open failed");
      return;
    }
    size_t total = 0;
    unsigned n;
    while ((n = ORV::fread(buf.data(), 1, static_cast<unsigned>(chunk), f)) > 0) total += n;
    ORV::fclose(f);
    if (total != kEntrySize) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kEntrySize));
}
BENCHMARK(BM_GameFileSystemStoredEntry)->Arg(4096)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_PlainRead2(benchmark::State& state) {
  Fixture& fx = GetFixture();
  (void)fx;
  const size_t chunk = static_cast<size_t>(state.range(0));
  ChunkBuffer buf(chunk);
  for (auto _ : state) {
    int fd = open("plain.bin", O_RDONLY);
    size_t total = 0;
    ssize_t n;
    while ((n = read(fd, buf.data(), chunk)) > 0) total += static_cast<size_t>(n);
    close(fd);
    if (total != kEntrySize) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kEntrySize));
}
BENCHMARK(BM_PlainRead2)->Arg(4096)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// The same work the archive layer must do for a stored entry: the entry's
// bytes read from the archive file itself, where its catalogue puts them,
// with positioned reads of the chunk size into the caller's buffer. What
// separates this from BM_PlainFread is the archive file, not the layer.
void BM_ArchiveFilePread(benchmark::State& state) {
  Fixture& fx = GetFixture();
  (void)fx;
  CMixerRTLib* archive = CMixerRTLib::Open("Data.mix");
  const SEntryRecord* entry = archive ? archive->FindEntry("Data\\big.bin") : nullptr;
  const off_t start = entry ? entry->m_uDataOffset : 0;
  const bool found = entry && entry->m_uSize == kEntrySize && !entry->m_bCompressed;
  if (archive) archive->ReleaseUser();
  if (!found) {
    state.SkipWithError("entry not found");
    return;
  }
  const size_t chunk = static_cast<size_t>(state.range(0));
  ChunkBuffer buf(chunk);
  for (auto _ : state) {
    int fd = open("Data.mix", O_RDONLY);
    size_t total = 0;
    ssize_t n;
    while (total < kEntrySize &&
           (n = pread(fd, buf.data(), std::min(chunk, kEntrySize - total), start + static_cast<off_t>(total))) > 0)
      total += static_cast<size_t>(n);
    close(fd);
    if (total != kEntrySize) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kEntrySize));
}
BENCHMARK(BM_ArchiveFilePread)->Arg(4096)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_PlainFread(benchmark::State& state) {
  Fixture& fx = GetFixture();
  (void)fx;
  const size_t chunk = static_cast<size_t>(state.range(0));
  ChunkBuffer buf(chunk);
  for (auto _ : state) {
    FILE* f = std::fopen("plain.bin", "rb");
    if (!f) {
      state.SkipWithError("open failed");
      return;
    }
    size_t total = 0;
    size_t n;
    while ((n = std::fread(buf.data(), 1, chunk, f)) > 0) total += n;
    std::fclose(f);
    if (total != kEntrySize) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kEntrySize));
}
BENCHMARK(BM_PlainFread)->Arg(4096)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

constexpr size_t kDecodeSize = size_t(16) << 20;

const std::vector<uint8_t>& Plain() {
  static std::vector<uint8_t> v = TextLike(kDecodeSize);
  return v;
}

void BM_LzwDecode(benchmark::State& state) {
  std::vector<uint8_t> codes;
  LzwEncode(Plain().data(), Plain().size(), &codes);
  std::vector<uint8_t> out(kDecodeSize);
  std::vector<uint8_t> input;
  for (auto _ : state) {
    input = codes;  // the memory form may use its input as scratch
    auto d = std::make_unique<CLzwMemDecoder>();
    uint32_t got = d->Decode(out.data(), static_cast<uint32_t>(out.size()), input.data(), static_cast<uint32_t>(input.size()));
    if (got != kDecodeSize) state.SkipWithError("short decode");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kDecodeSize));
  state.counters["ratio"] = static_cast<double>(codes.size()) / kDecodeSize;
}
BENCHMARK(BM_LzwDecode)->Unit(benchmark::kMillisecond);

void BM_LzwDecodeArchiveStream(benchmark::State& state) {
  // The same data as a compressed archive entry, read through CEnFile.
  static bool packed = false;
  Fixture& fx = GetFixture();
  (void)fx;
  if (!packed) {
    std::vector<SMixWriterEntry> entries(1);
    entries[0].m_sName = "Data2\\text.txt";
    entries[0].m_eKind = EMixEntryKind::Compressed;
    entries[0].m_aData = Plain();
    std::string error;
    if (!WriteMixArchive("Data2.mix", entries, &error)) std::abort();
    packed = true;
  }
  std::vector<uint8_t> buf(1 << 20);
  for (auto _ : state) {
    CEnFile* f = CEnFile::Create();
    if (!f->Open("Data2\\text.txt", "rb", eFILESOURCE_ARCHIVE)) {
      state.SkipWithError("open failed");
      f->Release();
      return;
    }
    size_t total = 0;
    uint32_t n;
    while ((n = f->Read(buf.data(), 1, static_cast<uint32_t>(buf.size()))) > 0) total += n;
    f->Release();
    if (total != kDecodeSize) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kDecodeSize));
}
BENCHMARK(BM_LzwDecodeArchiveStream)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state) {
  uLongf bound = compressBound(static_cast<uLong>(kDecodeSize));
  std::vector<uint8_t> packed(bound);
  if (compress2(packed.data(), &bound, Plain().data(), static_cast<uLong>(kDecodeSize), 6) != Z_OK) std::abort();
  packed.resize(bound);
  std::vector<uint8_t> out(kDecodeSize);
  for (auto _ : state) {
    uLongf outLen = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &outLen, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        outLen != kDecodeSize)
      state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kDecodeSize));
  state.counters["ratio"] = static_cast<double>(packed.size()) / kDecodeSize;
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
