// The volumetric particle material.
#include "engine/render/NGParticleEffectMaterial.h"

#include "engine/render/MaterialColor.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderLight.h"
#include "engine/render/MaterialRecords.h"
#include "orv/ArchiveEncodings.h"
#include "orv/Memory.h"
#include "pl/time.h"

namespace ORV {

// The order is a contract with the P_ indices: LoadEffect stores the handle of name i in
// m_aParams[i]. Moving a name without its index would send values to the wrong parameter without
// any error.
const char* const CNGParticleEffectMaterial::kParamNames[P_COUNT] = {
    "g_VolumeDiffuseTexture", "g_DepthTexture",     "g_TranslucencyTexture", "ParticleUserData",
    "ParticleColorPalette",   "ParticleWorldScalePalette", "ParticleWorldPositionPalette", "g_mViewProj",
    "g_mWorld",               "g_mProjI",           "g_mInvView",            "g_mView",
    "g_mWorldView",           "g_mProj",            "g_fTime",               "g_fSizeZScale",
    "g_fStepSize",            "g_fNoiseSize",       "g_fNoiseOpacity",       "g_av4OctaveOffsets",
    "g_v4AmbientColor",       "g_aV4LightColor",    "g_aV3LightDirection",   "g_aV3LightPosition",
    "g_aBLightEnable"};
const char* const CNGParticleEffectMaterial::kDefaultEffect = "NGParticle.fxobj";

CMaterial* CNGParticleEffectMaterial::Create() {
  return GMemNew<CNGParticleEffectMaterial>(gmem, __FILE__, __LINE__, __func__);
}

CNGParticleEffectMaterial::CNGParticleEffectMaterial() : CParticleMaterialCore(3) {}

unsigned CNGParticleEffectMaterial::GetClassId() const { return ClassId::CNGParticleEffectMaterial; }

// Handles belong to the effect they were looked up in, so all of them are fetched again after each
// successful acquire. BeginMaterial tests most of them and passes over those that are 0.
bool CNGParticleEffectMaterial::LoadEffect(const TString<char>& file, eCreateEffectMode mode) {
  if (!AcquireEffect(file, mode)) return false;
  for (unsigned i = 0; i < P_COUNT; ++i) m_aParams[i] = Param(kParamNames[i]);
  // Must follow the loop, since it hands on three of the handles just stored there.
  SetPaletteParams(m_aParams[P_ScalePalette], m_aParams[P_ColorPalette], m_aParams[P_PositionPalette]);
  return true;
}

namespace {

// Seconds of the performance counter at microsecond resolution.
float NGParticleClockSeconds() {
  const int64_t frequency = pl::PerfFrequency();
  // Guards the divisions below; the effect's time then stays at 0.
  if (frequency <= 0) return 0.0f;
  const int64_t counter = pl::PerfCounter();
  // Whole seconds and the remainder are converted apart, because counter * 1000000 would overflow
  // 64 bits at 10 MHz after about 10.7 days. At that rate a count of 25000000 gives 2 * 1000000 +
  // 5000000 * 1000000 / 10000000 = 2500000 microseconds.
  const int64_t micro = counter / frequency * 1000000 + counter % frequency * 1000000 / frequency;
  // The division is done in double, so precision is lost only in the final narrowing to float.
  return static_cast<float>(static_cast<double>(micro) / 1e6);
}

}  // namespace

// Returns 0 when the draw cannot begin. Otherwise it sends textures, light, time and matrices in
// turn, and the result of EndParticleDraw goes to the caller.
int CNGParticleEffectMaterial::BeginMaterial(const CRenderDeviceStateContext& context) {
  if (!BeginParticleDraw(context)) return 0;
  EffectWrapper& fx = *m_pEffect;
  // The translucency input falls back to the particle texture.
  const ITexture* textures[3] = {m_apTextures[0], m_apTextures[1], m_apTextures[2] ? m_apTextures[2] : m_apTextures[0]};
  // Relies on the three texture indices being consecutive and in the order of the array: i = 2
  // reaches g_TranslucencyTexture.
  for (unsigned i = 0; i < 3; ++i)
    if (m_aParams[P_VolumeDiffuseTexture + i])
      fx.SetTextureParam(m_aParams[P_VolumeDiffuseTexture + i], MutableTexture(textures[i]));

  // One light: the device's first. Any light gives the direction (towards
  // the light: its negated z axis) and the position; only a directional
  // one is switched on and gives its colour.
  const CRenderDevice* device = context.GetRenderDevice();
  GVector3 direction(0.0f, 0.5f, 1.0f), position(0.0f, 10.0f, 0.0f);
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // All elements start switched off, so with no light the default direction, position and white
  // colour are sent but not enabled. NGEffectMaterial starts with element 0 on.
  int32_t enable[4] = {0, 0, 0, 0};
  const IRenderLight* light = device && device->GetLightsNum() ? device->GetLight(0) : nullptr;
  if (light) {
    const Object* object = light->GetLightObject();
    if (object && object->GetClassId() == ClassId::CDirectionalLight) {
      enable[0] = 1;
      const GColor c = light->GetLightColor();
      // Intensity and the step from 0 to 255 down to 0 to 1 share one factor: red 204 at intensity
      // 0.5 becomes 0.4.
      const float scale = light->GetLightIntensity() / 255.0f;
      colour[0] = c.GetRed() * scale;
      colour[1] = c.GetGreen() * scale;
      colour[2] = c.GetBlue() * scale;
    }
    const GMatrix& world = light->GetLightWorldMatrix();
    direction = -world.GetZAxis();
    position = world.GetTranslation();
  }
  const float length = direction.Length();
  if (length > 0.0f) direction = direction * (1.0f / length);
  if (m_aParams[P_LightPosition]) fx.SetVector3ArrayParam(m_aParams[P_LightPosition], &position, 1);
  if (m_aParams[P_LightDirection]) fx.SetVector3ArrayParam(m_aParams[P_LightDirection], &direction, 1);
  if (m_aParams[P_LightEnable]) fx.SetIntArrayParam(m_aParams[P_LightEnable], enable, 4);
  if (m_aParams[P_LightColor]) fx.SetVector4ArrayParam(m_aParams[P_LightColor], colour, 1);
  // Ambient is a fixed zero here; the device's global ambient plays no part.
  if (m_aParams[P_AmbientColor]) fx.SetVector4Param(m_aParams[P_AmbientColor], GVector4(0.0f, 0.0f, 0.0f, 0.0f));
  if (m_aParams[P_Time]) fx.SetFloatParam(m_aParams[P_Time], NGParticleClockSeconds());
  if (device) {
    // The volumetric effect takes the device's world as it is, and no
    // world-view-projection matrix.
    SendCameraMatrices(*device,
                       {m_aParams[P_View], m_aParams[P_InvView], m_aParams[P_World], m_aParams[P_Proj],
                        m_aParams[P_ProjI], m_aParams[P_WorldView], 0, m_aParams[P_ViewProj]},
                       false);
  }
  return EndParticleDraw(m_aParams[P_ParticleUserData]);
}

bool CNGParticleEffectMaterial::Copy(CMaterial& targetMaterial) const {
  auto* target = BeginCopyTo<CNGParticleEffectMaterial>(targetMaterial);
  if (!target) return true;
  CopyParticleFieldsTo(*target);
  // The handles are copied as they stand, not looked up by name, so they fit only the effect they
  // came from.
  for (unsigned i = 0; i < P_COUNT; ++i) target->m_aParams[i] = m_aParams[i];
  return true;
}

// Load must read in exactly this order: base, textures, technique name, cull mode, blend. The
// effect's name is not written, which is why Load always asks for kDefaultEffect.
SerializeResult CNGParticleEffectMaterial::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBase(static_cast<const IParticleMaterial*>(this), ClassId::IParticleMaterial);
  for (const ITexture* t : m_apTextures) SaveMaterialTexture(stream, t);
  stream << m_sTechnique << m_oBlend.m_eCullMode;
  WriteBlend(stream);
  return {ClassId::CNGParticleEffectMaterial, 0, nullptr};
}

SerializeResult CNGParticleEffectMaterial::Load(ArchiveStream& stream, unsigned) {
  stream.GetOwner()->LoadBase(static_cast<IParticleMaterial*>(this), ClassId::IParticleMaterial);
  for (const ITexture*& slot : m_apTextures) {
    LoadMaterialTextureInto(stream, slot);
  }
  stream >> m_sTechnique >> m_oBlend.m_eCullMode;
  ReadBlend(stream);
  // A technique handle is tied to its effect, so the old one is dropped before another effect is
  // loaded. By now the whole record has been read, so the stream position does not depend on how
  // that load ends.
  m_hTechnique = 0;
  LoadEffect(TString<char>(kDefaultEffect), eCreateEffectMode_Shared);
  return {ClassId::CNGParticleEffectMaterial, 0, nullptr};
}

}  // namespace ORV
