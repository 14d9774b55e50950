/*
 * Reduces matrix transforms and the delta conversion to the virtual TransformSRT and
 * PreTransformSRT, so a concrete track states only once how a pose changes it. It also reads and
 * writes the base parts of the track records.
 */
#include "engine/anim/AnimTrack.h"

#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"

namespace ORV {

// The inverse of a pose with rotation r and translation p has rotation r^-1 and translation -(r^-1
// p); applied before the track, it cancels the pose at t. Without rotation and with (5, 0, 0) at
// t, the shift is (-5, 0, 0), so a key at (7, 0, 0) ends at (2, 0, 0).
void IAnimTrack::ConvertToDeltaAnimTrack(float t) {
  SAnimSRT pose;
  Evaluate(pose, t);
  SAnimSRT inverse;
  inverse.m_qRotation = pose.m_qRotation.GetUnitInverse();
  GVector3 back = pose.m_vTranslation;
  back.Transform(inverse.m_qRotation);
  inverse.m_vTranslation = -back;
  PreTransformSRT(inverse);
}

void IAnimTrack::Transform(const GMatrix& m) {
  SAnimSRT s;
  m.GetSRT(nullptr, &s.m_qRotation, &s.m_vTranslation);
  TransformSRT(s);
}

void IAnimTrack::PreTransform(const GMatrix& m) {
  SAnimSRT s;
  m.GetSRT(nullptr, &s.m_qRotation, &s.m_vTranslation);
  PreTransformSRT(s);
}

SerializeResult IAnimTrack::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBaseInterface(static_cast<const Object*>(this), ClassId::Object);
  stream << m_fStartTime << m_fEndTime;
  return SerializeResult{ClassId::IAnimTrack, 0, nullptr};
}

SerializeResult IAnimTrack::Load(ArchiveStream& stream, unsigned int) {
  stream.GetOwner()->LoadInterface(static_cast<Object*>(this), ClassId::Object, Archive::eINTERFACE_BASE);
  stream >> m_fStartTime >> m_fEndTime;
  return SerializeResult{ClassId::IAnimTrack, 0, nullptr};
}

SerializeResult IAnimTrackKeyFramed::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBaseInterface(static_cast<const IAnimTrack*>(this), ClassId::IAnimTrack);
  return SerializeResult{ClassId::IAnimTrackKeyFramed, 0, nullptr};
}

SerializeResult IAnimTrackKeyFramed::Load(ArchiveStream& stream, unsigned int) {
  stream.GetOwner()->LoadInterface(static_cast<IAnimTrack*>(this), ClassId::IAnimTrack, Archive::eINTERFACE_BASE);
  return SerializeResult{ClassId::IAnimTrackKeyFramed, 0, nullptr};
}

}  // namespace ORV
