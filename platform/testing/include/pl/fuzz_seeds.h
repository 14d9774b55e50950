// Seed corpora of the platform's fuzz targets, as orvsdk/core/fuzz/FuzzSeeds.h
// is for the layers above: a target run with ORV_FUZZ_SEEDS set to a folder
// writes its seeds there, made with the platform's own writers, and stops.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace plfuzzseeds {

inline void Write(const char* dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = std::string(dir) + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) ||
      std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write seed %s\n", path.c_str());
    std::exit(1);
  }
}

template <class F>
int Run(F write) {
  const char* dir = std::getenv("ORV_FUZZ_SEEDS");
  if (!dir || !*dir) return 0;
  write(dir);
  std::exit(0);
}

}  // namespace plfuzzseeds

// Declares the target's seed writer: void (const char* folder).
#define PL_FUZZ_SEED_WRITER(function) \
  extern "C" int LLVMFuzzerInitialize(int*, char***) { return plfuzzseeds::Run(function); }
