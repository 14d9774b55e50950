// Fuzzes SetPrivateData: arbitrary images against a loaded map, and the
// map's own image patched where the input says. An image is taken whole or
// refused whole: after a refusal the map's image is what it was.
//
// Input: the whole input as an image; then each group of five bytes
// (offset in two, little-endian value in three) patches the valid image.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/runtime/InputActionMap.h"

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

}  // namespace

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
