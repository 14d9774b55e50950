/*
 * Computes a white picture whose alpha fades smoothly from the centre to the inscribed circle, and
 * encodes it as TGA.
 */
#include "gamelib/renderlib/WheelOcclusionPicture.h"

#include <cmath>

#include "pl/gfx/image.h"

namespace RenderLib {

uint8_t WheelOcclusionAlpha(unsigned x, unsigned y, unsigned size) {
  if (size == 0) return 0;
  const float half = 0.5f * static_cast<float>(size);
  // Measures from the pixel's centre, so the result is symmetric. For size 4 the pixel (1, 1) has
  // dx = dy = -0.25, r = 0.354 and alpha 182; the corner (0, 0) has r = 1.06 and gives 0.
  const float dx = (static_cast<float>(x) + 0.5f - half) / half;
  const float dy = (static_cast<float>(y) + 0.5f - half) / half;
  const float r = std::sqrt(dx * dx + dy * dy);
  if (r >= 1.0f) return 0;
  // Smooth fall-off: full in the middle, no edge where it meets the ground.
  const float t = 1.0f - r;
  const float a = t * t * (3.0f - 2.0f * t);
  return static_cast<uint8_t>(a * 255.0f + 0.5f);
}

bool MakeWheelOcclusionPicture(unsigned size, std::vector<uint8_t>* tga) {
  if (!tga || size == 0 || size > 4096) return false;
  pl::gfx::Image image;
  pl::gfx::InitImage(&image, pl::gfx::ResourceType::Texture, pl::gfx::Format::A8R8G8B8, size, size, 1, 1);
  pl::gfx::Image::Level& level = image.At(0, 0);
  for (unsigned y = 0; y < size; ++y)
    for (unsigned x = 0; x < size; ++x) {
      // Rows are stepped by the image's pitch, which need not equal size * 4.
      uint8_t* p = level.data.data() + static_cast<size_t>(y) * level.pitch + x * 4u;
      p[0] = p[1] = p[2] = 255;  // B, G, R
      p[3] = WheelOcclusionAlpha(x, y, size);
    }
  tga->clear();
  return !pl::gfx::Failed(pl::gfx::WriteImage(image, pl::gfx::ImageFileFormat::Tga, tga));
}

}  // namespace RenderLib
