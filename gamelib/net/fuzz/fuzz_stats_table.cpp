// Fuzz target: the statistics table builder fed with arbitrary storage
// search results. Input: a byte of column count and table kind, then
// values, each a type byte followed by 4 or 8 bytes or a length-prefixed
// text, read in order into records of that many columns.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gamelib/net/matchmaking/COLS_Stats.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

using namespace NET;

void WriteSeeds(const char* dir) {
  // Three fields plus rank, owner and nick, two records.
  std::vector<uint8_t> seed = {0x80 | 6};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) seed.insert(seed.end(), {0, 1, 0, 0, 0});
    seed.insert(seed.end(), {0, 1, 0, 0, 0});
    seed.insert(seed.end(), {2, 7, 0, 0, 0, 0, 0, 0, 0});
    seed.insert(seed.end(), {3, 3, 'B', 'o', 'b'});
  }
  fuzzseeds::Write(dir, "player_stats", seed);
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t columns = data[0] & 0x1F;
  const bool playerStats = (data[0] & 0x80) != 0;
  std::vector<std::string> names;
  for (uint32_t i = 0; i < columns; ++i) names.push_back(i % 2 ? "RATING" : "WINS");
  std::vector<StorageRecord> records;
  StorageRecord current;
  size_t p = 1;
  while (p < size) {
    StorageValue v;
    const uint8_t type = data[p++];
    switch (type % 5) {
      case 0:
        v.type = StorageValue::INT;
        if (size - p < 4) return 0;
        std::memcpy(&v.i, data + p, 4);
        p += 4;
        break;
      case 1:
        v.type = StorageValue::FLOAT;
        if (size - p < 4) return 0;
        std::memcpy(&v.f, data + p, 4);
        p += 4;
        break;
      case 2:
        v.type = StorageValue::INT64;
        if (size - p < 8) return 0;
        std::memcpy(&v.i64, data + p, 8);
        p += 8;
        break;
      case 3: {
        v.type = StorageValue::TEXT;
        if (size - p < 1) return 0;
        // The length byte first, then what is left after it: read in one
        // expression, the two were unsequenced and the text could take a
        // byte past the input.
        const size_t length = data[p++];
        const size_t n = std::min<size_t>(length, size - p);
        v.text.assign(reinterpret_cast<const char*>(data + p), n);
        p += n;
        break;
      }
      default:
        v.type = StorageValue::OTHER;
        break;
    }
    current.push_back(v);
    // Record lengths vary on purpose: the builder must refuse the odd ones.
    if (current.size() >= (columns ? columns : 1) + (type >= 200 ? 1 : 0)) {
      records.push_back(current);
      current.clear();
    }
  }
  StatsNames n;
  n.columnToField = [](const char* c, uint32_t* id) {
    *id = std::strlen(c);
    return true;
  };
  auto table = COLS_Stats::BuildTable(records, names, playerStats, 1, 64, n);
  if (table) {
    table->ReSort(6, STATS_SORT_ASCENDING);
    table->ReSort(4, STATS_SORT_DESCENDING);
  }
  return 0;
}
