// ORV::CPVSSectorGrid: the rectangle of a PVS world's ground plane and its
// PVS sectors, in list order (row by row from the top, left to right when
// the grid lays them out itself).
#pragma once

#include <cstdint>

#include "engine/scene/PVSSector.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"

namespace ORV {

enum ePVSSectorGridResult : int32_t { ePVSSectorGrid_Failure = -1, ePVSSectorGrid_Success = 1 };

class ORV_API CPVSSectorGrid {
 public:
  CPVSSectorGrid(float left, float top, float width, float height)
      : m_fLeft(left), m_fTop(top), m_fWidth(width), m_fHeight(height) {}
  CPVSSectorGrid(const CPVSSectorGrid& other) = default;
  CPVSSectorGrid& operator=(const CPVSSectorGrid& other) = default;

  float GetTopLeftX() const { return m_fLeft; }
  float GetTopLeftY() const { return m_fTop; }
  float GetWidth() const { return m_fWidth; }
  float GetHeight() const { return m_fHeight; }
  CGrowableArray<CPVSSector>& GetSectorArray() { return m_aSectors; }
  const CGrowableArray<CPVSSector>& GetSectorArray() const { return m_aSectors; }

  // Stores the rectangle; takes a copy of sectors when given, else appends
  // sectors of sw x sh row by row (positions accumulated by addition, the
  // last row and column may reach past the rectangle). Sector sizes that
  // are not positive lay out nothing (they would never end).
  ePVSSectorGridResult Initialize(float left, float top, float width, float height, float sectorWidth,
                                  float sectorHeight, const CGrowableArray<CPVSSector>* sectors);
  // Populate (objects, n) on every sector.
  ePVSSectorGridResult Sectorize(const CObjects3dManager& objects, unsigned n);
  // Index of the first sector holding the point, or -1.
  int FindSector(const GVector3& point) const;
  // The first sector holding the position contributes its visible objects
  // (true); outside every sector the output becomes all ones (false).
  bool IsVisible(const CFrustum& frustum, const GVector3& position, CBitArray& output, uint32_t flags) const;
  ePVSSectorGridResult RemoveEmptySectors() { return ePVSSectorGrid_Success; }

 private:
  float m_fLeft;
  float m_fTop;
  float m_fWidth;
  float m_fHeight;
  CGrowableArray<CPVSSector> m_aSectors;
};

}  // namespace ORV
