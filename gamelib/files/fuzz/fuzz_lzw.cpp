// Fuzz target: the LZW decoder on arbitrary code streams. The first byte
// chooses the size of the pieces asked for; the rest is the code stream.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gamelib/files/LzwDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint32_t piece = 1u + data[0] * 37u;
  std::vector<uint8_t> input(data + 1, data + size);
  auto decoder = std::make_unique<CLzwMemDecoder>();
  std::vector<uint8_t> out(piece);
  size_t total = 0;
  for (int calls = 0; calls < 100000 && total < (size_t(8) << 20); ++calls) {
    uint32_t got = decoder->Decode(out.data(), piece, input.data(), static_cast<uint32_t>(input.size()));
    total += got;
    if (got < piece) break;
  }
  return 0;
}
