// Fuzzes the action-map loader: arbitrary bytes as a map file. A load
// either adds one map whose every button is an entry of the button table,
// or adds nothing and leaves the id counter as it was.
#include <cstdint>
#include <cstdlib>

#include "engine/runtime/InputActionMap.h"

namespace {

int Touch(const ORV::SInputDataFormat* button, int, const ORV::SInputButtonParameters*, void*) {
  return button->code == 0 ? 0 : 127;  // some break chains, some complete them
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ORV::CInputActionMap maps;
  const bool loaded = maps.LoadActionMapFromText(reinterpret_cast<const char*>(data), static_cast<unsigned>(size),
                                                 nullptr, 0, 0);
  if (loaded != (maps.GetMapCount() == 1) || maps.GetNextId() != (loaded ? 1 : 0)) std::abort();
  maps.UpdateActions(&Touch, nullptr);
  uint32_t imageSize = 0;
  if (loaded && !maps.GetPrivateData(0, nullptr, &imageSize)) std::abort();
  return 0;
}
