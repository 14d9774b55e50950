// libFuzzer target: arbitrary bytes served as a movie through the layer's
// I/O context, opened with sound, and the first pictures and sound decoded
// and converted.
#include <cstddef>
#include <cstdint>

#include "pl/video/video.h"
#include "pl/fuzz_seeds.h"
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A short movie with sound from the movie writer.
void WriteSeeds(const char* dir) {
  pl::video::MovieDescription description;
  std::string error;
  if (!pl::video::ParseMovieDescription("size 32 16\nrate 10\nframes 3\npattern numbers\ntone 300\n", ".",
                                        &description, &error) ||
      !pl::video::WriteMovie(description, "seed.wmv", &error))
    std::exit(1);
  std::ifstream in("seed.wmv", std::ios::binary);
  plfuzzseeds::Write(dir, "movie.wmv",
                     std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

}  // namespace

PL_FUZZ_SEED_WRITER(WriteSeeds)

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
