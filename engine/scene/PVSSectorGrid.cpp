/*
 * Lays out a world's sectors as a grid of equal rectangles, or adopts a ready list, and then
 * answers which sector holds a point. The visibility sets live in the sectors: Sectorize has each
 * one make its own, stopping at the first failure, and IsVisible merges those of the sector that
 * FindSector picks.
 */
#include "engine/scene/PVSSectorGrid.h"

namespace ORV {

ePVSSectorGridResult CPVSSectorGrid::Initialize(float left, float top, float width, float height, float sectorWidth,
                                                float sectorHeight, const CGrowableArray<CPVSSector>* sectors) {
  m_fLeft = left;
  m_fTop = top;
  m_fWidth = width;
  m_fHeight = height;
  if (sectors) {
    m_aSectors = *sectors;
    return m_aSectors.size() == sectors->size() ? ePVSSectorGrid_Success : ePVSSectorGrid_Failure;
  }
  // Written as a negated comparison so that a NaN size is turned away too.
  if (!(sectorWidth > 0.0f) || !(sectorHeight > 0.0f)) return ePVSSectorGrid_Success;
  // A step too small to move the position at that magnitude ends the row
  // (or the grid) instead of looping for ever.
  for (float z = top; z > top - height; z -= sectorHeight) {
    for (float x = left; x < left + width; x += sectorWidth) {
      if (!m_aSectors.push_back(CPVSSector(x, z, sectorWidth, sectorHeight))) return ePVSSectorGrid_Failure;
      if (x + sectorWidth == x) break;
    }
    if (z - sectorHeight == z) break;
  }
  return ePVSSectorGrid_Success;
}

ePVSSectorGridResult CPVSSectorGrid::Sectorize(const CObjects3dManager& objects, unsigned n) {
  for (unsigned i = 0; i < m_aSectors.size(); ++i)
    if (m_aSectors[i].Populate(objects, n) != ePVSSector_Success) return ePVSSectorGrid_Failure;
  return ePVSSectorGrid_Success;
}

// Sector edges are inclusive on both sides, so a point on a shared edge belongs to the sector with
// the lower index.
int CPVSSectorGrid::FindSector(const GVector3& point) const {
  for (unsigned i = 0; i < m_aSectors.size(); ++i)
    if (m_aSectors[i].IsPointInside(point)) return static_cast<int>(i);
  return -1;
}

bool CPVSSectorGrid::IsVisible(const CFrustum&, const GVector3& position, CBitArray& output, uint32_t flags) const {
  const int sector = FindSector(position);
  if (sector >= 0) {
    // True means that a sector holds the position, not that bits were merged: with flags bit 0 set
    // the output stays as it was.
    m_aSectors[static_cast<unsigned>(sector)].GetVisibleObjects(output, flags);
    return true;
  }
  output.One();
  return false;
}

}  // namespace ORV
