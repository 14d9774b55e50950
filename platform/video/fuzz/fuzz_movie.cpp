// libFuzzer target: arbitrary bytes served as a movie through the layer's
// I/O context, opened with sound, and the first pictures and sound decoded
// and converted.
#include <cstddef>
#include <cstdint>

#include "pl/video/video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto decoder = pl::video::Layer().Open(pl::video::MemorySource(std::vector<uint8_t>(data, data + size)), true,
                                         nullptr);
  if (!decoder) return 0;
  pl::video::Picture picture;
  pl::video::Sound sound;
  for (int i = 0; i < 16; ++i) {
    const pl::video::Step step = decoder->Next(&picture, &sound);
    if (step == pl::video::Step::End || step == pl::video::Step::Error) break;
  }
  return 0;
}
