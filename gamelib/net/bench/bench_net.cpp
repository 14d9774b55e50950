// Benchmarks of the transport:
//  - the bit stream writing and reading a record of mixed field widths,
//    field by field and in batches, against the same fields copied in and
//    out with one memcpy each (BM_MemcpyPerField; the goal for the batches
//    is at least 0.2 of its bytes per second, as scripts/bench.sh judges
//    it) and against one memcpy of the same bytes in and out (shown);
//  - datagrams of eight messages built (framed, checksummed) and parsed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "gamelib/net/transport/BitStream.h"
#include "gamelib/net/transport/BitStreamBatch.h"
#include "gamelib/net/transport/NetMemoryManager.h"
#include "gamelib/net/transport/NetMessage.h"

namespace {

using namespace NET;

void EnsurePool() {
  if (!NetMemoryManager::IsInitialized()) NetMemoryManager::InitMemoryPool(NetMemoryManager::DEFAULT_POOL_SIZE);
}

// One record: a flag, a 3-bit state, a byte, a 16-bit value, an 11-bit
// sequence number, a 32-bit value, a float and a 64-bit id: 20 bytes + 7 bits,
// so that almost every field starts inside a byte.
constexpr int kRecords = 40;

void WriteRecords(BitStream& s, uint32_t seed) {
  for (int i = 0; i < kRecords; ++i) {
    const uint32_t v = seed + static_cast<uint32_t>(i) * 2654435761u;
    s.WriteBit(v & 1u);
    s.WriteIntBits(static_cast<uint8_t>(v >> 3), 3);
    s.WriteUInt8(static_cast<uint8_t>(v >> 5));
    s.WriteUInt16(static_cast<uint16_t>(v >> 7));
    s.WriteIntBits(v & 2047u, 11);
    s.WriteUInt32(v);
    s.WriteReal(static_cast<float>(v & 0xFFFF) * 0.5f);
    s.WriteUInt64(uint64_t(v) << 17 | 0x5A5Au);
  }
}

uint64_t ReadRecords(BitStream& s) {
  uint64_t sum = 0;
  for (int i = 0; i < kRecords; ++i) {
    sum += s.ReadBit();
    uint8_t small;
    s.ReadIntBits(small, 3);
    sum += small;
    sum += s.ReadUInt8();
    sum += s.ReadUInt16();
    sum += s.ReadIntBits(11);
    sum += s.ReadUInt32();
    sum += static_cast<uint64_t>(s.ReadReal());
    sum += s.ReadUInt64();
  }
  return sum;
}

void BM_BitStreamMixedWidths(benchmark::State& state) {
  uint32_t seed = 1;
  size_t bytes = 0;
  for (auto _ : state) {
    BitStream s;
    WriteRecords(s, seed++);
    s.Begin();
    benchmark::DoNotOptimize(ReadRecords(s));
    bytes += s.GetByteSize();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_BitStreamMixedWidths);

// The same number of bytes copied into a buffer and out again.
void BM_MemcpySameBytes(benchmark::State& state) {
  BitStream probe;
  WriteRecords(probe, 1);
  const size_t n = probe.GetByteSize();
  std::vector<uint8_t> src(n, 0x5A), mid(n), dst(n);
  size_t bytes = 0;
  for (auto _ : state) {
    src[0] = static_cast<uint8_t>(bytes);
    std::memcpy(mid.data(), src.data(), n);
    benchmark::ClobberMemory();
    std::memcpy(dst.data(), mid.data(), n);
    benchmark::DoNotOptimize(dst.data());
    bytes += n;
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpySameBytes);

// Field by field: the same fields copied with one memcpy each, in and out;
// answers the bytes copied in.
size_t PerFieldOnce(uint32_t seed) {
  uint8_t buffer[1024];
  size_t at = 0;
  for (int i = 0; i < kRecords; ++i) {
    const uint32_t v = seed + static_cast<uint32_t>(i) * 2654435761u;
    const uint8_t b = static_cast<uint8_t>(v);
    const uint16_t h = static_cast<uint16_t>(v);
    const float f = static_cast<float>(v & 0xFFFF);
    const uint64_t q = uint64_t(v) << 17;
    std::memcpy(buffer + at, &b, 1), at += 1;
    std::memcpy(buffer + at, &b, 1), at += 1;
    std::memcpy(buffer + at, &h, 2), at += 2;
    std::memcpy(buffer + at, &h, 2), at += 2;
    std::memcpy(buffer + at, &v, 4), at += 4;
    std::memcpy(buffer + at, &f, 4), at += 4;
    std::memcpy(buffer + at, &q, 8), at += 8;
  }
  benchmark::ClobberMemory();
  uint64_t sum = 0;
  size_t rd = 0;
  for (int i = 0; i < kRecords; ++i) {
    uint8_t b;
    uint16_t h;
    uint32_t v;
    float f;
    uint64_t q;
    std::memcpy(&b, buffer + rd, 1), rd += 1, sum += b;
    std::memcpy(&b, buffer + rd, 1), rd += 1, sum += b;
    std::memcpy(&h, buffer + rd, 2), rd += 2, sum += h;
    std::memcpy(&h, buffer + rd, 2), rd += 2, sum += h;
    std::memcpy(&v, buffer + rd, 4), rd += 4, sum += v;
    std::memcpy(&f, buffer + rd, 4), rd += 4, sum += static_cast<uint64_t>(f);
    std::memcpy(&q, buffer + rd, 8), rd += 8, sum += q;
  }
  benchmark::DoNotOptimize(sum);
  return at;
}

void BM_MemcpyPerField(benchmark::State& state) {
  size_t bytes = 0;
  uint32_t seed = 1;
  for (auto _ : state) bytes += PerFieldOnce(seed++);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyPerField);

// The record of BM_BitStreamMixedWidths packed and unpacked in batches, one
// per record (167 bits). Beside its own rate it reports its ratio to both
// memcpy references measured in the same run: vs_per_field (goal >= 0.2)
// and vs_same_bytes.
constexpr uint32_t kRecordBits = 1 + 3 + 8 + 16 + 11 + 32 + 32 + 64;

void WriteRecordsBatched(BitStream& s, uint32_t seed) {
  for (int i = 0; i < kRecords; ++i) {
    const uint32_t v = seed + static_cast<uint32_t>(i) * 2654435761u;
    BitWriteBatch b(s, kRecordBits);
    b.Bit(v & 1u);
    b.PutBits((v >> 3) & 7u, 3);
    b.UInt8(static_cast<uint8_t>(v >> 5));
    b.UInt16(static_cast<uint16_t>(v >> 7));
    b.IntBits(v & 2047u, 11);
    b.UInt32(v);
    b.Real(static_cast<float>(v & 0xFFFF) * 0.5f);
    b.UInt64(uint64_t(v) << 17 | 0x5A5Au);
  }
}

uint64_t ReadRecordsBatched(BitStream& s) {
  uint64_t sum = 0;
  for (int i = 0; i < kRecords; ++i) {
    BitReadBatch b(s, kRecordBits);
    sum += b.Bit();
    sum += b.GetBits(3);
    sum += b.UInt8();
    sum += b.UInt16();
    sum += b.IntBits(11);
    sum += b.UInt32();
    sum += static_cast<uint64_t>(b.Real());
    sum += b.UInt64();
  }
  return sum;
}

// Bytes per second of a loop body run for about 50 ms.
template <class F>
double RateOf(F body) {
  const auto start = std::chrono::steady_clock::now();
  size_t bytes = 0;
  double seconds = 0;
  do {
    for (int i = 0; i < 64; ++i) bytes += body();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } while (seconds < 0.05);
  return double(bytes) / seconds;
}

// Runs a batched pack and unpack (once: the bytes it moved) as the
// benchmark's body and answers its rate in bytes per second.
template <class F>
double RunBatched(benchmark::State& state, F once) {
  size_t bytes = 0;
  for (auto _ : state) bytes += once();
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  return RateOf(once);
}

double PerFieldRate() {
  uint32_t seed = 1;
  return RateOf([&seed] { return PerFieldOnce(seed++); });
}

void BM_BitStreamBatchedMixedWidths(benchmark::State& state) {
  uint32_t seed = 1;
  const double batched = RunBatched(state, [&seed]() -> size_t {
    BitStream s;
    WriteRecordsBatched(s, seed++);
    s.Begin();
    benchmark::DoNotOptimize(ReadRecordsBatched(s));
    return s.GetByteSize();
  });
  const double perField = PerFieldRate();
  BitStream probe;
  WriteRecords(probe, 1);
  const size_t n = probe.GetByteSize();
  std::vector<uint8_t> src(n, 0x5A), mid(n), dst(n);
  const double sameBytes = RateOf([&] {
    ++src[0];
    std::memcpy(mid.data(), src.data(), n);
    benchmark::ClobberMemory();
    std::memcpy(dst.data(), mid.data(), n);
    benchmark::DoNotOptimize(dst.data());
    return n;
  });
  state.counters["vs_per_field"] = batched / perField;
  state.counters["vs_same_bytes"] = batched / sameBytes;
}
BENCHMARK(BM_BitStreamBatchedMixedWidths);

// The same batched records into one stream made before the loop and
// cleared each time: what the stream's making and growth cost the run
// above (its own ratio to the per-field memcpy of the same run).
void BM_BitStreamBatchedIntoReusedStream(benchmark::State& state) {
  EnsurePool();
  uint32_t seed = 1;
  BitStream s(1024);
  const double batched = RunBatched(state, [&]() -> size_t {
    s.Clear();
    WriteRecordsBatched(s, seed++);
    s.Begin();
    benchmark::DoNotOptimize(ReadRecordsBatched(s));
    return s.GetByteSize();
  });
  state.counters["vs_per_field"] = batched / PerFieldRate();
}
BENCHMARK(BM_BitStreamBatchedIntoReusedStream);

void BM_DatagramBuildAndParse(benchmark::State& state) {
  EnsurePool();
  std::vector<uint8_t> payload(100);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i);
  BitStream w(NetDatagram::WRITE_BUFFER_SIZE);
  int64_t datagrams = 0;
  for (auto _ : state) {
    NetDatagram::Begin(w);
    for (int m = 0; m < 8; ++m) {
      NetMessageHeader h;
      h.m_type = NET_MSG_USER;
      h.m_channel = 16;
      h.m_sequence = (m * 37 + static_cast<int>(datagrams)) & 2047;
      NetMessage(h, payload.data(), static_cast<uint32_t>(payload.size()), NetMessage::COPY_REFERENCE).Serialize(&w);
    }
    NetDatagram::Finish(w);
    uint32_t seen = 0;
    NetDatagram::ForEachMessage(w.GetReadBuffer(), w.GetByteSize(), [&](const NetMessage& m) {
      seen += m.GetPayloadSize();
    });
    benchmark::DoNotOptimize(seen);
    ++datagrams;
  }
  state.SetItemsProcessed(datagrams);
  state.SetBytesProcessed(datagrams * static_cast<int64_t>(w.GetByteSize()));
}
BENCHMARK(BM_DatagramBuildAndParse);

}  // namespace
