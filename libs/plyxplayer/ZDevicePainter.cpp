/*
 * Draws glyph quads by computing their clip-space corners on the CPU and handing them to the
 * device as loose triangles. Begin sets the blend and cull states that DrawGlyph relies on, and
 * End switches blending off again, so draws belong between the two. SetView and SetWorldTransform
 * only store values, which the next DrawGlyph picks up.
 */
#include "libs/plyxplayer/ZDevicePainter.h"

#include "engine/render/RenderDevice.h"
#include "libs/plyxplayer/ZBoxGeometry.h"

namespace {

void* PainterState(uintptr_t v) { return reinterpret_cast<void*>(v); }

}  // namespace

bool CKD_ZDevicePainter::Begin() {
  if (!m_poDevice) return false;
  m_poDevice->SetRenderState(ORV::RS_ALPHABLENDENABLE, PainterState(1), 0);
  m_poDevice->SetRenderState(ORV::RS_SRCBLEND, PainterState(ORV::BLEND_SRCALPHA), 0);
  m_poDevice->SetRenderState(ORV::RS_DESTBLEND, PainterState(ORV::BLEND_INVSRCALPHA), 0);
  m_poDevice->SetRenderState(ORV::RS_CULLMODE, PainterState(ORV::CULL_NONE), 0);
  return true;
}

void CKD_ZDevicePainter::End() {
  if (!m_poDevice) return;
  // Unbinds the last glyph texture, which DrawQuad leaves set.
  m_poDevice->SetRenderState(ORV::RS_DEFAULTSHADERTEXTURE, nullptr, 0);
  m_poDevice->SetRenderState(ORV::RS_ALPHABLENDENABLE, PainterState(0), 0);
}

void CKD_ZDevicePainter::DrawGlyph(ORV::ITexture* texture, const ORV::GVector2 corners[4], const ORV::GVector2 uv[4],
                                   const uint32_t colours[4]) {
  // A target size of zero would break the division below; a skipped glyph is not counted.
  if (!m_poDevice || !texture || m_fTargetW <= 0.0f || m_fTargetH <= 0.0f) return;
  ORV::GVector2 clip[4];
  for (int i = 0; i < 4; ++i) {
    const ORV::GVector2 p = ZBoxGeometry::Transform(m_oWorld, corners[i]);
    const float x = p.x * m_fScale + m_fOffsetX, y = p.y * m_fScale + m_fOffsetY;
    // Pixels become -1..1, with y flipped because pixel rows run downwards: on a 1280 x 720
    // target, (320, 180) gives (-0.5, 0.5).
    clip[i] = ORV::GVector2(x / m_fTargetW * 2.0f - 1.0f, 1.0f - y / m_fTargetH * 2.0f);
  }
  DrawQuad(m_poDevice, texture, clip, uv, colours, ORV::TEXFILTER_POINT);
  ++m_uDraws;
}

void CKD_ZDevicePainter::DrawQuad(ORV::CRenderDevice* device, ORV::ITexture* texture,
                                  const ORV::GVector2 positions[4], const ORV::GVector2 uv[4],
                                  const uint32_t colours[4], ORV::eTEXTUREFILTER filter) {
  // Corners 1 and 2 form the shared diagonal; the order 2-1-3 gives both triangles the same
  // winding.
  static const int kCorners[6] = {0, 1, 2, 2, 1, 3};
  ORV::GVector2 points[6], texcoords[6];
  ORV::GColor tints[6];
  for (int i = 0; i < 6; ++i) {
    points[i] = positions[kCorners[i]];
    texcoords[i] = uv[kCorners[i]];
    tints[i] = ORV::GColor(colours[kCorners[i]]);
  }
  device->SetRenderState(ORV::RS_DEFAULTSHADERTEXTURE, texture, 0);
  device->DrawIndexedPrimitiveUP(ORV::MESHPRIMITIVE_TRIANGLELIST, points, texcoords, tints, 6, 2,
                                 ORV::GColor(0xFFFFFFFFu), filter, filter, ORV::TEXFILTER_NONE, ORV::TEXADDRESS_CLAMP,
                                 ORV::TEXADDRESS_CLAMP);
}
