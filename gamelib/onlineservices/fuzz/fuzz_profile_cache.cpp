// The profile cache file reader, and a write of what it read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gamelib/onlineservices/presence/ProfileCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OnlineSvc::PrsProfileCache cache;
  cache.Read(std::string(reinterpret_cast<const char*>(data), size));
  (void)cache.Write();
  return 0;
}
