// occlusionpic: writes the wheel contact-patch picture (a soft radial
// gradient in alpha over white) as a 32-bit TGA.
//
//   occlusionpic <out.tga> [size]      (size 64 unless given, 1 to 4096)
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gamelib/renderlib/WheelOcclusionPicture.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: occlusionpic <out.tga> [size]\n");
    return 2;
  }
  char* end = nullptr;
  const long size = argc == 3 ? std::strtol(argv[2], &end, 10) : 64;
  std::vector<uint8_t> tga;
  if ((argc == 3 && (!end || *end)) || size < 1 || size > 4096 ||
      !RenderLib::MakeWheelOcclusionPicture(static_cast<unsigned>(size), &tga)) {
    std::fprintf(stderr, "occlusionpic: the size must be 1 to 4096\n");
    return 2;
  }
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::fprintf(stderr, "occlusionpic: cannot write \"%s\"\n", argv[1]);
    return 1;
  }
  const bool written = std::fwrite(tga.data(), 1, tga.size(), out) == tga.size();
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "occlusionpic: cannot write \"%s\"\n", argv[1]);
    return 1;
  }
  return 0;
}
