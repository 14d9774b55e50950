// The four Euler-angle track kinds: linear, Hermite C1 (tangents), Bezier
// C1 (outgoing control points, mirrored for the incoming side) and Bezier
// C0 Point3 (every axis on a time curve of its own, solved for the curve
// parameter). Evaluation interpolates the angles, then converts them with
// the track's rotation order.
#pragma once

#include "engine/anim/AnimTrackKeyFramed.h"

namespace ORV {

class ORV_API CAnimTrackEulerLinear : public TAnimTrackEuler<SEulerLinearKeyFrame> {
 public:
  unsigned GetClassId() const override { return ClassId::CAnimTrackEulerLinear; }
  uint32_t GetInterpolationKind() const override { return INTERP_LINEAR; }
  static IAnimTrack* Create();
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);

 protected:
  void EvaluateSegment(const KeyType& k0, const KeyType& k1, float s, float t, SAnimSRT& out) const override;
  void TransformKey(KeyType& key, const SAnimSRT& s) const override;
  void PreTransformKey(KeyType& key, const SAnimSRT& s) const override;
  void ChangeBasisKey(KeyType& key, const GMatrix& m, const GMatrix& n) const override;
};

class ORV_API CAnimTrackEulerHermiteC1 : public TAnimTrackEuler<SEulerHermiteC1KeyFrame> {
 public:
  unsigned GetClassId() const override { return ClassId::CAnimTrackEulerHermiteC1; }
  uint32_t GetInterpolationKind() const override { return INTERP_CUBIC; }
  static IAnimTrack* Create();
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);

 protected:
  void EvaluateSegment(const KeyType& k0, const KeyType& k1, float s, float t, SAnimSRT& out) const override;
  void TransformKey(KeyType& key, const SAnimSRT& s) const override;
  void PreTransformKey(KeyType& key, const SAnimSRT& s) const override;
  void ChangeBasisKey(KeyType& key, const GMatrix& m, const GMatrix& n) const override;
};

// Its record carries one more 32-bit word after the rotation order (a mode
// word of the exporting tools); it is kept and written back as read.
class ORV_API CAnimTrackEulerBezierC1 : public TAnimTrackEuler<SEulerBezierC1KeyFrame> {
 public:
  unsigned GetClassId() const override { return ClassId::CAnimTrackEulerBezierC1; }
  uint32_t GetInterpolationKind() const override { return INTERP_BEZIER; }
  static IAnimTrack* Create();
  uint32_t GetModeWord() const { return m_uModeWord; }
  void SetModeWord(uint32_t word) { m_uModeWord = word; }
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);
  // The memory-image walk: the Euler track's (44 bytes), then the mode
  // word at 44.
  unsigned Serialize(GArchive& archive) override;

 protected:
  void EvaluateSegment(const KeyType& k0, const KeyType& k1, float s, float t, SAnimSRT& out) const override;
  void TransformKey(KeyType& key, const SAnimSRT& s) const override;
  void PreTransformKey(KeyType& key, const SAnimSRT& s) const override;
  void ChangeBasisKey(KeyType& key, const GMatrix& m, const GMatrix& n) const override;

 private:
  uint32_t m_uModeWord = 0;
};

class ORV_API CAnimTrackEulerBezierC0Point3 : public TAnimTrackEuler<SEulerBezierC0Point3KeyFrame> {
 public:
  unsigned GetClassId() const override { return ClassId::CAnimTrackEulerBezierC0Point3; }
  uint32_t GetInterpolationKind() const override { return INTERP_BEZIER; }
  static IAnimTrack* Create();
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);

  // The curve parameter u in [0, 1] at which the Bezier time curve
  // (p0, p1, p2, p3) reaches t: the first root of the cubic solver in that
  // range, or fallback when it has none there.
  static float SolveCurveParameter(float p0, float p1, float p2, float p3, float t, float fallback);

 protected:
  void EvaluateSegment(const KeyType& k0, const KeyType& k1, float s, float t, SAnimSRT& out) const override;
  void TransformKey(KeyType& key, const SAnimSRT& s) const override;
  void PreTransformKey(KeyType& key, const SAnimSRT& s) const override;
  void ChangeBasisKey(KeyType& key, const GMatrix& m, const GMatrix& n) const override;
};

}  // namespace ORV
