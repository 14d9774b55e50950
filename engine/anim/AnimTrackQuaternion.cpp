/*
 * Evaluates and edits keyed tracks whose keys hold a quaternion rotation and a position. A time
 * becomes a pair of keys and a fraction s, and a segment step blends the pair into an SAnimSRT;
 * the linear kind does this in its own Evaluate, while the cubic kind supplies just the segment
 * step. The key edits apply a transform or a change of basis to one key in place, and a cubic
 * key's controls follow its rotation. Save and Load handle the base interface before the track's
 * own data, so the two must keep the same order.
 */
#include "engine/anim/AnimTrackQuaternion.h"

#include <cstring>

#include "orv/GMathLib.h"
#include "orv/Memory.h"

namespace ORV {

namespace {

// Keys holding the very same rotation (a held pose): the segment is that
// rotation, exactly, and the interpolation is not needed.
bool QuatTrackSameBits(const GQuaternion& a, const GQuaternion& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

GVector3 QuatTrackRotate(const GVector3& v, const GQuaternion& q) {
  GVector3 out = v;
  out.Transform(q);
  return out;
}

// n x R(q) x m back to a quaternion.
GQuaternion QuatTrackChangeBasis(const GQuaternion& q, const GMatrix& m, const GMatrix& n) {
  // The product is formed with matrices and read back as a quaternion. It is the same rotation
  // seen in the new basis only when n is the inverse of m.
  GMatrix r;
  GMathMatrixRotationQuaternion(r, q);
  GQuaternion out;
  GMathQuaternionRotationMatrix(out, n * r * m);
  return out;
}

void QuatLinearSegment(const SQuaternionLinearKeyFrame& k0, const SQuaternionLinearKeyFrame& k1, float s,
                       SAnimSRT& out) {
  // The test is on bits: q and -q are the same rotation yet compare unequal, and go through the
  // slerp.
  if (QuatTrackSameBits(k0.m_qRotation, k1.m_qRotation))
    out.m_qRotation = k0.m_qRotation;
  else
    GMathQuaternionSlerp(out.m_qRotation, k0.m_qRotation, k1.m_qRotation, s);
  // A component going from 2 to 6 gives 3 at s = 0.25.
  out.m_vTranslation = k0.m_vPosition + (k1.m_vPosition - k0.m_vPosition) * s;
}

// Cubic Hermite curve from p0 to p1 with tangents m0 and m1. The weights of p0, m0, p1, m1 are 1,
// 0, 0, 0 at s = 0 and 0, 0, 1, 0 at s = 1, so the curve meets both keys; at s = 0.5 they are 0.5,
// 0.125, 0.5 and -0.125.
GVector3 QuatTrackHermite(const GVector3& p0, const GVector3& m0, const GVector3& p1, const GVector3& m1, float s) {
  const float s2 = s * s, s3 = s2 * s;
  return p0 * (2 * s3 - 3 * s2 + 1) + m0 * (s3 - 2 * s2 + s) + p1 * (3 * s2 - 2 * s3) + m1 * (s3 - s2);
}

}  // namespace

// ---------------------------------------------------------------- linear

IAnimTrack* CAnimTrackQuaternionLinear::Create() {
  return GMemNew<CAnimTrackQuaternionLinear>(gmem, __FILE__, __LINE__, __func__);
}

void CAnimTrackQuaternionLinear::Evaluate(SAnimSRT& out, float t) const {
  // Without keys, out stays as the caller left it; the read of m_aKeys[0] below relies on this
  // test.
  if (m_aKeys.empty()) return;
  if (m_bHeld) {
    // What any segment gives: the keys' rotation, and their position plus
    // a zero move (which makes a -0 component +0, as the lerp does).
    out.m_qRotation = m_aKeys[0].m_qRotation;
    out.m_vTranslation = m_aKeys[0].m_vPosition + GVector3(0.0f, 0.0f, 0.0f);
    return;
  }
  SInterpolationData data;
  SelectInterpolationData(data, ClampToRange(t));
  QuatLinearSegment(*data.k0, *data.k1, data.s, out);
}

void CAnimTrackQuaternionLinear::EvaluateSegment(const KeyType& k0, const KeyType& k1, float s, float,
                                                 SAnimSRT& out) const {
  // Shares its helper with Evaluate, so a segment reached through this virtual call is blended the
  // same way.
  QuatLinearSegment(k0, k1, s, out);
}

void CAnimTrackQuaternionLinear::TransformKey(KeyType& key, const SAnimSRT& s) const {
  // Here s acts after the key: the key's position is turned by s before the translation of s is
  // added.
  key.m_qRotation = s.m_qRotation * key.m_qRotation;
  key.m_vPosition = QuatTrackRotate(key.m_vPosition, s.m_qRotation) + s.m_vTranslation;
}

void CAnimTrackQuaternionLinear::PreTransformKey(KeyType& key, const SAnimSRT& s) const {
  // Here s acts before the key, so its translation is turned by the key's rotation. That must be
  // the rotation from before the next line; with the two lines swapped, the move would be turned
  // by s as well.
  key.m_vPosition += QuatTrackRotate(s.m_vTranslation, key.m_qRotation);
  key.m_qRotation = key.m_qRotation * s.m_qRotation;
}

void CAnimTrackQuaternionLinear::ChangeBasisKey(KeyType& key, const GMatrix& m, const GMatrix& n) const {
  key.m_qRotation = QuatTrackChangeBasis(key.m_qRotation, m, n);
  key.m_vPosition = key.m_vPosition.GetTransformedVect(m);
}

SerializeResult CAnimTrackQuaternionLinear::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBaseInterface(static_cast<const IAnimTrack*>(this), ClassId::IAnimTrack);
  StreamOut(stream);
  return SerializeResult{GetClassId(), 0, nullptr};
}

SerializeResult CAnimTrackQuaternionLinear::Load(ArchiveStream& stream, unsigned int) {
  stream.GetOwner()->LoadInterface(static_cast<IAnimTrack*>(this), ClassId::IAnimTrack, Archive::eINTERFACE_BASE);
  StreamIn(stream);
  return SerializeResult{GetClassId(), 0, nullptr};
}

// ---------------------------------------------------------------- cubic

IAnimTrack* CAnimTrackQuaternionCubic::Create() {
  return GMemNew<CAnimTrackQuaternionCubic>(gmem, __FILE__, __LINE__, __func__);
}

void CAnimTrackQuaternionCubic::EvaluateSegment(const KeyType& k0, const KeyType& k1, float s, float,
                                                SAnimSRT& out) const {
  // Both inner controls come from k0: a key carries the controls of the segment that starts at it,
  // and those of k1 play no part here.
  GMathQuaternionSquad(out.m_qRotation, k0.m_qRotation, k0.m_qControlA, k0.m_qControlB, k1.m_qRotation, s);
  out.m_vTranslation = QuatTrackHermite(k0.m_vPosition, k0.m_vPositionTangent, k1.m_vPosition, k1.m_vPositionTangent, s);
}

void CAnimTrackQuaternionCubic::TransformKey(KeyType& key, const SAnimSRT& s) const {
  key.m_qRotation = s.m_qRotation * key.m_qRotation;
  // The controls take the same product as the rotation; left alone, they would pull the squad
  // curve towards the old orientation.
  key.m_qControlA = s.m_qRotation * key.m_qControlA;
  key.m_qControlB = s.m_qRotation * key.m_qControlB;
  key.m_vPosition = QuatTrackRotate(key.m_vPosition, s.m_qRotation) + s.m_vTranslation;
  // A tangent is a direction, so it is turned but not moved.
  key.m_vPositionTangent = QuatTrackRotate(key.m_vPositionTangent, s.m_qRotation);
}

void CAnimTrackQuaternionCubic::PreTransformKey(KeyType& key, const SAnimSRT& s) const {
  // The position goes first because it needs the key's rotation from before the next line.
  key.m_vPosition += QuatTrackRotate(s.m_vTranslation, key.m_qRotation);
  key.m_qRotation = key.m_qRotation * s.m_qRotation;
  key.m_qControlA = key.m_qControlA * s.m_qRotation;
  key.m_qControlB = key.m_qControlB * s.m_qRotation;
}

void CAnimTrackQuaternionCubic::ChangeBasisKey(KeyType& key, const GMatrix& m, const GMatrix& n) const {
  key.m_qRotation = QuatTrackChangeBasis(key.m_qRotation, m, n);
  key.m_qControlA = QuatTrackChangeBasis(key.m_qControlA, m, n);
  key.m_qControlB = QuatTrackChangeBasis(key.m_qControlB, m, n);
  key.m_vPosition = key.m_vPosition.GetTransformedVect(m);
  key.m_vPositionTangent = key.m_vPositionTangent.GetTransformedVect(m);
}

SerializeResult CAnimTrackQuaternionCubic::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBaseInterface(static_cast<const IAnimTrack*>(this), ClassId::IAnimTrack);
  StreamOut(stream);
  return SerializeResult{GetClassId(), 0, nullptr};
}

SerializeResult CAnimTrackQuaternionCubic::Load(ArchiveStream& stream, unsigned int) {
  stream.GetOwner()->LoadInterface(static_cast<IAnimTrack*>(this), ClassId::IAnimTrack, Archive::eINTERFACE_BASE);
  StreamIn(stream);
  return SerializeResult{GetClassId(), 0, nullptr};
}

}  // namespace ORV
