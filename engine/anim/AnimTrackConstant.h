// ORV::CAnimTrackConstant: a track that holds one pose for all time (a
// rotation and a translation, set by loading or by SetPose).
#pragma once

#include "engine/anim/AnimTrack.h"
#include "orv/GQuaternion.h"
#include "orv/GVector.h"

namespace ORV {

class ORV_API CAnimTrackConstant : public IAnimTrack {
 public:
  CAnimTrackConstant();
  unsigned GetClassId() const override { return ClassId::CAnimTrackConstant; }
  static IAnimTrack* Create();

  void TransformSRT(const SAnimSRT& s) override;
  void PreTransformSRT(const SAnimSRT& s) override;
  void ChangeBasis(const GMatrix& m, const GMatrix& n) override;
  uint32_t GetInterpolationKind() const override { return INTERP_CONSTANT; }
  void Evaluate(SAnimSRT& out, float t) const override;

  void SetPose(const GQuaternion& rotation, const GVector3& translation) {
    m_qRotation = rotation;
    m_vTranslation = translation;
  }
  const GQuaternion& GetRotation() const { return m_qRotation; }
  const GVector3& GetTranslation() const { return m_vTranslation; }

  // Record: the IAnimTrack base part, the rotation, the translation.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);
  // The memory-image walk (the layout is told beside the walk).
  unsigned Serialize(GArchive& archive) override;

 private:
  GQuaternion m_qRotation;
  GVector3 m_vTranslation;
};

}  // namespace ORV
