// libFuzzer target: the AI parameter file from untrusted bytes, served as
// the document's binary cache through the XML layer. Every key is read or
// ignored; nothing read becomes an index or a count without its bound.
#include <cstddef>
#include <cstdint>

#include "gamelib/database/fuzz/fuzz_memory_file.h"
#include "gamelib/vehicles/ai/CKD_AIManager.h"
#include "libs/xmllib/fuzz/XmlSeeds.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

// The binary cache of the project's own parameter file.
void WriteSeeds(const char* dir) {
  fuzzseeds::Write(dir, "AIParams.bml", xmlseeds::BmlOf(xmlseeds::SourceFile("data/Data/AIParams.xml")));
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_db::ServeFromMemory(data, size);
  CKD_AIManager manager;
  manager.LoadParameters(CKD_AIManager::kParamsFile);
  const SKD_AIParams& p = manager.Parameters();
  volatile int32_t n = p.NodesAtZero();
  (void)n;
  return 0;
}
