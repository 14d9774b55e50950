// The two quaternion track kinds: linear (slerp between keys, positions
// lerped) and cubic (squad through the keys' inner controls, positions on
// Hermite curves). Their keys are kept 16-byte aligned.
#pragma once

#include "engine/anim/AnimTrackKeyFramed.h"

namespace ORV {

class ORV_API CAnimTrackQuaternionLinear : public TAnimTrackKeyFramed<SQuaternionLinearKeyFrame, 16> {
 public:
  unsigned GetClassId() const override { return ClassId::CAnimTrackQuaternionLinear; }
  uint32_t GetInterpolationKind() const override { return INTERP_LINEAR; }
  // The kind of nearly every skeletal track, evaluated once per bone and
  // animation on every pose: its segment is interpolated in line, without
  // a second virtual call.
  void Evaluate(SAnimSRT& out, float t) const final;
  static IAnimTrack* Create();
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);

 protected:
  void EvaluateSegment(const KeyType& k0, const KeyType& k1, float s, float t, SAnimSRT& out) const override;
  void TransformKey(KeyType& key, const SAnimSRT& s) const override;
  void PreTransformKey(KeyType& key, const SAnimSRT& s) const override;
  void ChangeBasisKey(KeyType& key, const GMatrix& m, const GMatrix& n) const override;
};

class ORV_API CAnimTrackQuaternionCubic : public TAnimTrackKeyFramed<SQuaternionCubicKeyFrame, 16> {
 public:
  unsigned GetClassId() const override { return ClassId::CAnimTrackQuaternionCubic; }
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

}  // namespace ORV
