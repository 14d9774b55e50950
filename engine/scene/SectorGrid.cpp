/*
 * Lays out sectors over a rectangle, then fills and queries them one by one.
 */
#include "engine/scene/SectorGrid.h"

namespace ORV {

eSectorGridResult CSectorGrid::Initialize(float left, float top, float width, float height, float sectorWidth,
                                          float sectorHeight) {
  m_fLeft = left;
  m_fTop = top;
  m_fWidth = width;
  m_fHeight = height;
  // Written as negated comparisons so that NaN sizes are turned away too.
  if (!(sectorWidth > 0.0f) || !(sectorHeight > 0.0f)) return eSectorGrid_Success;
  // Z runs downward from the top. With left 0, width 10 and sector width 4, each row has sectors
  // at 0, 4 and 8, the last reaching 12.
  for (float z = top; z > top - height; z -= sectorHeight) {
    for (float x = left; x < left + width; x += sectorWidth) {
      if (!m_aSectors.push_back(CSector(x, z, sectorWidth, sectorHeight))) return eSectorGrid_Failure;
      // A step too small for float precision would leave x unchanged and the loop endless.
      if (x + sectorWidth == x) break;
    }
    if (z - sectorHeight == z) break;
  }
  return eSectorGrid_Success;
}

eSectorGridResult CSectorGrid::Sectorize(const CObjects3dManager& objects) {
  for (unsigned i = 0; i < m_aSectors.size(); ++i)
    if (m_aSectors[i].Populate(objects) != eSector_Success) return eSectorGrid_Failure;
  return eSectorGrid_Success;
}

bool CSectorGrid::IsVisible(const CFrustum& frustum, const GVector3& position, CBitArray& output) const {
  bool any = false;
  for (unsigned i = 0; i < m_aSectors.size(); ++i)
    if (m_aSectors[i].IsVisible(frustum, position, output)) any = true;
  return any;
}

}  // namespace ORV
