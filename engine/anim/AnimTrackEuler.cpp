/*
 * Supplies the per-segment and per-key arithmetic of the Euler tracks, while the base templates
 * own the keys, the search and the loops. Evaluate of the base clamps the time, picks two keys and
 * calls EvaluateSegment; the transform and basis functions of the base call the matching key
 * function once per key. The kinds differ in what a key stores beside its pose: nothing, tangents,
 * one control point, or two control points with times. Each of these needs its own treatment when
 * the key is transformed.
 */
#include "engine/anim/AnimTrackEuler.h"

#include "orv/Cubic.h"
#include "orv/Memory.h"

namespace ORV {

namespace {

// Each angle is blended as a plain number, with no wrapping to the shorter way round: halfway from
// 0 to 6 is 3.
GVector3 EulerLerp(const GVector3& a, const GVector3& b, float s) { return a + (b - a) * s; }

// The tangents are per unit of s, that is per whole segment and not per unit of time, as nothing
// scales them by the segment's length. At s = 0.5 the weights are 0.5 for both points, 0.125 for
// m0 and -0.125 for m1.
GVector3 EulerHermite(const GVector3& p0, const GVector3& m0, const GVector3& p1, const GVector3& m1, float s) {
  const float s2 = s * s, s3 = s2 * s;
  return p0 * (2 * s3 - 3 * s2 + 1) + m0 * (s3 - 2 * s2 + s) + p1 * (3 * s2 - 2 * s3) + m1 * (s3 - s2);
}

// The weights always add up to 1; at u = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
float EulerBezier1(float p0, float p1, float p2, float p3, float u) {
  const float v = 1.0f - u;
  return v * v * v * p0 + 3 * u * v * v * p1 + 3 * u * u * v * p2 + u * u * u * p3;
}

GVector3 EulerBezier(const GVector3& p0, const GVector3& p1, const GVector3& p2, const GVector3& p3, float u) {
  return GVector3(EulerBezier1(p0.x, p1.x, p2.x, p3.x, u), EulerBezier1(p0.y, p1.y, p2.y, p3.y, u),
                  EulerBezier1(p0.z, p1.z, p2.z, p3.z, u));
}

// This overload gives a reference, so a result can be built axis by axis. An index other than 0 or
// 1 means z.
float& EulerAxis(GVector3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
float EulerAxis(const GVector3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

}  // namespace

// ---------------------------------------------------------------- linear

IAnimTrack* CAnimTrackEulerLinear::Create() {
  return GMemNew<CAnimTrackEulerLinear>(gmem, __FILE__, __LINE__, __func__);
}

void CAnimTrackEulerLinear::EvaluateSegment(const KeyType& k0, const KeyType& k1, float s, float,
                                            SAnimSRT& out) const {
  out.m_qRotation = ToQuaternion(EulerLerp(k0.m_vRotation, k1.m_vRotation, s));
  out.m_vTranslation = EulerLerp(k0.m_vPosition, k1.m_vPosition, s);
}

// The angles go through a quaternion and back, so the key gets whichever angle set the conversion
// yields for the combined rotation.
void CAnimTrackEulerLinear::TransformKey(KeyType& key, const SAnimSRT& s) const {
  key.m_vRotation = TransformAngles(key.m_vRotation, s);
  key.m_vPosition = TransformPosition(key.m_vPosition, s);
}

void CAnimTrackEulerLinear::PreTransformKey(KeyType& key, const SAnimSRT& s) const {
  // The position comes first because its shift is turned by the key's old angles, which the next
  // line replaces.
  key.m_vPosition = PreTransformPosition(key.m_vPosition, key.m_vRotation, s);
  key.m_vRotation = PreTransformAngles(key.m_vRotation, s);
}

// The angles move like a vector: each goes to the axis that m maps its own axis to.
// BeginChangeBasis has already mapped the rotation order in the same way. If m takes x to y, y to
// z and z to x, angles (1, 2, 3) become (3, 1, 2) and order 0 (x, y, z) becomes order 3 (y, z, x).
void CAnimTrackEulerLinear::ChangeBasisKey(KeyType& key, const GMatrix& m, const GMatrix&) const {
  key.m_vRotation = Direction(key.m_vRotation, m);
  key.m_vPosition = Direction(key.m_vPosition, m);
}

// The base part is stored directly under IAnimTrack, without a level for IAnimTrackKeyFramed, and
// Load must ask for the same id.
SerializeResult CAnimTrackEulerLinear::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBaseInterface(static_cast<const IAnimTrack*>(this), ClassId::IAnimTrack);
  StreamOutEuler(stream);
  return SerializeResult{GetClassId(), 0, nullptr};
}

SerializeResult CAnimTrackEulerLinear::Load(ArchiveStream& stream, unsigned int) {
  stream.GetOwner()->LoadInterface(static_cast<IAnimTrack*>(this), ClassId::IAnimTrack, Archive::eINTERFACE_BASE);
  // A rotation order out of range is reported through the stream's error, not through the result
  // returned here.
  StreamInEuler(stream);
  return SerializeResult{GetClassId(), 0, nullptr};
}

// ---------------------------------------------------------------- Hermite C1

IAnimTrack* CAnimTrackEulerHermiteC1::Create() {
  return GMemNew<CAnimTrackEulerHermiteC1>(gmem, __FILE__, __LINE__, __func__);
}

void CAnimTrackEulerHermiteC1::EvaluateSegment(const KeyType& k0, const KeyType& k1, float s, float,
                                               SAnimSRT& out) const {
  out.m_qRotation =
      ToQuaternion(EulerHermite(k0.m_vRotation, k0.m_vRotationTangent, k1.m_vRotation, k1.m_vRotationTangent, s));
  out.m_vTranslation = EulerHermite(k0.m_vPosition, k0.m_vPositionTangent, k1.m_vPosition, k1.m_vPositionTangent, s);
}

// The rotation tangent is carried as the difference of two transformed
// angle sets, so it stays a derivative in the new frame.
void CAnimTrackEulerHermiteC1::TransformKey(KeyType& key, const SAnimSRT& s) const {
  const GVector3 e = TransformAngles(key.m_vRotation, s);
  // Needs the old angles, so the key's rotation is replaced only on the next line. About one axis,
  // angle 1 with tangent 0.2 and a turn of 0.5 gives 1.7 - 1.5, again 0.2.
  key.m_vRotationTangent = TransformAngles(key.m_vRotation + key.m_vRotationTangent, s) - e;
  key.m_vRotation = e;
  key.m_vPosition = TransformPosition(key.m_vPosition, s);
  // A tangent is a direction, so it is turned but not moved by the translation of s.
  key.m_vPositionTangent = RotateVector(key.m_vPositionTangent, s);
}

void CAnimTrackEulerHermiteC1::PreTransformKey(KeyType& key, const SAnimSRT& s) const {
  key.m_vPosition = PreTransformPosition(key.m_vPosition, key.m_vRotation, s);
  const GVector3 e = PreTransformAngles(key.m_vRotation, s);
  key.m_vRotationTangent = PreTransformAngles(key.m_vRotation + key.m_vRotationTangent, s) - e;
  key.m_vRotation = e;
}

void CAnimTrackEulerHermiteC1::ChangeBasisKey(KeyType& key, const GMatrix& m, const GMatrix&) const {
  key.m_vRotation = Direction(key.m_vRotation, m);
  key.m_vRotationTangent = Direction(key.m_vRotationTangent, m);
  key.m_vPosition = Direction(key.m_vPosition, m);
  key.m_vPositionTangent = Direction(key.m_vPositionTangent, m);
}

SerializeResult CAnimTrackEulerHermiteC1::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBaseInterface(static_cast<const IAnimTrack*>(this), ClassId::IAnimTrack);
  StreamOutEuler(stream);
  return SerializeResult{GetClassId(), 0, nullptr};
}

SerializeResult CAnimTrackEulerHermiteC1::Load(ArchiveStream& stream, unsigned int) {
  stream.GetOwner()->LoadInterface(static_cast<IAnimTrack*>(this), ClassId::IAnimTrack, Archive::eINTERFACE_BASE);
  StreamInEuler(stream);
  return SerializeResult{GetClassId(), 0, nullptr};
}

// ---------------------------------------------------------------- Bezier C1

IAnimTrack* CAnimTrackEulerBezierC1::Create() {
  return GMemNew<CAnimTrackEulerBezierC1>(gmem, __FILE__, __LINE__, __func__);
}

// A key stores only its outgoing control point; the incoming one is its mirror image about the
// key, 2 * key - control. A key at 10 with its control at 12 is approached through 8, so the curve
// arrives and leaves with the same slope in s.
void CAnimTrackEulerBezierC1::EvaluateSegment(const KeyType& k0, const KeyType& k1, float s, float,
                                              SAnimSRT& out) const {
  out.m_qRotation = ToQuaternion(EulerBezier(k0.m_vRotation, k0.m_vRotationControl,
                                             k1.m_vRotation * 2.0f - k1.m_vRotationControl, k1.m_vRotation, s));
  out.m_vTranslation = EulerBezier(k0.m_vPosition, k0.m_vPositionControl,
                                   k1.m_vPosition * 2.0f - k1.m_vPositionControl, k1.m_vPosition, s);
}

// Control points are points and not offsets, so they take the full transform, translation
// included. For positions the mirrored incoming point therefore moves along with the key.
void CAnimTrackEulerBezierC1::TransformKey(KeyType& key, const SAnimSRT& s) const {
  key.m_vRotation = TransformAngles(key.m_vRotation, s);
  key.m_vRotationControl = TransformAngles(key.m_vRotationControl, s);
  key.m_vPosition = TransformPosition(key.m_vPosition, s);
  key.m_vPositionControl = TransformPosition(key.m_vPositionControl, s);
}

void CAnimTrackEulerBezierC1::PreTransformKey(KeyType& key, const SAnimSRT& s) const {
  key.m_vPosition = PreTransformPosition(key.m_vPosition, key.m_vRotation, s);
  // Uses the key's rotation, not the control's, so key and control get the same shift and their
  // distance stays as it was.
  key.m_vPositionControl = PreTransformPosition(key.m_vPositionControl, key.m_vRotation, s);
  key.m_vRotation = PreTransformAngles(key.m_vRotation, s);
  key.m_vRotationControl = PreTransformAngles(key.m_vRotationControl, s);
}

void CAnimTrackEulerBezierC1::ChangeBasisKey(KeyType& key, const GMatrix& m, const GMatrix&) const {
  key.m_vRotation = Direction(key.m_vRotation, m);
  key.m_vRotationControl = Direction(key.m_vRotationControl, m);
  key.m_vPosition = Direction(key.m_vPosition, m);
  key.m_vPositionControl = Direction(key.m_vPositionControl, m);
}

SerializeResult CAnimTrackEulerBezierC1::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBaseInterface(static_cast<const IAnimTrack*>(this), ClassId::IAnimTrack);
  StreamOutEuler(stream);
  // Follows the rotation order that StreamOutEuler writes last; Load reads it at the same place.
  stream << m_uModeWord;
  return SerializeResult{GetClassId(), 0, nullptr};
}

SerializeResult CAnimTrackEulerBezierC1::Load(ArchiveStream& stream, unsigned int) {
  stream.GetOwner()->LoadInterface(static_cast<IAnimTrack*>(this), ClassId::IAnimTrack, Archive::eINTERFACE_BASE);
  StreamInEuler(stream);
  stream >> m_uModeWord;
  return SerializeResult{GetClassId(), 0, nullptr};
}

// ---------------------------------------------------------------- Bezier C0 Point3

IAnimTrack* CAnimTrackEulerBezierC0Point3::Create() {
  return GMemNew<CAnimTrackEulerBezierC0Point3>(gmem, __FILE__, __LINE__, __func__);
}

float CAnimTrackEulerBezierC0Point3::SolveCurveParameter(float p0, float p1, float p2, float p3, float t,
                                                         float fallback) {
  const float a = -p0 + 3 * p1 - 3 * p2 + p3;
  const float b = 3 * p0 - 6 * p1 + 3 * p2;
  const float c = -3 * p0 + 3 * p1;
  const float d = p0;
  float roots[3] = {0.0f, 0.0f, 0.0f};
  const int n = SolveCubicEquation(a, b, c, d - t, roots);
  // Roots outside [0, 1] lie off the segment and are passed over; the second bound keeps the index
  // within the array whatever count the solver gives.
  for (int i = 0; i < n && i < 3; ++i)
    if (roots[i] >= 0.0f && roots[i] <= 1.0f) return roots[i];
  return fallback;
}

// Each axis of rotation and position finds its own u, six solves in all, and then evaluates its
// value curve there. The handle times are on the same scale as the key times, not fractions of the
// segment. Where no root fits, the axis uses the plain time fraction s.
void CAnimTrackEulerBezierC0Point3::EvaluateSegment(const KeyType& k0, const KeyType& k1, float s, float t,
                                                    SAnimSRT& out) const {
  GVector3 rotation, position;
  for (int i = 0; i < 3; ++i) {
    const float ur = SolveCurveParameter(k0.m_fTime, EulerAxis(k0.m_vRotationOutTimes, i),
                                         EulerAxis(k1.m_vRotationInTimes, i), k1.m_fTime, t, s);
    EulerAxis(rotation, i) = EulerBezier1(EulerAxis(k0.m_vRotation, i), EulerAxis(k0.m_vRotationOut, i),
                                          EulerAxis(k1.m_vRotationIn, i), EulerAxis(k1.m_vRotation, i), ur);
    const float up = SolveCurveParameter(k0.m_fTime, EulerAxis(k0.m_vPositionOutTimes, i),
                                         EulerAxis(k1.m_vPositionInTimes, i), k1.m_fTime, t, s);
    EulerAxis(position, i) = EulerBezier1(EulerAxis(k0.m_vPosition, i), EulerAxis(k0.m_vPositionOut, i),
                                          EulerAxis(k1.m_vPositionIn, i), EulerAxis(k1.m_vPosition, i), up);
  }
  out.m_qRotation = ToQuaternion(rotation);
  out.m_vTranslation = position;
}

// Both handles are points like the key itself and get the same treatment; the handle times are
// left as they are.
void CAnimTrackEulerBezierC0Point3::TransformKey(KeyType& key, const SAnimSRT& s) const {
  key.m_vRotation = TransformAngles(key.m_vRotation, s);
  key.m_vRotationIn = TransformAngles(key.m_vRotationIn, s);
  key.m_vRotationOut = TransformAngles(key.m_vRotationOut, s);
  key.m_vPosition = TransformPosition(key.m_vPosition, s);
  key.m_vPositionIn = TransformPosition(key.m_vPositionIn, s);
  key.m_vPositionOut = TransformPosition(key.m_vPositionOut, s);
}

void CAnimTrackEulerBezierC0Point3::PreTransformKey(KeyType& key, const SAnimSRT& s) const {
  // All three positions are shifted by the key's own old rotation, so they have to be done before
  // the angles below change.
  key.m_vPosition = PreTransformPosition(key.m_vPosition, key.m_vRotation, s);
  key.m_vPositionIn = PreTransformPosition(key.m_vPositionIn, key.m_vRotation, s);
  key.m_vPositionOut = PreTransformPosition(key.m_vPositionOut, key.m_vRotation, s);
  key.m_vRotation = PreTransformAngles(key.m_vRotation, s);
  key.m_vRotationIn = PreTransformAngles(key.m_vRotationIn, s);
  key.m_vRotationOut = PreTransformAngles(key.m_vRotationOut, s);
}

void CAnimTrackEulerBezierC0Point3::ChangeBasisKey(KeyType& key, const GMatrix& m, const GMatrix&) const {
  key.m_vRotation = Direction(key.m_vRotation, m);
  key.m_vRotationIn = Direction(key.m_vRotationIn, m);
  key.m_vRotationOut = Direction(key.m_vRotationOut, m);
  key.m_vPosition = Direction(key.m_vPosition, m);
  key.m_vPositionIn = Direction(key.m_vPositionIn, m);
  key.m_vPositionOut = Direction(key.m_vPositionOut, m);
  // The times follow their axes to the new places but must not change sign with them: if m flips
  // x, a handle value of 4 becomes -4 while its time of 0.5 stays 0.5.
  key.m_vRotationInTimes = HandleTimes(key.m_vRotationInTimes, m);
  key.m_vRotationOutTimes = HandleTimes(key.m_vRotationOutTimes, m);
  key.m_vPositionInTimes = HandleTimes(key.m_vPositionInTimes, m);
  key.m_vPositionOutTimes = HandleTimes(key.m_vPositionOutTimes, m);
}

SerializeResult CAnimTrackEulerBezierC0Point3::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBaseInterface(static_cast<const IAnimTrack*>(this), ClassId::IAnimTrack);
  StreamOutEuler(stream);
  return SerializeResult{GetClassId(), 0, nullptr};
}

SerializeResult CAnimTrackEulerBezierC0Point3::Load(ArchiveStream& stream, unsigned int) {
  stream.GetOwner()->LoadInterface(static_cast<IAnimTrack*>(this), ClassId::IAnimTrack, Archive::eINTERFACE_BASE);
  StreamInEuler(stream);
  return SerializeResult{GetClassId(), 0, nullptr};
}

}  // namespace ORV
