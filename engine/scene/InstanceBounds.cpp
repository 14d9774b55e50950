/*
 * Turns each record of an instance buffer into a matrix and uses it to place a model's local box
 * or sphere, growing one bound around the results. Both bound functions hold a read lock while
 * they call BuildInstanceMatrix, and write their output only at the end, so it may be the same
 * object as the local bound. The sort key works from a position and scale and needs no buffer.
 */
#include "engine/scene/InstanceBounds.h"

#include <cmath>

#include "engine/render/VertexBuffer.h"
#include "engine/scene/Frustum.h"
#include "orv/GQuaternion.h"

namespace ORV {

namespace {

// Reads an element of an instance as floats (zeros where it holds fewer).
void ReadElement(const IVertexBuffer& buffer, unsigned instance, const SVertexElement& element, float out[16]) {
  for (int i = 0; i < 16; ++i) out[i] = 0.0f;
  buffer.Get(static_cast<eDECLUSAGE>(element.usage), element.usageIndex, instance, out);
}

}  // namespace

void BuildInstanceMatrix(const IVertexBuffer& buffer, unsigned instance, const SInstanceElements& e, GMatrix& out) {
  float v[16];
  // Row 0 alone decides the storage form. In the scale, rotation and translation form, a missing
  // element keeps its neutral default.
  if (!e.m_pRow0) {
    GVector3 scale(1.0f, 1.0f, 1.0f), translation(0.0f, 0.0f, 0.0f);
    GQuaternion rotation(0.0f, 0.0f, 0.0f, 1.0f);
    if (e.m_pScale) {
      ReadElement(buffer, instance, *e.m_pScale, v);
      scale = GVector3(v[0], v[1], v[2]);
    }
    if (e.m_pRotation) {
      ReadElement(buffer, instance, *e.m_pRotation, v);
      rotation = GQuaternion(v[0], v[1], v[2], v[3]);
    }
    if (e.m_pTranslation) {
      ReadElement(buffer, instance, *e.m_pTranslation, v);
      translation = GVector3(v[0], v[1], v[2]);
    }
    out.BuildSRT(scale, rotation, translation);
    return;
  }
  // Missing rows keep the identity's values. The final transpose moves each row's fourth value
  // into the bottom row: a first row of 1, 0, 0, 5 ends as an x translation of 5 in m[3][0].
  out.SetIdentity();
  const SVertexElement* rows[3] = {e.m_pRow0, e.m_pRow1, e.m_pRow2};
  for (int r = 0; r < 3; ++r) {
    if (!rows[r]) continue;
    ReadElement(buffer, instance, *rows[r], v);
    for (int c = 0; c < 4; ++c) out.m[r][c] = v[c];
  }
  out.Transpose();
}

void ComputeInstancedAABB(const CAABoundingBox& local, const IVertexBuffer& buffer, const SInstanceElements& e,
                          CAABoundingBox& out) {
  CAABoundingBox result;
  if (buffer.Lock(BUFFERLOCK_READONLY)) {
    const unsigned count = buffer.GetNumElements();
    for (unsigned i = 0; i < count; ++i) {
      GMatrix m;
      BuildInstanceMatrix(buffer, i, e, m);
      CAABoundingBox moved = local;
      moved.Transform(m);
      result.SafeGrow(moved);
    }
    buffer.Unlock();
  }
  out = result;
}

void ComputeInstancedBoundingSphere(const IVertexBuffer& buffer, const CBoundingSphere& local,
                                    const SInstanceElements& e, CBoundingSphere& out) {
  CGrowableArray<CBoundingSphere, 16> spheres;
  CAABoundingBox centres;
  if (buffer.Lock(BUFFERLOCK_READONLY)) {
    const unsigned count = buffer.GetNumElements();
    spheres.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
      GMatrix m;
      BuildInstanceMatrix(buffer, i, e, m);
      CBoundingSphere s = local;
      s.ScaleRadius(m);
      s.TransformCenter(m);
      if (!spheres.push_back(s)) break;
      centres.SafeGrow(s.GetCenter());
    }
    buffer.Unlock();
  }
  // The radius can be found only once the centre is known, hence the kept list of spheres. Spheres
  // of radius 1 at x = 0 and x = 10 give centre 5 and radius 5 + 1 = 6; with no instances the
  // result is the local centre with radius 0.
  const GVector3 c = centres.IsAssigned() ? centres.GetCenter() : local.GetCenter();
  float radius = 0.0f;
  for (unsigned i = 0; i < spheres.size(); ++i) {
    const float r = (spheres[i].GetCenter() - c).Length() + spheres[i].GetRadius();
    if (r > radius) radius = r;
  }
  out.Assign(c, radius);
}

void ComputeInstanceSortKey(const SInstanceSortContext& context, const GVector3& p, const GVector3& v, float& key) {
  float largest = v.x;
  if (v.y > largest) largest = v.y;
  if (v.z > largest) largest = v.z;
  const float radius = context.m_fBaseRadius * largest;
  if (context.m_pFrustum &&
      CBoundingSphere(p, radius).CalculateCollisionNormalized(*context.m_pFrustum) == CFrustum::OUTSIDE) {
    key = 3.4028235e38f;
    return;
  }
  float gap = (p - context.m_vEye).Length() - radius;
  // The clamp must come before squaring: with the eye 2 units inside the sphere, -2 would become 4
  // and rank the instance behind nearer ones. From outside, a distance of 10 and a radius of 3
  // give a gap of 7 and a key of 49.
  if (gap < 0.0f) gap = 0.0f;
  key = gap * gap;
}

}  // namespace ORV
