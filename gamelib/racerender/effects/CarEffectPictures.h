// The car effects' particle pictures, painted from a readable list: one
// line per picture, "<name> <size> <shape> <colour AARRGGBB>", '#' starts a
// comment. Shapes:
//   soft    a round sprite, its alpha falling smoothly to the edge (smoke,
//           spray)
//   grainy  a soft sprite broken into clumps (dirt, sand, grass)
//   spark   a small hot core with a quick fall-off
//   flame   a soft sprite whiter towards the middle (exhaust fire)
// and the ground marks' pictures, tiled along the mark (v) and spread
// across it (u):
//   skid          a rubber streak, soft at its edges, streaked along v
//   furrow        two ploughed grooves side by side: grass soil in the
//                 left half, sand in the right
//   furrownormal  the grooves' normal map (tangent space, x along u, y
//                 along v, z up, each as 0.5 + 0.5 n)
//   stamp         a round imprint in the sand, darker in its hollow
//   stampnormal   the imprint's normal map
// The particle colours of the ".pt" files tint them, so the colours are
// mostly near white. A name ending in ".tga" or ".dds" is the file's name
// and format; any other is written as "<name>.tga". tools/effectpics
// writes the sample data's "Gfx\CarEffects\Pictures\" files from
// data/Gfx/CarEffects/Pictures.txt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CarEffects {

struct SKD_PictureLine {
  std::string name;
  unsigned size = 0;
  std::string shape;
  uint32_t colour = 0;  // AARRGGBB
};

// The pictures of the list, or false with "line N: why" in *error.
bool ReadPictureList(const std::string& text, std::vector<SKD_PictureLine>* out, std::string* error);
// The picture's texel at (x, y) as AARRGGBB.
uint32_t PictureTexel(const SKD_PictureLine& picture, unsigned x, unsigned y);
// The file the picture is written to (see above).
std::string PictureFileName(const SKD_PictureLine& picture);
// The picture as a 32-bit TGA or DDS file, by its file name; false for an
// unknown shape or a size of 0 or above 1024.
bool MakePicture(const SKD_PictureLine& picture, std::vector<uint8_t>* file);

}  // namespace CarEffects
