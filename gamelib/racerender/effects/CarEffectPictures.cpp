#include "gamelib/racerender/effects/CarEffectPictures.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "pl/gfx/image.h"

namespace CarEffects {

namespace {

constexpr unsigned kMaxSize = 1024;

constexpr float kPi = 3.14159265f;
bool KnownShape(const std::string& s) {
  return s == "soft" || s == "grainy" || s == "spark" || s == "flame" || s == "skid" || s == "furrow" ||
         s == "furrownormal" || s == "stamp" || s == "stampnormal";
}
bool EndsWithNoCase(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
  return true;
}
bool IsDds(const std::string& name) { return EndsWithNoCase(name, ".dds"); }
// A name with a dot names its file, which must be a TGA or a DDS.
bool KnownFileType(const std::string& name) {
  return name.find('.') == std::string::npos || EndsWithNoCase(name, ".tga") || IsDds(name);
}

float Smooth(float t) {
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  return t * t * (3.0f - 2.0f * t);
}

// A fixed hash of a cell: the same picture on every machine.
float CellNoise(unsigned x, unsigned y) {
  uint32_t h = x * 374761393u + y * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFFu) / 65535.0f;
}

// Value noise: the cell hashes at the whole numbers of (u, v), blended
// linearly in between and repeating every `across` cells in u and `down`
// cells in v, so a magnified
// picture shows soft blotches (running on across its edges when it is
// tiled), never squares. A texel's (u, v) is its place in cells.
float SmoothNoise(float u, float v, unsigned across, unsigned down, unsigned salt) {
  const float bu = std::floor(u), bv = std::floor(v);
  const float tu = u - bu, tv = v - bv;
  const auto wrap = [](float c, unsigned period) {
    const long p = static_cast<long>(std::max(1u, period));
    return static_cast<unsigned>(((static_cast<long>(c) % p) + p) % p);
  };
  const unsigned u0 = wrap(bu, across) + salt, u1 = wrap(bu + 1.0f, across) + salt;
  const unsigned v0 = wrap(bv, down), v1 = wrap(bv + 1.0f, down);
  const float top = CellNoise(u0, v0) + (CellNoise(u1, v0) - CellNoise(u0, v0)) * tu;
  const float bottom = CellNoise(u0, v1) + (CellNoise(u1, v1) - CellNoise(u0, v1)) * tu;
  return top + (bottom - top) * tv;
}
// The noise of texel (x, y) for cells `cell` texels across and `tall` down.
float TexelNoise(unsigned x, unsigned y, unsigned size, unsigned cell, unsigned tall, unsigned salt) {
  return SmoothNoise(static_cast<float>(x) / static_cast<float>(cell), static_cast<float>(y) / static_cast<float>(tall),
                     size / cell, size / tall, salt);
}

uint8_t Channel(uint32_t colour, int shift, float scale) {
  const float v = static_cast<float>((colour >> shift) & 0xFFu) * scale;
  return static_cast<uint8_t>(v > 255.0f ? 255.0f : v + 0.5f);
}
uint32_t Texel(uint32_t colour, float alpha, float light) {
  alpha = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
  const uint32_t a = static_cast<uint32_t>(alpha * static_cast<float>(colour >> 24) + 0.5f);
  return (a << 24) | (uint32_t(Channel(colour, 16, light)) << 16) | (uint32_t(Channel(colour, 8, light)) << 8) |
         Channel(colour, 0, light);
}
// The list's colour times a colour of the picture's own (the ground's).
uint32_t Tint(uint32_t colour, uint32_t own) {
  uint32_t out = colour & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    out |= (((colour >> shift) & 0xFFu) * ((own >> shift) & 0xFFu) / 255u) << shift;
  return out;
}
// A unit normal (tangent space) as an opaque texel.
uint32_t NormalTexel(float nx, float ny) {
  const float nz = 1.0f;
  const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
  const auto channel = [len](float n) { return static_cast<uint32_t>((0.5f + 0.5f * n / len) * 255.0f + 0.5f); };
  return 0xFF000000u | (channel(nx) << 16) | (channel(ny) << 8) | channel(nz);
}

// The ground marks. u runs across the mark, v along it; both 0 to 1.
uint32_t MarkTexel(const SKD_PictureLine& p, unsigned x, unsigned y) {
  const float size = static_cast<float>(p.size);
  const float u = (static_cast<float>(x) + 0.5f) / size, v = (static_cast<float>(y) + 0.5f) / size;
  const unsigned cell = p.size >= 32 ? p.size / 16 : 1;
  const auto noise = [&](unsigned salt) { return TexelNoise(x, y, p.size, cell, cell, salt); };
  if (p.shape == "skid") {
    // Rubber laid in streaks along the mark, thinning towards its edges.
    const float edge = Smooth((u < 0.5f ? u : 1.0f - u) / 0.2f);
    const float streak = 0.5f + 0.5f * TexelNoise(x, 0u, p.size, cell, cell, 7u);
    const float grain = 0.8f + 0.2f * TexelNoise(x, y, p.size, cell, 4u * cell, 31u);
    return Texel(p.colour, edge * streak * grain, 1.0f);
  }
  if (p.shape == "furrow" || p.shape == "furrownormal") {
    // Each half is one groove: deepest in its middle, fading at its sides.
    const bool sand = u >= 0.5f;
    const float t = (sand ? u - 0.5f : u) * 2.0f;
    const float depth = std::sin(kPi * t) * std::sin(kPi * t);
    if (p.shape == "furrownormal") return NormalTexel(0.8f * std::sin(2.0f * kPi * t), 0.0f);
    const float light = (1.0f - 0.45f * depth) * (0.8f + 0.2f * noise(0u));
    const float alpha = Smooth((t < 0.5f ? t : 1.0f - t) / 0.25f);
    return Texel(Tint(p.colour, sand ? 0xFFA08458u : 0xFF4E3C28u), alpha, light);
  }
  // The stamp: a round hollow pressed into the sand.
  const float dx = 2.0f * u - 1.0f, dy = 2.0f * v - 1.0f;
  const float r = std::sqrt(dx * dx + dy * dy);
  if (p.shape == "stampnormal") return r < 1.0f ? NormalTexel(1.2f * dx, 1.2f * dy) : NormalTexel(0.0f, 0.0f);
  const float light = (0.65f + 0.35f * (r < 1.0f ? r : 1.0f)) * (0.85f + 0.15f * noise(0u));
  return Texel(Tint(p.colour, 0xFF9A8258u), Smooth((1.0f - r) / 0.3f), light);
}

}  // namespace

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
    if (w[1][0] == '-' || *end || size == 0 || size > kMaxSize)
      return fail("the size must be 1 to " + std::to_string(kMaxSize));
    if (!KnownShape(w[2])) return fail("unknown shape \"" + w[2] + "\"");
    if (!KnownFileType(w[0])) return fail("a picture file is a .tga or a .dds");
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
  if (p.shape == "skid" || p.shape == "furrow" || p.shape == "furrownormal" || p.shape == "stamp" ||
      p.shape == "stampnormal")
    return MarkTexel(p, x, y);
  const float half = 0.5f * static_cast<float>(p.size);
  const float dx = (static_cast<float>(x) + 0.5f - half) / half;
  const float dy = (static_cast<float>(y) + 0.5f - half) / half;
  const float r = std::sqrt(dx * dx + dy * dy);
  float alpha = 0.0f, light = 1.0f;
  if (p.shape == "soft") {
    alpha = Smooth(1.0f - r);
  } else if (p.shape == "grainy") {
    // Soft round clumps about an eighth of the picture across, thin where
    // the noise is low.
    const unsigned cell = p.size >= 16 ? p.size / 8 : 1;
    const float n = TexelNoise(x, y, p.size, cell, cell, 0u);
    alpha = Smooth(1.2f * (1.0f - r)) * (0.1f + 0.9f * Smooth((n - 0.2f) / 0.5f));
    light = 0.75f + 0.25f * TexelNoise(y, x, p.size, cell, cell, 17u);
  } else if (p.shape == "spark") {
    const float t = r < 1.0f ? 1.0f - r : 0.0f;
    alpha = t * t * t;
    light = 1.0f + 0.5f * t;
  } else if (p.shape == "flame") {
    alpha = Smooth(1.0f - r);
    light = 0.8f + 0.6f * Smooth(1.0f - 2.0f * r);
  }
  const uint32_t a = static_cast<uint32_t>(alpha * static_cast<float>(p.colour >> 24) + 0.5f);
  return (a << 24) | (uint32_t(Channel(p.colour, 16, light)) << 16) | (uint32_t(Channel(p.colour, 8, light)) << 8) |
         Channel(p.colour, 0, light);
}

std::string PictureFileName(const SKD_PictureLine& picture) {
  return picture.name.find('.') == std::string::npos ? picture.name + ".tga" : picture.name;
}

bool MakePicture(const SKD_PictureLine& picture, std::vector<uint8_t>* file) {
  if (!file || picture.size == 0 || picture.size > kMaxSize || !KnownShape(picture.shape)) return false;
  pl::gfx::Image image;
  pl::gfx::InitImage(&image, pl::gfx::ResourceType::Texture, pl::gfx::Format::A8R8G8B8, picture.size, picture.size,
                     1, 1);
  pl::gfx::Image::Level& level = image.At(0, 0);
  for (unsigned y = 0; y < picture.size; ++y)
    for (unsigned x = 0; x < picture.size; ++x) {
      const uint32_t v = PictureTexel(picture, x, y);
      uint8_t* p = level.data.data() + static_cast<size_t>(y) * level.pitch + x * 4u;
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v >> 16);
      p[3] = static_cast<uint8_t>(v >> 24);
    }
  file->clear();
  const pl::gfx::ImageFileFormat format = IsDds(picture.name) ? pl::gfx::ImageFileFormat::Dds : pl::gfx::ImageFileFormat::Tga;
  return !pl::gfx::Failed(pl::gfx::WriteImage(image, format, file));
}

}  // namespace CarEffects
