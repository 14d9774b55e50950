// libFuzzer target: mobile-object dummy lists from untrusted bytes, read
// through the game's file object; whatever is read goes back through the
// writer and must read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gamelib/files/EnFile.h"
#include "gamelib/vehicles/mobobj/SKD_MobObjDummy.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

void WriteMobObjSeeds(const char* dir) {
  const std::string list =
      "MobileObjects 3\nMO_Cone01 -2.7 0 100 0 -0.18 0 -0.18 0.18 0.5 0.18\n"
      "Lamp02 1 2 3 0.5 -1 -1 -1 1 1 1\nMO_Box01 111 0 8.5 3.1415 -0.3 0 -0.3 0.3 0.6 0.3\n";
  fuzzseeds::Write(dir, "three", std::vector<uint8_t>(list.begin(), list.end()));
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteMobObjSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CEnFile file;
  if (!file.OpenFromBuffer(data, static_cast<int64_t>(size))) return 0;
  std::vector<SKD_MobObjDummy> dummies;
  if (!ReadMobObjDummies(file, &dummies)) return 0;
  const std::string text = WriteMobObjDummies(dummies);
  CEnFile again;
  std::vector<SKD_MobObjDummy> reread;
  if (!again.OpenFromBuffer(text.data(), static_cast<int64_t>(text.size())) || !ReadMobObjDummies(again, &reread) ||
      reread.size() != dummies.size())
    std::abort();
  return 0;
}
