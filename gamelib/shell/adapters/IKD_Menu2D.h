// What the shell uses of the menu 2D manager: its display list, the target
// movies play into (its own display buffer, or the render device's), the
// back buffer's size, and drawing textured quads from user memory with the
// manager's render-state context.
#pragma once

#include <cstdint>

class IDrawable2D;

struct SKD_Quad2D {
  float m_afPositions[4][2];  // screen pixels
  float m_afTexCoords[4][2];
  uint16_t m_auIndices[6];  // two triangles over the four corners
  uint32_t m_uColour;       // 0xFFFFFFFF: white
};

class IKD_Menu2D {
 public:
  virtual ~IKD_Menu2D() = default;
  virtual void AddDrawable(IDrawable2D* drawable, int32_t layer, int32_t sort) = 0;
  virtual void RemoveDrawable(IDrawable2D* drawable) = 0;
  // Null when there is no target.
  virtual void* GetMovieTarget() = 0;
  // False when there is no back buffer.
  virtual bool GetBackBufferSize(uint32_t* width, uint32_t* height) = 0;
  // A picture: its world transform (4 by 4, row major), then textures and quads.
  virtual void BeginPicture(const float* transform) = 0;
  virtual void BindTexture(void* texture) = 0;
  virtual void DrawQuad(const SKD_Quad2D& quad) = 0;
  virtual void EndPicture() = 0;
  // The manager's antialias flag (default: none to change).
  virtual bool GetAntialias() { return false; }
  virtual void SetAntialias(bool /*on*/) {}
};
