// CKD_ZDevicePainter: a glyph painter straight onto the render device,
// through its default shaders with alpha blending, in pixels of a target
// of a given size (movie units times a scale, plus an offset). Tools and
// tests draw pages with it where the 2D world is not wanted.
#pragma once

#include "engine/render/RenderDevice.h"
#include "libs/plyxplayer/ZGlyphPainter.h"

class CKD_ZDevicePainter : public IKD_ZGlyphPainter {
 public:
  CKD_ZDevicePainter(ORV::CRenderDevice* device, float targetWidth, float targetHeight)
      : m_poDevice(device), m_fTargetW(targetWidth), m_fTargetH(targetHeight) {}
  void SetView(float scale, float offsetX, float offsetY) {
    m_fScale = scale;
    m_fOffsetX = offsetX;
    m_fOffsetY = offsetY;
  }
  // Around the draws of a frame: blending on, then back off.
  bool Begin();
  void End();

  void SetWorldTransform(const ORV::GMatrix& world) override { m_oWorld = world; }
  void DrawGlyph(ORV::ITexture* texture, const ORV::GVector2 corners[4], const ORV::GVector2 uv[4],
                 const uint32_t colours[4]) override;
  unsigned GetDrawCount() const { return m_uDraws; }

  // One glyph quad at the given positions as two triangles (0-1-2, 2-1-3)
  // through the device's default shaders; the 2D world draws with it too.
  static void DrawQuad(ORV::CRenderDevice* device, ORV::ITexture* texture, const ORV::GVector2 positions[4],
                       const ORV::GVector2 uv[4], const uint32_t colours[4], ORV::eTEXTUREFILTER filter);

 private:
  ORV::CRenderDevice* m_poDevice;
  ORV::GMatrix m_oWorld{ORV::IdentityFlag};
  float m_fTargetW, m_fTargetH;
  float m_fScale = 1.0f, m_fOffsetX = 0.0f, m_fOffsetY = 0.0f;
  unsigned m_uDraws = 0;
};
