// sbx::Canvas: drawing into part of a surface, as a window paints: its own
// coordinates (0, 0 at the window's top left) and a clip rectangle nothing
// is drawn outside of. Every operation clips; none reads or writes outside
// either picture.
#pragma once

#include <string>

#include "Setupbox/toolkit/GlyphFont.h"
#include "Setupbox/toolkit/Surface.h"

namespace sbx {

// Text layout flags (the classic drawing flags by value).
enum : uint32_t {
  kTextLeft = 0x0,
  kTextCenter = 0x1,
  kTextRight = 0x2,
  kTextVCenter = 0x4,
  kTextBottom = 0x8,
  kTextWordBreak = 0x10,
  kTextSingleLine = 0x20,
  kTextNoPrefix = 0x800,
  kTextEndEllipsis = 0x8000,
};

// How a bitmap fills a rectangle.
enum class ImageMode { Unscaled, Stretched, Tiled };

class Canvas {
 public:
  // origin: where the canvas's (0, 0) lies on the surface; clip in surface
  // coordinates (cut to the surface).
  Canvas(Surface* surface, Point origin, Rect clip);
  explicit Canvas(Surface* surface) : Canvas(surface, {0, 0}, surface->Bounds()) {}

  Surface* Target() const { return surface_; }
  Point Origin() const { return origin_; }
  // The clip in the canvas's own coordinates.
  Rect Clip() const { return clip_.Offset(-origin_.x, -origin_.y); }
  // A canvas for a child area (rect in this canvas's coordinates).
  Canvas Sub(const Rect& rect) const;

  void Fill(const Rect& rect, Color color);
  void Frame(const Rect& rect, Color color, int thickness = 1);
  // Raised (light top-left) or sunken edge one pixel wide.
  void Edge(const Rect& rect, bool raised);
  // The image's top-left at x, y.
  void DrawImage(const Surface& image, int x, int y);
  // The image into rect by mode; where the mask (if not null) is white the
  // picture below stays. A mask of another size than the image is ignored
  // (the image is drawn whole).
  void DrawImageMasked(const Surface& image, const Surface* mask, const Rect& rect, ImageMode mode);
  // Text in rect by the flags; the "&" of an accelerator is not drawn and
  // its letter is underlined unless kTextNoPrefix is given.
  void DrawText(const GlyphFont* font, const std::u16string& text, const Rect& rect, uint32_t flags, Color color);

 private:
  void Blend(int sx, int sy, Color color, uint8_t coverage);
  int DrawLine(const GlyphFont& font, const std::u32string& line, int x, int baseline, bool prefix, Color color);

  Surface* surface_;
  Point origin_;
  Rect clip_;  // surface coordinates
};

}  // namespace sbx
