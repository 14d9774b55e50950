// The memory-image walk of the effect-described material (200 bytes): the
// 40-byte material base, the resource array at 40 (pointers to textures
// and other engine objects), the parameter block at 52 (words), the
// parameter table at 64 (never imaged: built again from the effect), the
// cull mode at 68, the effect at 72 through the Direct3D archive's effect
// table, its variant at 76, the effect name at 80 and the technique name at
// 92; the handle block after them is never imaged. A loaded material holds
// one reference on every resource and binds its effect as its stream load
// does.
#include "engine/render/DX9Archive.h"
#include "engine/render/NGEffectMaterial.h"

namespace ORV {

unsigned NGEffectMaterial::Serialize(GArchive& archive) {
  CMaterial::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 200;
  auto* dx = dynamic_cast<CDX9Archive*>(&archive);
  if (!dx) {
    // Effects live only in Direct3D images.
    archive.FailWalk();
    return 200;
  }
  const bool loading = archive.IsLoading();
  CGrowableArray<const Object*> resources;
  CGrowableArray<uint32_t> params;
  if (!loading) {
    resources = m_aResources;
    params = m_aParams;
  }
  archive.PointerArray(40, resources);
  archive.Array(52, params, 4, [](GArchive& a, uint32_t& word) { a.Plain(0, word); });
  archive.Blank(64);
  int32_t cull = m_eCullMode;
  archive.Plain(68, cull);
  EffectWrapper* effect = loading ? nullptr : m_pEffect;
  dx->DeserializeDX9Effect(72, effect);
  int32_t variant = m_oEffectParams.m_iVariant;
  archive.Plain(76, variant);
  TString<char> effectName = m_sEffectName, technique = m_sTechnique;
  archive.String(80, effectName);
  archive.String(92, technique);
  if (!loading || archive.WalkFailed()) return 200;

  ReleaseResources();
  ReleaseAndClear(m_pParamsInfo);
  m_aResources.swap(resources);
  for (const Object* r : m_aResources)
    if (r) r->AddRef();
  m_aParams.swap(params);
  m_eCullMode = static_cast<eCullMode>(cull);
  m_oHandles = SHandles{};
  ReleaseIfNotNull(m_pEffect);
  m_oEffectParams = SInitEffectParams(variant);
  m_sEffectName = effectName;
  m_sTechnique = technique;
  // Without its effect the material keeps its values and draws nothing, as
  // a stream record naming an effect the pack lacks.
  if (effect) {
    AddRefIfNotNull(effect);
    m_pEffect = effect;
    BindEffect(RegisteredTypeVersion());
    EnableColorKeyShadowmapGeneration(false);
    SelectTechniqueByName(m_sTechnique.c_str());
  }
  return 200;
}

}  // namespace ORV
