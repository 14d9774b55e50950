// Fuzz target: the LZW decoder on arbitrary code streams. The first byte
// chooses the size of the pieces asked for; the rest is the code stream.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gamelib/files/LzwDecoder.h"
#include "gamelib/files/LzwEncoder.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

// Code streams from the encoder behind a piece-size byte: text, runs and
// a stream long enough to fill the dictionary.
void WriteSeeds(const char* dir) {
  std::string longText;
  for (int i = 0; i < 3000; ++i) longText += "lap " + std::to_string(i * 7919 % 1000) + " ";
  const std::string inputs[] = {"grid bike track lap time rider", std::string(600, 'z'), longText};
  uint8_t piece = 0;
  int n = 0;
  for (const std::string& input : inputs) {
    std::vector<uint8_t> codes;
    LzwEncode(input.data(), input.size(), &codes);
    codes.insert(codes.begin(), piece);
    piece = static_cast<uint8_t>(piece + 97);
    fuzzseeds::Write(dir, "codes" + std::to_string(n++), codes);
  }
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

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
