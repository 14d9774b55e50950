// ORV::CSectorGrid: the ground rectangle of a sectorized world and its
// sectors, laid out row by row from the top, left to right.
#pragma once

#include <cstdint>

#include "engine/scene/Sector.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"

namespace ORV {

enum eSectorGridResult : int32_t { eSectorGrid_Failure = -1, eSectorGrid_Success = 1 };

class ORV_API CSectorGrid {
 public:
  CSectorGrid(float left, float top, float width, float height)
      : m_fLeft(left), m_fTop(top), m_fWidth(width), m_fHeight(height) {}

  float GetTopLeftX() const { return m_fLeft; }
  float GetTopLeftY() const { return m_fTop; }
  float GetWidth() const { return m_fWidth; }
  float GetHeight() const { return m_fHeight; }
  CGrowableArray<CSector>& GetSectorArray() { return m_aSectors; }
  const CGrowableArray<CSector>& GetSectorArray() const { return m_aSectors; }

  // Stores the rectangle and appends sectors of sw x sh (positions
  // accumulated by addition; the last row and column may reach past the
  // rectangle). Sizes that are not positive, or too small to move the
  // position, lay out nothing more.
  eSectorGridResult Initialize(float left, float top, float width, float height, float sectorWidth,
                               float sectorHeight);
  eSectorGridResult Sectorize(const CObjects3dManager& objects);
  // True when any sector was visible; their sets are ORed into output.
  bool IsVisible(const CFrustum& frustum, const GVector3& position, CBitArray& output) const;
  eSectorGridResult RemoveEmptySectors() { return eSectorGrid_Success; }

 private:
  float m_fLeft;
  float m_fTop;
  float m_fWidth;
  float m_fHeight;
  CGrowableArray<CSector> m_aSectors;
};

}  // namespace ORV
