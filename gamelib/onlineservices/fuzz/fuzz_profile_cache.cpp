// The profile cache file reader, and a write of what it read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gamelib/onlineservices/presence/ProfileCache.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"
#include <vector>

namespace {

// Caches from the cache's own writer: a blocked profile and a buddy.
void WriteSeeds(const char* dir) {
  OnlineSvc::PrsProfileCache cache;
  OnlineSvc::PrsProfile& a = cache.Get(1001);
  a.userId = 7;
  a.blocked = true;
  a.signature = std::string(32, 'a');
  cache.MakeBuddy(1002);
  const std::string text = cache.Write();
  fuzzseeds::Write(dir, "cache.txt", std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OnlineSvc::PrsProfileCache cache;
  cache.Read(std::string(reinterpret_cast<const char*>(data), size));
  (void)cache.Write();
  return 0;
}
