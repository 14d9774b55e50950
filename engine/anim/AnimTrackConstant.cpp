/*
 * Keeps a single rotation and translation and gives them for any time, so the start and end times
 * of the base part have no effect on the pose. Transforms rewrite the two values in place.
 */
#include "engine/anim/AnimTrackConstant.h"

#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"
#include "orv/GMathLib.h"
#include "orv/Memory.h"

namespace ORV {

CAnimTrackConstant::CAnimTrackConstant() : m_qRotation(0.0f, 0.0f, 0.0f, 1.0f), m_vTranslation(0.0f, 0.0f, 0.0f) {}

IAnimTrack* CAnimTrackConstant::Create() {
  return GMemNew<CAnimTrackConstant>(gmem, __FILE__, __LINE__, __func__);
}

void CAnimTrackConstant::Evaluate(SAnimSRT& out, float) const {
  out.m_qRotation = m_qRotation;
  out.m_vTranslation = m_vTranslation;
}

// The translation turns with the rotation; the pose's own translation is
// not added (a constant track carries no place of its own to move).
void CAnimTrackConstant::TransformSRT(const SAnimSRT& s) {
  m_qRotation = s.m_qRotation * m_qRotation;
  m_vTranslation.Transform(s.m_qRotation);
}

// The shift is turned by the rotation as it was, so the rotation may change only afterwards. With
// a half turn about z and a translation of (1, 0, 0), a shift of (2, 0, 0) becomes (-2, 0, 0) and
// the result is (-1, 0, 0).
void CAnimTrackConstant::PreTransformSRT(const SAnimSRT& s) {
  GVector3 shift = s.m_vTranslation;
  shift.Transform(m_qRotation);
  m_vTranslation += shift;
  m_qRotation = m_qRotation * s.m_qRotation;
}

// n has to be the inverse of m; only then does n * r * m stay a rotation, and an identity rotation
// stay the identity.
void CAnimTrackConstant::ChangeBasis(const GMatrix& m, const GMatrix& n) {
  GMatrix r;
  GMathMatrixRotationQuaternion(r, m_qRotation);
  GMathQuaternionRotationMatrix(m_qRotation, n * r * m);
  m_vTranslation = m_vTranslation.GetTransformedVect(m);
}

SerializeResult CAnimTrackConstant::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBaseInterface(static_cast<const IAnimTrack*>(this), ClassId::IAnimTrack);
  stream << m_qRotation << m_vTranslation;
  return SerializeResult{ClassId::CAnimTrackConstant, 0, nullptr};
}

SerializeResult CAnimTrackConstant::Load(ArchiveStream& stream, unsigned int) {
  stream.GetOwner()->LoadInterface(static_cast<IAnimTrack*>(this), ClassId::IAnimTrack, Archive::eINTERFACE_BASE);
  stream >> m_qRotation >> m_vTranslation;
  return SerializeResult{ClassId::CAnimTrackConstant, 0, nullptr};
}

}  // namespace ORV
