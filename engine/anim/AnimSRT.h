// ORV::SAnimSRT: one pose sample of an animated target — a rotation, a
// translation and a scale. Tracks write the rotation and the translation;
// the scale only changes through blending. Archived as the rotation (x, y,
// z, w), the translation and the scale: ten floats, 40 bytes.
#pragma once

#include "orv/GQuaternion.h"
#include "orv/GVector.h"
#include "orv/OrvExport.h"

namespace ORV {

class ArchiveStream;

struct ORV_API SAnimSRT {
  GQuaternion m_qRotation;
  GVector3 m_vTranslation;
  GVector3 m_vScale;

  SAnimSRT() { SetIdentity(); }
  void SetIdentity() {
    m_qRotation.SetRotIdentity();
    m_vTranslation = GVector3(0.0f, 0.0f, 0.0f);
    m_vScale = GVector3(1.0f, 1.0f, 1.0f);
  }
};

ORV_API ArchiveStream& operator<<(ArchiveStream& stream, const SAnimSRT& sample);
ORV_API ArchiveStream& operator>>(ArchiveStream& stream, SAnimSRT& sample);

}  // namespace ORV
