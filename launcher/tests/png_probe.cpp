// png_probe: reads a PNG the way the game writes them and prints what the
// launcher's tests check: the colour at points and the count of light
// pixels (all channels above 200) in boxes, how many colours the picture
// holds (a blank frame holds one or two) and how many of its pixels differ
// from another picture's, and the share of its commonest colour (a frame
// that is mostly one cleared colour under a few overlays is over 80%);
// the last two also within a box of the picture.
//
//   png_probe <file.png> [at:WxH] [x,y]... [box:x0,y0,x1,y1]... [colours[:x0,y0,x1,y1]]
//             [commonest[:x0,y0,x1,y1]] [diff:<other.png>]
//
// "at:WxH" places the points and boxes after it on a W x H picture: they
// are scaled to the picture's size, and a box's count of light pixels is
// given in W x H pixels, so one set of points and limits holds for a run
// drawn at another size of the same aspect.
//
// One line per argument: "x,y r g b", "box:... n", "colours n",
// "commonest <percent>" (each with its box when given) or "diff:... n"
// (pixels whose colour differs by more than 8 in a channel);
// exit code 1 when a file cannot be read as a picture, a point lies
// outside it or the pictures' sizes differ.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pl/gfx/image.h"

namespace {

bool ReadProbePicture(const char* file, pl::gfx::Image* image) {
  std::vector<uint8_t> bytes;
  if (FILE* in = std::fopen(file, "rb")) {
    uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(in);
  }
  pl::gfx::Image read;
  pl::gfx::ImageInfo info{};
  if (bytes.empty() || pl::gfx::Failed(pl::gfx::ReadImage(bytes.data(), bytes.size(), &read, &info)) ||
      pl::gfx::Failed(pl::gfx::ConvertImage(read, pl::gfx::Format::A8R8G8B8, image)) || image->surfaces.empty()) {
    std::fprintf(stderr, "png_probe: cannot read %s\n", file);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: png_probe <file.png> [x,y]... [box:x0,y0,x1,y1]... [colours] [commonest] "
                 "[diff:<other.png>]\n");
    return 2;
  }
  pl::gfx::Image image;
  if (!ReadProbePicture(argv[1], &image)) return 1;
  const pl::gfx::Image::Level& level = image.At(0, 0);
  auto pixel = [&level](uint32_t x, uint32_t y) { return &level.data[y * level.pitch + x * 4]; };  // B G R A
  int result = 0;
  // The size the coordinates are placed for: the picture's own unless "at:".
  unsigned placedWidth = level.width, placedHeight = level.height;
  auto sx = [&](unsigned x) { return static_cast<unsigned>(uint64_t{x} * level.width / placedWidth); };
  auto sy = [&](unsigned y) { return static_cast<unsigned>(uint64_t{y} * level.height / placedHeight); };
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    unsigned x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (a.compare(0, 3, "at:") == 0) {
      if (std::sscanf(a.c_str(), "at:%ux%u", &x0, &y0) != 2 || x0 == 0 || y0 == 0 || x0 > 65536 || y0 > 65536) {
        std::fprintf(stderr, "png_probe: %s is not a picture size\n", a.c_str());
        return 2;
      }
      placedWidth = x0;
      placedHeight = y0;
      continue;
    }
    // The box of "colours:..." and "commonest:...", else the whole picture.
    unsigned r0 = 0, s0 = 0, r1 = level.width, s1 = level.height;
    std::string measure = a;
    const size_t colon = a.find(':');
    if (colon != std::string::npos && (a.compare(0, colon, "colours") == 0 || a.compare(0, colon, "commonest") == 0)) {
      const bool read = std::sscanf(a.c_str() + colon + 1, "%u,%u,%u,%u", &r0, &s0, &r1, &s1) == 4;
      r0 = sx(r0), s0 = sy(s0), r1 = sx(r1), s1 = sy(s1);
      if (!read || r0 >= r1 || s0 >= s1 || r1 > level.width || s1 > level.height) {
        std::fprintf(stderr, "png_probe: %s is not a box of the picture\n", a.c_str());
        result = 1;
        continue;
      }
      measure = a.substr(0, colon);
    }
    if (std::sscanf(a.c_str(), "box:%u,%u,%u,%u", &x0, &y0, &x1, &y1) == 4) {
      x0 = sx(x0), y0 = sy(y0), x1 = std::min(sx(x1), level.width), y1 = std::min(sy(y1), level.height);
      uint64_t light = 0;
      for (unsigned y = y0; y < y1; ++y)
        for (unsigned x = x0; x < x1; ++x) {
          const uint8_t* p = pixel(x, y);
          light += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
      // In the placed size's pixels.
      light = light * placedWidth * placedHeight / (uint64_t{level.width} * level.height);
      std::printf("%s %llu\n", a.c_str(), static_cast<unsigned long long>(light));
    } else if (measure == "colours") {
      // Distinct colours, counted up to a cap: enough to tell a drawn
      // frame from a cleared one.
      std::set<uint32_t> colours;
      for (unsigned y = s0; y < s1 && colours.size() < 4096; ++y)
        for (unsigned x = r0; x < r1; ++x) {
          const uint8_t* p = pixel(x, y);
          colours.insert(static_cast<uint32_t>(p[0]) | p[1] << 8 | p[2] << 16);
        }
      std::printf("%s %zu\n", a.c_str(), colours.size());
    } else if (measure == "commonest") {
      std::map<uint32_t, unsigned> counts;
      unsigned most = 0;
      for (unsigned y = s0; y < s1; ++y)
        for (unsigned x = r0; x < r1; ++x) {
          const uint8_t* p = pixel(x, y);
          most = std::max(most, ++counts[static_cast<uint32_t>(p[0]) | p[1] << 8 | p[2] << 16]);
        }
      const unsigned all = (r1 - r0) * (s1 - s0);
      std::printf("%s %u\n", a.c_str(), all ? most * 100 / all : 100);
    } else if (a.compare(0, 5, "diff:") == 0) {
      pl::gfx::Image other;
      if (!ReadProbePicture(a.c_str() + 5, &other)) {
        result = 1;
        continue;
      }
      const pl::gfx::Image::Level& them = other.At(0, 0);
      if (them.width != level.width || them.height != level.height) {
        std::fprintf(stderr, "png_probe: %s is not the size of %s\n", a.c_str() + 5, argv[1]);
        result = 1;
        continue;
      }
      unsigned differ = 0;
      for (unsigned y = 0; y < level.height; ++y)
        for (unsigned x = 0; x < level.width; ++x) {
          const uint8_t* p = pixel(x, y);
          const uint8_t* q = &them.data[y * them.pitch + x * 4];
          bool changed = false;
          for (int c = 0; c < 3; ++c) changed = changed || std::abs(p[c] - q[c]) > 8;
          differ += changed;
        }
      std::printf("%s %u\n", a.c_str(), differ);
    } else if (std::sscanf(a.c_str(), "%u,%u", &x0, &y0) == 2 && sx(x0) < level.width && sy(y0) < level.height) {
      const uint8_t* p = pixel(sx(x0), sy(y0));
      std::printf("%s %u %u %u\n", a.c_str(), p[2], p[1], p[0]);
    } else {
      std::fprintf(stderr, "png_probe: %s is not a point or box of the picture\n", a.c_str());
      result = 1;
    }
  }
  return result;
}
