// Seed corpora of the fuzz targets. A target run with ORV_FUZZ_SEEDS set to
// a folder writes its seeds there, made with the project's own writers, and
// stops; scripts/fuzz_seeds.sh keeps the corpus folder beside each target
// (fuzz/corpus/<target>) up to date with them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzseeds {

inline void Write(const char* dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = std::string(dir) + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) ||
      std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write seed %s\n", path.c_str());
    std::exit(1);
  }
}

// Calls write(folder) and ends the process when ORV_FUZZ_SEEDS names one.
template <class F>
int Run(F write) {
  const char* dir = std::getenv("ORV_FUZZ_SEEDS");
  if (!dir || !*dir) return 0;
  write(dir);
  std::exit(0);
}

}  // namespace fuzzseeds

// Declares the target's seed writer: void (const char* folder).
#define ORV_FUZZ_SEED_WRITER(function) \
  extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzseeds::Run(function); }
