/*
 * Keeps a spot light's three cone parameters on top of the attenuated light's block and carries
 * them through copies and records. Save and Load must keep the same field order, with the enabled
 * state last.
 */
#include "engine/scene/SpotLight.h"

#include <cmath>

#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"

namespace ORV {

CSpotLight::CSpotLight()
    : CAttenuatedLight(eLight_Spot), m_fConvergenceFactor(1.5f), m_fCutOffCos(0.8f), m_fTargetDefaultDist(50.0f) {}

CObject3d* CSpotLight::Create() { return GMemNew<CSpotLight>(gmem, __FILE__, __LINE__, __func__); }

void CSpotLight::CopyBlock(CColoredLight& target) const {
  CAttenuatedLight::CopyBlock(target);
  // The cast is unchecked: target must be a CSpotLight.
  auto& spot = static_cast<CSpotLight&>(target);
  spot.m_fConvergenceFactor = m_fConvergenceFactor;
  spot.m_fCutOffCos = m_fCutOffCos;
  spot.m_fTargetDefaultDist = m_fTargetDefaultDist;
}

SerializeResult CSpotLight::Save(ArchiveStream& stream) const {
  SaveAttenuatedBlock(stream);
  stream << m_fConvergenceFactor << m_fCutOffCos << m_fTargetDefaultDist;
  SaveEnabled(stream);
  return SerializeResult{ClassId::CSpotLight, 0, nullptr};
}

SerializeResult CSpotLight::Load(ArchiveStream& stream, unsigned int) {
  LoadAttenuatedBlock(stream);
  stream >> m_fConvergenceFactor >> m_fCutOffCos >> m_fTargetDefaultDist;
  LoadEnabled(stream);
  return SerializeResult{ClassId::CSpotLight, 0, nullptr};
}

// The cosine drops the angle's sign, so -0.5 reads back as 0.5.
void CSpotLight::SetCutOffAngleRad(float angle) { m_fCutOffCos = std::cos(angle); }

float CSpotLight::GetCutOffAngleRad() const { return std::acos(m_fCutOffCos); }

}  // namespace ORV
