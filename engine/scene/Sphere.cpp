/*
 * Supplies the debug sphere's geometry, its quick pick rejection and its record, in which the
 * radius travels as a one-element dimension array.
 */
#include "engine/scene/Sphere.h"

#include <cmath>

#include "orv/Archive.h"
#include "orv/Memory.h"

namespace ORV {

CSphere::CSphere() : m_fRadius(1.0f) {
  SetName(TString<char>("DEBUGSphere"));
  BuildGeometry(BuildDebugSphereCorners());
}

CObject3d* CSphere::Create() { return GMemNew<CSphere>(gmem, __FILE__, __LINE__, __func__); }

bool CSphere::RejectsPick(const SPickData& pick) const {
  GVector3 direction = pick.m_vDirection;
  // A zero or NaN direction cannot be normalised and is rejected.
  if (!(direction.Length2() > 0.0f)) return true;
  direction.Normalize();
  const GVector3 toCentre = GetWorldMatrix().GetTranslation() - pick.m_vOrigin;
  const float along = toCentre * direction;
  // Pythagoras gives the squared distance from centre to line: offset (3, 4, 0) along x leaves 25
  // - 9 = 16, so a radius of 4 just passes.
  const float miss2 = toCentre.Length2() - along * along;
  // Not (miss² <= r²) also rejects NaN from a damaged record's radius.
  return !(miss2 <= m_fRadius * m_fRadius);
}

SerializeResult CSphere::Save(ArchiveStream& stream) const {
  SaveShape(stream, &m_fRadius, 1);
  return SerializeResult{ClassId::CSphere, 0, nullptr};
}

SerializeResult CSphere::Load(ArchiveStream& stream, unsigned) {
  return LoadShape(stream, &m_fRadius, 1, ClassId::CSphere);
}

}  // namespace ORV
