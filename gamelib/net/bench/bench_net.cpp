// Benchmarks of the transport:
//  - the bit stream writing and reading a record of mixed field widths,
//    field by field and in batches, against the same fields copied in and
//    out with one memcpy each (BM_MemcpyPerField; the goal for the batches
//    is at least 0.2 of its bytes per second, as scripts/bench.sh judges
//    it), against one memcpy of the same bytes in and out (shown), and
//    against the same records packed by code written for their one layout
//    (BM_BitPackFloor: what the bit packing itself costs, the batches'
//    floor);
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

// The floor of the batched rows: the same records and the same bytes,
// packed and unpacked by code written for this one layout (the bit position
// and the bits kept of its byte in registers, one capacity or size test per
// record, three whole words stored or loaded per record) with nothing of a
// stream between records. What packing this record costs at the least;
// BM_BitStreamBatchedMixedWidths against it is what the stream adds.
constexpr size_t kFloorBytes = 1024;

uint64_t LoadBigEndian(const uint8_t* at) {
  uint64_t w;
  std::memcpy(&w, at, 8);
  return __builtin_bswap64(w);
}

void StoreBigEndian(uint8_t* at, uint64_t w) {
  w = __builtin_bswap64(w);
  std::memcpy(at, &w, 8);
}

// Packs the records into buffer (kFloorBytes and 8 of pad); answers the bits.
uint64_t PackFloor(uint8_t* buffer, uint32_t seed) {
  uint64_t pos = 0, kept = 0;
  for (int i = 0; i < kRecords; ++i) {
    const uint32_t v = seed + static_cast<uint32_t>(i) * 2654435761u;
    if (pos + kRecordBits > kFloorBytes * 8) break;
    float f = static_cast<float>(v & 0xFFFF) * 0.5f;
    uint32_t real;
    std::memcpy(&real, &f, 4);
    const uint64_t q = uint64_t(v) << 17 | 0x5A5Au;
    const uint64_t i11 = ((v & 0xFFu) << 3) | ((v >> 8) & 7u);
    const uint64_t u32 = __builtin_bswap32(v), r32 = __builtin_bswap32(real);
    const uint64_t lo = __builtin_bswap32(static_cast<uint32_t>(q)), hi = __builtin_bswap32(static_cast<uint32_t>(q >> 32));
    // The record's 167 bits from its first, in three words.
    const uint64_t w0 = uint64_t(v & 1u) << 63 | uint64_t((v >> 3) & 7u) << 60 | uint64_t(static_cast<uint8_t>(v >> 5)) << 52 |
                        uint64_t(__builtin_bswap16(static_cast<uint16_t>(v >> 7))) << 36 | i11 << 25 | u32 >> 7;
    const uint64_t w1 = u32 << 57 | r32 << 25 | lo >> 7;
    const uint64_t w2 = lo << 57 | hi << 25;
    const uint32_t k = static_cast<uint32_t>(pos & 7u);
    uint8_t* at = buffer + (pos >> 3);
    StoreBigEndian(at, kept | w0 >> k);
    StoreBigEndian(at + 8, ((w0 << (63 - k)) << 1) | w1 >> k);
    const uint64_t last = ((w1 << (63 - k)) << 1) | w2 >> k;
    StoreBigEndian(at + 16, last);
    kept = last << ((k + kRecordBits - 128) & ~7u);
    pos += kRecordBits;
  }
  return pos;
}

uint64_t UnpackFloor(const uint8_t* buffer, uint64_t bits) {
  uint64_t sum = 0, pos = 0;
  for (int i = 0; i < kRecords; ++i) {
    if (pos + kRecordBits > bits) break;
    const uint32_t k = static_cast<uint32_t>(pos & 7u);
    const uint8_t* at = buffer + (pos >> 3);
    const uint64_t a = LoadBigEndian(at), b = LoadBigEndian(at + 8), c = LoadBigEndian(at + 16);
    const uint64_t w0 = a << k | (b >> 1) >> (63 - k);
    const uint64_t w1 = b << k | (c >> 1) >> (63 - k);
    const uint64_t w2 = c << k;
    const uint32_t i11 = static_cast<uint32_t>(w0 >> 25) & 0x7FFu;
    const uint32_t u32 = static_cast<uint32_t>((w0 << 39 | w1 >> 25) >> 32);
    const uint32_t real = __builtin_bswap32(static_cast<uint32_t>(w1 >> 25));
    const uint32_t lo = static_cast<uint32_t>((w1 << 39 | w2 >> 25) >> 32);
    const uint32_t hi = static_cast<uint32_t>(w2 >> 25);
    float f;
    std::memcpy(&f, &real, 4);
    sum += w0 >> 63;
    sum += (w0 >> 60) & 7u;
    sum += (w0 >> 52) & 0xFFu;
    sum += __builtin_bswap16(static_cast<uint16_t>(w0 >> 36));
    sum += ((i11 >> 3) & 0xFFu) | (i11 & 7u) << 8;
    sum += __builtin_bswap32(u32);
    sum += static_cast<uint64_t>(f);
    sum += __builtin_bswap32(lo) | uint64_t(__builtin_bswap32(hi)) << 32;
    pos += kRecordBits;
  }
  return sum;
}

void BM_BitPackFloor(benchmark::State& state) {
  // The same bytes and values as the batched stream, or no figure at all.
  {
    uint8_t buffer[kFloorBytes + 8] = {};
    const uint64_t bits = PackFloor(buffer, 7);
    BitStream s;
    WriteRecordsBatched(s, 7);
    s.Begin();
    const bool same = bits == s.GetBitSize() && std::memcmp(buffer, s.GetReadBuffer(), s.GetByteSize()) == 0 &&
                      UnpackFloor(buffer, bits) == ReadRecordsBatched(s);
    if (!same) {
      state.SkipWithError("the floor packs other bytes than the stream");
      return;
    }
  }
  uint32_t seed = 1;
  size_t bytes = 0;
  for (auto _ : state) {
    uint8_t buffer[kFloorBytes + 8];
    const uint64_t bits = PackFloor(buffer, seed++);
    benchmark::ClobberMemory();
    benchmark::DoNotOptimize(UnpackFloor(buffer, bits));
    bytes += (bits + 7) / 8;
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_BitPackFloor);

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
