#include "libs/plyxplayer/ZDevicePainter.h"

#include "engine/render/RenderDevice.h"
#include "libs/plyxplayer/ZBoxGeometry.h"

bool CKD_ZDevicePainter::Begin() {
  return m_poDevice && m_poDevice->Begin2d(ORV::TEXFILTER_POINT, ORV::TEXFILTER_POINT, ORV::TEXFILTER_NONE,
                                           ORV::TEXADDRESS_CLAMP, ORV::TEXADDRESS_CLAMP) == ORV::RENDERDEVICE_SUCCESS;
}

void CKD_ZDevicePainter::End() {
  if (m_poDevice) m_poDevice->End2d();
}

void CKD_ZDevicePainter::DrawGlyph(ORV::ITexture* texture, const ORV::GVector2 corners[4], const ORV::GVector2 uv[4],
                                   const uint32_t colours[4]) {
  if (!m_poDevice || !texture) return;
  const ORV::GVector2 a = ZBoxGeometry::Transform(m_oWorld, corners[0]);
  const ORV::GVector2 b = ZBoxGeometry::Transform(m_oWorld, corners[3]);
  m_poDevice->DrawSprite2d(texture, a.x * m_fScale + m_fOffsetX, a.y * m_fScale + m_fOffsetY,
                           b.x * m_fScale + m_fOffsetX, b.y * m_fScale + m_fOffsetY, uv[0].x, uv[0].y, uv[3].x, uv[3].y,
                           ORV::GColor(colours[0]));
  ++m_uDraws;
}
