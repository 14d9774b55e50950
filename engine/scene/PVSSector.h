// ORV::CPVSSector: one rectangle of a PVS world's ground plane (the X-Z
// plane; left is the smallest X, top the largest Z, the rectangle reaches
// down to top - height), split by view direction into n angular
// subsectors. Each subsector holds the set of objects (bit i: object i of
// the world's object list) visible from the sector looking that way.
// Subsector i covers the directions whose angle atan2(x, z) + pi lies in
// [2 pi i / n, 2 pi (i + 1) / n).
#pragma once

#include <cstdint>

#include "engine/scene/BitArray.h"
#include "engine/scene/Frustum.h"
#include "orv/GVector.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"

namespace ORV {

class CObjects3dManager;

enum ePVSSectorResult : int32_t { ePVSSector_Failure = -1, ePVSSector_Success = 1 };

class ORV_API CPVSSector {
 public:
  CPVSSector(float left, float top, float width, float height)
      : m_fLeft(left), m_fTop(top), m_fWidth(width), m_fHeight(height) {}
  CPVSSector() {}
  CPVSSector(const CPVSSector& other) = default;
  CPVSSector& operator=(const CPVSSector& other) = default;

  float GetTopLeftX() const { return m_fLeft; }
  float GetTopLeftY() const { return m_fTop; }
  float GetWidth() const { return m_fWidth; }
  float GetHeight() const { return m_fHeight; }

  bool IsPointInside(const GVector3& p) const {
    return m_fLeft <= p.x && p.x <= m_fLeft + m_fWidth && m_fTop - m_fHeight <= p.z && p.z <= m_fTop;
  }

  // The subsector of a view direction among n, clamped to [0, n - 1].
  static int GetSubsector(const GVector3& direction, unsigned n);
  // The n boundary directions (x, z) between subsectors.
  static void GetSplittingVectors(unsigned n, CGrowableArray<GVector2>& out);
  // The sector box test against a frustum (Frustum results); the position
  // is not read.
  static int ClassifyRectangle(float left, float top, float width, float height, const CFrustum& frustum);

  // Null for an index without a set.
  const CBitArray* GetOpaqueVisibility(unsigned index) const {
    return index < m_aSubsectors.size() ? &m_aSubsectors[index] : nullptr;
  }
  // The union of every subsector set (output cleared first).
  void GetOpaqueVisibility(CBitArray& output) const;
  // Copies set into subsector index; false when there is no such subsector.
  bool SetOpaqueBitArray(const CBitArray& set, unsigned index);
  // n empty subsectors sized for the objects (count / 8 + 1 bytes).
  ePVSSectorResult Populate(const CObjects3dManager& objects, unsigned n);
  // False when flags bit 0 is set; else ORs the counted subsectors into out.
  bool GetVisibleObjects(CBitArray& output, uint32_t flags) const;
  bool IsVisible(const CFrustum& frustum, const GVector3& position, CBitArray& output, uint32_t flags) const;

  unsigned GetNumSubsectors() const { return m_aSubsectors.size(); }
  unsigned GetSubsectorCount() const { return m_uSubsectorCount; }
  CGrowableArray<CBitArray>& GetOpaqueSubsectors() { return m_aSubsectors; }
  const CGrowableArray<CBitArray>& GetOpaqueSubsectors() const { return m_aSubsectors; }
  // The record's counts come together: the count that GetVisibleObjects
  // merges and the sets themselves.
  bool SetSubsectors(const CGrowableArray<CBitArray>& sets);

 private:
  float m_fLeft = 0.0f;
  float m_fTop = 0.0f;
  float m_fWidth = 0.0f;
  float m_fHeight = 0.0f;
  uint32_t m_uSubsectorCount = 0;
  CGrowableArray<CBitArray> m_aSubsectors;
};

}  // namespace ORV
