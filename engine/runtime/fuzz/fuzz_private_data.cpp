// Fuzzes SetPrivateData: arbitrary images against a loaded map, and the
// map's own image patched where the input says. An image is taken whole or
// refused whole: after a refusal the map's image is what it was.
//
// Input: the whole input as an image; then each group of five bytes
// (offset in two, little-endian value in three) patches the valid image.
//
// Seeds (ORV_FUZZ_SEEDS): the images GetPrivateData writes for the
// target's map as it stands and with other keys bound.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/runtime/InputActionMap.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

const char kMap[] =
    "<MAP name=\"game\">"
    "<ACTION name=\"brake\" vAxis=\"0 0 2\"><BUTTON><VALUE>KEYB_DOWN</VALUE><VALUE>KEYB_LSHIFT</VALUE></BUTTON>"
    "<BUTTON><VALUE>JOY_BUTT_LT</VALUE></BUTTON></ACTION>"
    "<ACTION name=\"gas\"><BUTTON><VALUE>JOY_BUTT_RT</VALUE></BUTTON><BUTTON><VALUE>MOUSE_BUTT_0</VALUE></BUTTON>"
    "</ACTION>"
    "<ACTION name=\"pause\"><BUTTON><VALUE>KEYB_TYPO</VALUE></BUTTON></ACTION>"
    "</MAP>";

std::vector<uint8_t> Image(ORV::CInputActionMap& maps) {
  uint32_t size = 0;
  if (!maps.GetPrivateData(0, nullptr, &size)) std::abort();
  std::vector<uint8_t> image(size);
  if (!maps.GetPrivateData(0, image.data(), &size)) std::abort();
  return image;
}

void Check(ORV::CInputActionMap& maps, const uint8_t* image, size_t size) {
  const std::vector<uint8_t> before = Image(maps);
  const bool taken = maps.SetPrivateData(0, image, static_cast<uint32_t>(size));
  const std::vector<uint8_t> after = Image(maps);
  if (!taken && after != before) std::abort();
  if (taken && (after.size() != size || std::memcmp(after.data(), image, size) != 0)) std::abort();
}

// The same actions and buttons, other keys.
const char kRebound[] =
    "<MAP name=\"game\">"
    "<ACTION name=\"brake\" vAxis=\"0 0 2\"><BUTTON><VALUE>KEYB_S</VALUE><VALUE>KEYB_RSHIFT</VALUE></BUTTON>"
    "<BUTTON><VALUE>JOY_BUTT_LB</VALUE></BUTTON></ACTION>"
    "<ACTION name=\"gas\"><BUTTON><VALUE>JOY_BUTT_RB</VALUE></BUTTON><BUTTON><VALUE>MOUSE_BUTT_1</VALUE></BUTTON>"
    "</ACTION>"
    "<ACTION name=\"pause\"><BUTTON><VALUE>KEYB_RETURN</VALUE></BUTTON></ACTION>"
    "</MAP>";

void WriteImageOf(const char* dir, const char* name, const char* text, size_t size) {
  ORV::CInputActionMap maps;
  if (!maps.LoadActionMapFromText(text, size, nullptr, 0, 0)) std::exit(1);
  const std::vector<uint8_t> image = Image(maps);
  // The image must be one a loaded map takes.
  ORV::CInputActionMap other;
  if (!other.LoadActionMapFromText(kMap, sizeof kMap - 1, nullptr, 0, 0) ||
      !other.SetPrivateData(0, image.data(), static_cast<uint32_t>(image.size()))) {
    std::fprintf(stderr, "seed %s: the written image is refused\n", name);
    std::exit(1);
  }
  fuzzseeds::Write(dir, name, image);
}

void WriteSeeds(const char* dir) {
  WriteImageOf(dir, "game_map", kMap, sizeof kMap - 1);
  WriteImageOf(dir, "game_map_rebound", kRebound, sizeof kRebound - 1);
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ORV::CInputActionMap maps;
  if (!maps.LoadActionMapFromText(kMap, sizeof kMap - 1, nullptr, 0, 0)) std::abort();
  Check(maps, data, size);
  std::vector<uint8_t> image = Image(maps);
  for (size_t i = 0; i + 5 <= size; i += 5) {
    const size_t at = (data[i] | data[i + 1] << 8) % image.size();
    image[at] = data[i + 2];
    if (at + 1 < image.size()) image[at + 1] = data[i + 3];
    if (at + 2 < image.size()) image[at + 2] = data[i + 4];
  }
  Check(maps, image.data(), image.size());
  return 0;
}
