// libFuzzer: the art pack reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Setupbox/toolkit/ArtPack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sbx::ArtPack pack;
  std::string error;
  if (sbx::ReadArtPack(data, size, &pack, &error)) {
    for (const auto& [id, s] : pack.bitmaps)
      if (s.Pixels().size() != size_t(s.Width()) * size_t(s.Height())) __builtin_trap();
  }
  return 0;
}
