/*
 * Keeps bit sets, one per subsector, for a rectangle in the xz plane. Populate or SetSubsectors
 * establishes the sets and SetOpaqueBitArray replaces one, which must already exist. The queries
 * merge them into the caller's array, IsVisible only after testing the rectangle against the
 * frustum.
 */
#include "engine/scene/PVSSector.h"

#include <cmath>

#include "engine/scene/AABoundingBox.h"
#include "engine/scene/Objects3dManager.h"

namespace ORV {

int CPVSSector::GetSubsector(const GVector3& direction, unsigned n) {
  if (n == 0) return -1;
  // The shift by pi moves the angle into 0 to 2 pi; y plays no part. With n = 4, direction (1, 0,
  // 1) gives about 3.93, scaled to 2.5, so index 2.
  const float angle = std::atan2(direction.x, direction.z) + 3.1415927f;
  int i = static_cast<int>(static_cast<float>(n) * angle * 0.15915494f);
  if (i < 0) i = 0;
  // A full turn (x = +0, z negative) scales to n, one past the last index.
  if (i > static_cast<int>(n) - 1) i = static_cast<int>(n) - 1;
  return i;
}

void CPVSSector::GetSplittingVectors(unsigned n, CGrowableArray<GVector2>& out) {
  out.clear();
  if (n == 0 || !out.reserve(n)) return;
  const float step = static_cast<float>(6.2831854820251465 / n);
  float theta = 0.0f;
  // Vector i is the lower edge of GetSubsector's index i, as (x, z); n = 4 gives about (0, -1),
  // (-1, 0), (0, 1), (1, 0).
  for (unsigned i = 0; i < n; ++i, theta += step) out.push_back(GVector2(-std::sin(theta), -std::cos(theta)));
}

int CPVSSector::ClassifyRectangle(float left, float top, float width, float height, const CFrustum& frustum) {
  const CAABoundingBox box(GVector3(left + width * 0.5f, 0.0f, top - height * 0.5f), width, 0.0001f, height);
  const GVector3& p = box.GetInfVertex();
  static const unsigned kOrder[6] = {2, 1, 0, 3, 5, 4};
  bool cut = false;
  for (unsigned k : kOrder) {
    const GPlane& plane = frustum.GetPlanes()[k];
    if (!box.IsColliding(plane)) {
      // A box that does not cross the plane lies wholly on one side, so one corner decides; the
      // non-negative side is outside.
      if (plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d >= 0.0f) return CFrustum::OUTSIDE;
    } else {
      cut = true;
    }
  }
  return cut ? CFrustum::INTERSECTING : CFrustum::INSIDE;
}

void CPVSSector::GetOpaqueVisibility(CBitArray& output) const {
  output.Zero();
  for (unsigned i = 0; i < m_aSubsectors.size(); ++i) {
    if (output.size() < m_aSubsectors[i].size()) output.resize(m_aSubsectors[i].size());
    output.Merge(m_aSubsectors[i]);
  }
}

bool CPVSSector::SetOpaqueBitArray(const CBitArray& set, unsigned index) {
  if (index >= m_aSubsectors.size()) return false;
  m_aSubsectors[index] = set;
  return m_aSubsectors[index].size() == set.size();
}

bool CPVSSector::SetSubsectors(const CGrowableArray<CBitArray>& sets) {
  m_aSubsectors = sets;
  if (m_aSubsectors.size() != sets.size()) return false;
  m_uSubsectorCount = sets.size();
  return true;
}

ePVSSectorResult CPVSSector::Populate(const CObjects3dManager& objects, unsigned n) {
  m_aSubsectors.clear();
  // The count stays 0 until every set is sized, so after a failure GetVisibleObjects merges
  // nothing.
  m_uSubsectorCount = 0;
  if (!m_aSubsectors.resize(n)) return ePVSSector_Failure;
  for (unsigned i = 0; i < n; ++i)
    if (!m_aSubsectors[i].resize(objects.GetSize() / 8 + 1)) return ePVSSector_Failure;
  m_uSubsectorCount = n;
  return ePVSSector_Success;
}

bool CPVSSector::GetVisibleObjects(CBitArray& output, uint32_t flags) const {
  if (flags & 1u) return false;
  const unsigned n = m_uSubsectorCount < m_aSubsectors.size() ? m_uSubsectorCount : m_aSubsectors.size();
  // Unlike GetOpaqueVisibility, this does not zero output first.
  for (unsigned i = 0; i < n; ++i) output.Merge(m_aSubsectors[i]);
  return true;
}

bool CPVSSector::IsVisible(const CFrustum& frustum, const GVector3&, CBitArray& output, uint32_t flags) const {
  if (ClassifyRectangle(m_fLeft, m_fTop, m_fWidth, m_fHeight, frustum) == CFrustum::OUTSIDE) return false;
  // Flag bit 0 skips the merge but still reports the sector visible.
  if (!(flags & 1u))
    for (unsigned i = 0; i < m_aSubsectors.size(); ++i) output.Merge(m_aSubsectors[i]);
  return true;
}

}  // namespace ORV
