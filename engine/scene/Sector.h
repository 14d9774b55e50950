// ORV::CSector: one rectangle of a sectorized world's ground plane (X-Z;
// left is the smallest X, top the largest Z, the rectangle reaches down to
// top - height) with the set of the world's objects that may lie in it
// (bit i: object i of the world's object list).
#pragma once

#include <cstdint>

#include "engine/scene/BitArray.h"
#include "engine/scene/Frustum.h"
#include "orv/GVector.h"
#include "orv/OrvExport.h"

namespace ORV {

class CObjects3dManager;

enum eSectorResult : int32_t { eSector_Failure = -1, eSector_Success = 1 };

class ORV_API CSector {
 public:
  CSector(float left, float top, float width, float height)
      : m_fLeft(left), m_fTop(top), m_fWidth(width), m_fHeight(height) {}
  // A copy has the rectangle only: an empty set.
  CSector(const CSector& other)
      : m_fLeft(other.m_fLeft), m_fTop(other.m_fTop), m_fWidth(other.m_fWidth), m_fHeight(other.m_fHeight) {}
  CSector& operator=(const CSector& other) {
    m_fLeft = other.m_fLeft;
    m_fTop = other.m_fTop;
    m_fWidth = other.m_fWidth;
    m_fHeight = other.m_fHeight;
    m_oObjects = other.m_oObjects;
    return *this;
  }

  float GetTopLeftX() const { return m_fLeft; }
  float GetTopLeftY() const { return m_fTop; }
  float GetWidth() const { return m_fWidth; }
  float GetHeight() const { return m_fHeight; }
  CBitArray& GetObjects() { return m_oObjects; }
  const CBitArray& GetObjects() const { return m_oObjects; }

  // Overlap with edges included.
  bool IsColliding(const CSector& other) const {
    return !(other.m_fLeft + other.m_fWidth < m_fLeft || other.m_fLeft > m_fLeft + m_fWidth ||
             other.m_fTop - other.m_fHeight > m_fTop || other.m_fTop < m_fTop - m_fHeight);
  }
  bool IsEmpty() const { return m_oObjects.CountBits() == 0; }
  // Models by their box's rectangle at their world position (rotation and
  // scale not applied); every other object lies in every sector.
  eSectorResult Populate(const CObjects3dManager& objects);
  // Not outside the frustum: the set is ORed into output (position not read).
  bool IsVisible(const CFrustum& frustum, const GVector3& position, CBitArray& output) const;

 private:
  float m_fLeft;
  float m_fTop;
  float m_fWidth;
  float m_fHeight;
  CBitArray m_oObjects;
};

}  // namespace ORV
