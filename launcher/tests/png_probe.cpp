// png_probe: reads a PNG the way the game writes them and prints what the
// launcher's tests check: the colour at points and the count of light
// pixels (all channels above 200) in boxes.
//
//   png_probe <file.png> [x,y]... [box:x0,y0,x1,y1]...
//
// One line per argument: "x,y r g b" or "box:... n"; exit code 1 when the
// file cannot be read as a picture or a point lies outside it.
#include <cstdio>
#include <string>
#include <vector>

#include "pl/gfx/image.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: png_probe <file.png> [x,y]... [box:x0,y0,x1,y1]...\n");
    return 2;
  }
  std::vector<uint8_t> bytes;
  if (FILE* in = std::fopen(argv[1], "rb")) {
    uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(in);
  }
  pl::gfx::Image read, image;
  pl::gfx::ImageInfo info{};
  if (bytes.empty() || pl::gfx::Failed(pl::gfx::ReadImage(bytes.data(), bytes.size(), &read, &info)) ||
      pl::gfx::Failed(pl::gfx::ConvertImage(read, pl::gfx::Format::A8R8G8B8, &image)) || image.surfaces.empty()) {
    std::fprintf(stderr, "png_probe: cannot read %s\n", argv[1]);
    return 1;
  }
  const pl::gfx::Image::Level& level = image.At(0, 0);
  auto pixel = [&level](uint32_t x, uint32_t y) { return &level.data[y * level.pitch + x * 4]; };  // B G R A
  int result = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    unsigned x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (std::sscanf(a.c_str(), "box:%u,%u,%u,%u", &x0, &y0, &x1, &y1) == 4) {
      if (x1 > level.width) x1 = level.width;
      if (y1 > level.height) y1 = level.height;
      unsigned light = 0;
      for (unsigned y = y0; y < y1; ++y)
        for (unsigned x = x0; x < x1; ++x) {
          const uint8_t* p = pixel(x, y);
          light += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
      std::printf("%s %u\n", a.c_str(), light);
    } else if (std::sscanf(a.c_str(), "%u,%u", &x0, &y0) == 2 && x0 < level.width && y0 < level.height) {
      const uint8_t* p = pixel(x0, y0);
      std::printf("%s %u %u %u\n", a.c_str(), p[2], p[1], p[0]);
    } else {
      std::fprintf(stderr, "png_probe: %s is not a point or box of the picture\n", a.c_str());
      result = 1;
    }
  }
  return result;
}
