// The memory-image walks of lights: the scene-object image (208 bytes),
// then each kind's fields in record order, padded to 16 bytes. Coloured
// lights keep kind, components, ambient, diffuse and specular colours,
// intensity and the enabled byte from 208; point and spot lights add the
// three attenuations at 236, spot lights the convergence, cut-off cosine
// and target distance at 248. The ambient light keeps kind, colour,
// intensity and the enabled byte from 208.
#include "engine/scene/AmbientLight.h"
#include "engine/scene/DirectionalLight.h"
#include "engine/scene/PointLight.h"
#include "engine/scene/SpotLight.h"
#include "orv/GArchive.h"

namespace ORV {

namespace {

// A kind word the light classes know; an image with another is damaged.
bool LightImageKindIsKnown(uint32_t kind) { return kind <= 3; }

void WalkAttenuation(GArchive& archive, CAttenuatedLight& light) {
  float constant = light.GetConstantAttenuation(), linear = light.GetLinearAttenuation(),
        quadratic = light.GetQuadraticAttenuation();
  archive.Plain(236, constant);
  archive.Plain(240, linear);
  archive.Plain(244, quadratic);
  if (archive.IsLoading() && !archive.WalkFailed()) light.SetAttenuation(constant, linear, quadratic);
}

}  // namespace

void CColoredLight::SerializeColorBlock(GArchive& archive) {
  if (archive.GetMode() == GArchive::Mode::Sizing) return;
  uint32_t kind = m_eType;
  archive.Plain(208, kind);
  archive.Plain(212, m_uiActiveComponents);
  archive.Plain(216, m_oAmbientColor.m_dwColor);
  archive.Plain(220, m_oDiffuseColor.m_dwColor);
  archive.Plain(224, m_oSpecularColor.m_dwColor);
  archive.Plain(228, m_fIntensity);
  archive.Plain(232, m_bEnabled);
  if (!archive.IsLoading() || archive.WalkFailed()) return;
  if (LightImageKindIsKnown(kind))
    m_eType = static_cast<eLightType>(kind);
  else
    archive.FailWalk();
}

unsigned CAmbientLight::Serialize(GArchive& archive) {
  CObject3d::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 224;
  uint32_t kind = m_eType;
  archive.Plain(208, kind);
  archive.Plain(212, m_oAmbientColor.m_dwColor);
  archive.Plain(216, m_fIntensity);
  archive.Plain(220, m_bEnabled);
  if (archive.IsLoading() && !archive.WalkFailed()) {
    if (LightImageKindIsKnown(kind))
      m_eType = static_cast<eLightType>(kind);
    else
      archive.FailWalk();
  }
  return 224;
}

unsigned CDirectionalLight::Serialize(GArchive& archive) {
  CObject3d::Serialize(archive);
  SerializeColorBlock(archive);
  return 240;
}

unsigned CPointLight::Serialize(GArchive& archive) {
  CObject3d::Serialize(archive);
  SerializeColorBlock(archive);
  if (archive.GetMode() != GArchive::Mode::Sizing) WalkAttenuation(archive, *this);
  return 256;
}

unsigned CSpotLight::Serialize(GArchive& archive) {
  CObject3d::Serialize(archive);
  SerializeColorBlock(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 272;
  WalkAttenuation(archive, *this);
  archive.Plain(248, m_fConvergenceFactor);
  archive.Plain(252, m_fCutOffCos);
  archive.Plain(256, m_fTargetDefaultDist);
  return 272;
}

}  // namespace ORV
