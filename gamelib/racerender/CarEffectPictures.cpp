/*
 * Generates small square effect textures from a text list instead of reading image files.
 * ReadPictureList parses and checks the lines, PictureTexel computes one ARGB texel from a line's
 * shape, size and colour, and MakePicture runs that over the square and encodes it as TGA. Nothing
 * random enters: a texel depends only on its line and its coordinates.
 */
#include "gamelib/racerender/CarEffectPictures.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "pl/gfx/image.h"

namespace CarEffects {

namespace {

constexpr unsigned kMaxSize = 1024;

bool KnownShape(const std::string& s) { return s == "soft" || s == "grainy" || s == "spark" || s == "flame"; }

float Smooth(float t) {
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  return t * t * (3.0f - 2.0f * t);
}

// A fixed hash of a cell: the same picture on every machine.
float CellNoise(unsigned x, unsigned y) {
  // Unsigned products wrap by definition, so the overflow here is intended and repeatable.
  uint32_t h = x * 374761393u + y * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFFu) / 65535.0f;
}

// Scales above 1 can pass 255, so the value is clamped before the cast: 200 * 1.5 gives 255, while
// 101 * 0.75 = 75.75 rounds to 76.
uint8_t Channel(uint32_t colour, int shift, float scale) {
  const float v = static_cast<float>((colour >> shift) & 0xFFu) * scale;
  return static_cast<uint8_t>(v > 255.0f ? 255.0f : v + 0.5f);
}

}  // namespace

// Any bad line empties the list, so the caller never sees half of one. Text without entries
// succeeds with an empty list.
bool ReadPictureList(const std::string& text, std::vector<SKD_PictureLine>* out, std::string* error) {
  if (!out) return false;
  out->clear();
  std::istringstream lines(text);
  std::string line;
  for (unsigned number = 1; std::getline(lines, line); ++number) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    const auto fail = [&](const std::string& why) {
      if (error) *error = "line " + std::to_string(number) + ": " + why;
      out->clear();
      return false;
    };
    if (w.size() != 4) return fail("expected: <name> <size> <shape> <colour>");
    char* end = nullptr;
    const unsigned long size = std::strtoul(w[1].c_str(), &end, 10);
    // strtoul accepts a minus sign and wraps the value, hence the test of the first character;
    // *end catches trailing text such as "64px".
    if (w[1][0] == '-' || *end || size == 0 || size > kMaxSize)
      return fail("the size must be 1 to " + std::to_string(kMaxSize));
    if (!KnownShape(w[2])) return fail("unknown shape \"" + w[2] + "\"");
    const unsigned long colour = std::strtoul(w[3].c_str(), &end, 16);
    if (w[3].size() != 8 || *end) return fail("a colour is 8 hex digits");
    for (const SKD_PictureLine& p : *out)
      if (p.name == w[0]) return fail("a second picture \"" + w[0] + "\"");
    out->push_back({w[0], static_cast<unsigned>(size), w[2], static_cast<uint32_t>(colour)});
  }
  return true;
}

uint32_t PictureTexel(const SKD_PictureLine& p, unsigned x, unsigned y) {
  if (p.size == 0) return 0;
  const float half = 0.5f * static_cast<float>(p.size);
  // Measured from texel centres, which keeps the picture symmetric: at size 4, columns 0 and 3
  // give -0.75 and 0.75. r reaches 1 on the inscribed circle and more in the corners.
  const float dx = (static_cast<float>(x) + 0.5f - half) / half;
  const float dy = (static_cast<float>(y) + 0.5f - half) / half;
  const float r = std::sqrt(dx * dx + dy * dy);
  float alpha = 0.0f, light = 1.0f;
  if (p.shape == "soft") {
    alpha = Smooth(1.0f - r);
  } else if (p.shape == "grainy") {
    // Clumps of four by four texels (at 32 texels), some missing.
    const unsigned cell = p.size >= 16 ? p.size / 8 : 1;
    const float n = CellNoise(x / cell, y / cell);
    alpha = Smooth(1.2f * (1.0f - r)) * (n < 0.3f ? 0.15f : 0.6f + 0.4f * n);
    // Swapped, shifted coordinates give the brightness its own pattern, apart from the clumps in
    // alpha.
    light = 0.75f + 0.25f * CellNoise(y / cell + 17u, x / cell + 5u);
  } else if (p.shape == "spark") {
    const float t = r < 1.0f ? 1.0f - r : 0.0f;
    // The cube pulls the spark into a small core: at half radius alpha is only 0.125.
    alpha = t * t * t;
    light = 1.0f + 0.5f * t;
  } else if (p.shape == "flame") {
    alpha = Smooth(1.0f - r);
    // Brightness falls from about 1.4 at the centre to 0.8 from half radius outwards.
    light = 0.8f + 0.6f * Smooth(1.0f - 2.0f * r);
  }
  const uint32_t a = static_cast<uint32_t>(alpha * static_cast<float>(p.colour >> 24) + 0.5f);
  return (a << 24) | (uint32_t(Channel(p.colour, 16, light)) << 16) | (uint32_t(Channel(p.colour, 8, light)) << 8) |
         Channel(p.colour, 0, light);
}

bool MakePicture(const SKD_PictureLine& picture, std::vector<uint8_t>* tga) {
  if (!tga || picture.size == 0 || picture.size > kMaxSize || !KnownShape(picture.shape)) return false;
  pl::gfx::Image image;
  pl::gfx::InitImage(&image, pl::gfx::ResourceType::Texture, pl::gfx::Format::A8R8G8B8, picture.size, picture.size,
                     1, 1);
  pl::gfx::Image::Level& level = image.At(0, 0);
  for (unsigned y = 0; y < picture.size; ++y)
    for (unsigned x = 0; x < picture.size; ++x) {
      const uint32_t v = PictureTexel(picture, x, y);
      // Rows are stepped by the level's pitch, which need not equal size * 4. The bytes go in as
      // blue, green, red, alpha.
      uint8_t* p = level.data.data() + static_cast<size_t>(y) * level.pitch + x * 4u;
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v >> 16);
      p[3] = static_cast<uint8_t>(v >> 24);
    }
  tga->clear();
  return !pl::gfx::Failed(pl::gfx::WriteImage(image, pl::gfx::ImageFileFormat::Tga, tga));
}

}  // namespace CarEffects
