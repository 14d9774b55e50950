// libFuzzer: the string tables over arbitrary documents.
#include <cstddef>
#include <cstdint>

#include "Setupbox/Localizator.h"
#include "Setupbox/SetupboxApi.h"

namespace {
void FuzzTablesQuiet(const char*, const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetupboxSetMessageHook(FuzzTablesQuiet);
  CKD_Localizator tables;
  tables.Load(data, size);
  tables.GetString("PLAY");
  for (uint32_t id : {9u, 12u, 21u}) tables.SwitchLanguage(id);
  return 0;
}
