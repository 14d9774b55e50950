/*
 * Builds and holds one particle system per effect kind, then lends its emitters out. Init sizes
 * the per-kind arrays and has to run before CreateEffect, which turns a kind's two description
 * files into a texture, a system, disabled emitters, an affector and material settings, stores
 * them under the kind's index and passes the system to the world. AcquireEmitter then marks
 * emitters as taken in a use list that runs parallel to the system's own emitter list. Release
 * undoes everything and is also the first step of Init, so a table can be set up again for another
 * race.
 */
#include "gamelib/racerender/effects/CKD_CarEffectTable.h"

#include <cstdio>

#include "engine/anim/ParticleSystem.h"
#include "engine/anim/PointEmitter.h"
#include "engine/render/IParticleMaterial.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Objects3dManager.h"
#include "gamelib/racerender/worlds/CGameWorld.h"
#include "gamelib/racerender/effects/ORV_ExhaustParticleAffector.h"
#include "gamelib/racerender/effects/ORV_SparksParticleAffector.h"
#include "gamelib/racerender/effects/ORV_WaterParticleAffector.h"
#include "gamelib/racerender/effects/SKD_ParticleSystemFile.h"
#include "gamelib/racerender/effects/SKD_ParticleTypeFile.h"
#include "orv/ClassIds.h"
#include "orv/Report.h"

namespace {

// An emitter whose file gives no rate never fires: its period is made
// very long instead of a division by zero.
float CarEffectPeriod(float rate) { return rate > 0.0f ? 1.0f / rate : 1e30f; }

// Picks the class that moves the kind's particles. The world-space flag counts only for kinds
// without a case of their own. CreateEffect later casts the affector by kind without a check, so
// the four kinds answered with ORV_WaterParticleAffector here must stay the same four it names
// there.
ORV::ORV_SmokeAffector* MakeCarEffectAffector(int32_t kind, bool worldSpace) {
  switch (kind) {
    case CarEffects::kDirt:
    case CarEffects::kGrass:
    case CarEffects::kSprayFront:
    case CarEffects::kSprayRear: return new ORV::ORV_WaterParticleAffector();
    case CarEffects::kExhaust: return new ORV::ORV_ExhaustParticleAffector();
    case CarEffects::kSparks: return new ORV::ORV_SparksParticleAffector();
    default:
      if (worldSpace) return new ORV::ORV_SmokeAffector();
      return new ORV::ORV_LocalParticleAffector();
  }
}

// The caller gets the creation reference and must release it. Null means the texture object itself
// could not be made, not that the file was missing. The class id decides which InitializeFromFile
// is called, since the 2D and 3D interfaces are reached by unchecked casts.
ORV::ITexture* LoadCarEffectPicture(const CarEffects::SKD_EffectLook& look, const char* name) {
  char path[96];
  std::snprintf(path, sizeof path, "gfx\\careffects\\pictures\\%s.tga", name);
  ORV::ITexture* texture = ORV::CTextureManager::Create(look.m_uTextureClass);
  if (!texture) return nullptr;
  const ORV::TString<char> file(path), none("");
  const auto pool = static_cast<ORV::eTEXTUREMEMPOOL>(0);
  // A picture that fails to load leaves the texture empty; the effect is
  // still made.
  if (texture->GetClassId() == ORV::ClassId::CDX9Texture3d)
    static_cast<ORV::ITexture3d*>(texture)->InitializeFromFile(file, none, 0xFFFFFFFEu, pool, 0);
  else if (texture->GetClassId() == ORV::ClassId::CDX9Texture2d)
    static_cast<ORV::ITexture2d*>(texture)->InitializeFromFile(file, none, 0xFFFFFFFEu, pool, 0);
  return texture;
}

}  // namespace

// All three per-kind arrays get the same length here, which is why a kind checked against one of
// them may index the others.
void CKD_CarEffectTable::Init(unsigned kinds, ORV::CEngine* engine) {
  Release();
  m_apSystems.assign(kinds, nullptr);
  m_aaEmitterUse.assign(kinds, {});
  m_aExtra.assign(kinds, {});
  m_pEngine = engine;
}

int32_t CKD_CarEffectTable::CreateEffect(int32_t kind, ORV::CGameWorld* world, unsigned emitters,
                                         CKD_IniFile* systemFile, CKD_IniFile* typeFile,
                                         std::vector<ORV::CPointEmitter*>* out) {
  // The negative test comes first: cast to size_t, -1 would turn into a huge index.
  if (kind < 0 || static_cast<size_t>(kind) >= m_apSystems.size()) {
    ORV::Report("CKD_CarEffectTable::CreateEffect: kind %d outside the table\n", kind);
    return 0;
  }
  // Building over a filled slot would overwrite the only pointer through which the table can
  // release the first system.
  if (m_apSystems[kind]) {
    ORV::Report("CKD_CarEffectTable::CreateEffect: kind %d made twice\n", kind);
    return 0;
  }
  SKD_ParticleSystemFile sys;
  sys.Read(systemFile);
  SKD_ParticleTypeFile type;
  type.Read(typeFile);

  const CarEffects::SKD_EffectLook look = CarEffects::ChooseLook(kind, type.m_szTexture);
  ORV::ITexture* texture = LoadCarEffectPicture(look, type.m_szTexture);
  auto* system = static_cast<ORV::CParticleSystem*>(ORV::CObjects3dManager::Create(ORV::ClassId::CParticleSystem));
  // Either object may exist without the other, so each is released on its own before leaving.
  if (!texture || !system || system->GetClassId() != ORV::ClassId::CParticleSystem) {
    ORV::Report("CKD_CarEffectTable::CreateEffect: kind %d: no texture or particle system\n", kind);
    if (texture) texture->Release();
    if (system) system->Release();
    return 0;
  }
  system->SetLocalBoundingSphere(ORV::CBoundingSphere(ORV::GVector3(0, 0, 0), 1000000.0f));
  system->SetName(ORV::TString<char>(sys.m_szTypeName));

  const unsigned perEmitter =
      sys.m_uMaxEmitterParticle < CarEffects::kMaxParticles ? sys.m_uMaxEmitterParticle : CarEffects::kMaxParticles;
  const unsigned capacity = CarEffects::ParticleCapacity(perEmitter, emitters);
  // Two buffers are asked for only when an engine is present and reports a threading mode other
  // than 0.
  const unsigned buffers = m_pEngine && m_pEngine->GetMultiThreadStatus() != 0 ? 2 : 1;
  if (system->Initialize(emitters, capacity, buffers, ORV::TString<char>(look.m_pEffectFile), *texture, nullptr, true,
                         look.m_uMaterialClass) != ORV::eParticleSystem_Success) {
    ORV::Report("CKD_CarEffectTable::CreateEffect: kind %d: the system could not be set up\n", kind);
    texture->Release();
    system->Release();
    return 0;
  }
  // Stored only once Initialize has succeeded, so after an earlier failure GetSystem answers null
  // and the kind may be tried again.
  m_apSystems[kind] = system;  // the creation reference stays with the table

  ORV::SPointEmissionParams params;
  params.m_oStartColor = CarEffects::PackFileColour(type.m_afColorStart);
  params.m_vStartScale = ORV::GVector2(type.m_afSizeStart[0], type.m_afSizeStart[1]);
  params.m_vStartScaleBias = ORV::GVector2(type.m_afSizeStartBias[0], type.m_afSizeStartBias[1]);
  // The file's angles are in degrees and become radians here: 90 gives about 1.5708.
  params.m_fStartRotation = type.m_fRotationStart * 0.017453292f;
  params.m_fStartRotationBias = type.m_fRotationStartBias * 0.017453292f;
  params.m_fSpeedRotation = type.m_fRotationSpeed;
  params.m_fSpeedRotationBias = type.m_fRotationSpeedBias;
  params.m_fVelocity = sys.m_fVelocity;
  params.m_fVelocityBias = sys.m_fVelocityBias;
  params.m_bVelocityBiasCentered = sys.m_bVelocityBiasCentered;
  params.m_fInheritVelocity = sys.m_fInheritVelocity;
  params.m_fInheritPosition = sys.m_fInheritPosition;
  params.m_vDirection = ORV::GVector3(sys.m_afDirection[0], sys.m_afDirection[1], sys.m_afDirection[2]);
  params.m_vDirectionBias = ORV::GVector3(sys.m_afDirectionBias[0], sys.m_afDirectionBias[1], sys.m_afDirectionBias[2]);
  params.m_bDirectionBiasCentered = sys.m_bDirectionBiasCentered;
  params.m_vPositionBias = ORV::GVector3(sys.m_afPositionBias[0], sys.m_afPositionBias[1], sys.m_afPositionBias[2]);
  params.m_bPositionBiasCentered = sys.m_bPositionBiasCentered;
  params.m_bSubStepInterpolation = false;

  // Emitters are given the time between particles, not the rate: 50 per second becomes 0.02.
  // SetEmissionRate below takes this period too, despite its name.
  const float period = CarEffectPeriod(sys.m_fRate);
  const ORV::TString<char> emitterName(type.m_szName);
  for (unsigned i = 0; i < emitters; ++i) {
    auto* e = static_cast<ORV::CPointEmitter*>(ORV::CObjects3dManager::Create(ORV::ClassId::CPointEmitter));
    if (!e) break;
    e->Initialize(perEmitter, period);
    e->SetName(emitterName);
    // A refused emitter is released and ends the loop, so the kind goes on with those already
    // added. A use flag is pushed only after a successful add, which keeps flag i matched to the
    // system's emitter i.
    if (system->AddEmitter(e) != ORV::eParticleSystem_Success) {
      e->Release();
      break;
    }
    // Emitters start switched off; whoever acquires one has to enable it.
    e->SetEnabled(false);
    e->SetEmissionRate(period, sys.m_fRateBias);
    e->SetEmissionParams(params);
    // Pointers handed out through the list are therefore borrowed and last only as long as the
    // system keeps the emitter.
    e->Release();  // the system holds it
    if (out) out->push_back(e);
    m_aaEmitterUse[kind].push_back(0);
  }

  ORV::SKD_AffectorParams ap;
  ap.m_uFirst = 0;
  // The emitters share the whole pool, padded to whole batches: the
  // affector covers all of it, or particles past the capacity would never
  // age or die.
  const unsigned pool = system->GetSourceParticleArray().size();
  // With a capacity of 100 and a pool padded to 104, the range ends at 104.
  ap.m_uEnd = pool > capacity ? pool : capacity;
  ap.m_vColourBirth = ORV::GVector4(type.m_afColorStart[0], type.m_afColorStart[1], type.m_afColorStart[2],
                                    type.m_afColorStart[3]);
  ap.m_vColourDeath =
      ORV::GVector4(type.m_afColorEnd[0], type.m_afColorEnd[1], type.m_afColorEnd[2], type.m_afColorEnd[3]);
  // A lifetime of 0 would divide the growth by zero: such particles die at
  // once and do not grow.
  if (type.m_fAgeLimit > 0.0f)
    ap.m_vGrowth = ORV::GVector4((type.m_afSizeEnd[0] - type.m_afSizeStart[0]) / type.m_fAgeLimit,
                                 (type.m_afSizeEnd[1] - type.m_afSizeStart[1]) / type.m_fAgeLimit, 0, 0);
  ap.m_vAcceleration = ORV::GVector4(0, sys.m_fGravity, 0, 0);
  ap.m_fLifetime = type.m_fAgeLimit;
  ap.m_vDirection = params.m_vDirection;
  ap.m_vDirectionBias = params.m_vDirectionBias;
  ap.m_fVelocity = sys.m_fVelocity;
  ap.m_fVelocityBias = sys.m_fVelocityBias;
  ap.m_fGravity = sys.m_fGravity;
  ap.m_bTrail = type.m_bBlur;
  ap.m_fTrailLength = type.m_fBlurSize;
  ap.m_fTrailDensity = type.m_fBlurDensity;
  ORV::ORV_SmokeAffector* affector = MakeCarEffectAffector(kind, sys.m_bWorldSpaceSystem);
  affector->SetParams(ap);
  system->AddAffector(affector);
  m_apAffectors.push_back(affector);
  m_aExtra[kind].m_pAffector = affector;
  // Only the pointer is kept, so the text chosen by ChooseLook must outlive the table.
  m_aExtra[kind].m_pRenderStates = look.m_pRenderStates;
  // A flag of 1 is taken as proof of an ORV_LocalParticleAffector, as the cast is unchecked; any
  // affector class answering 1 must derive from it. The emitters are mapped only if all those
  // requested were made.
  if (affector->GetEmitterMapFlag() == 1 && system->GetPointEmitters().size() == emitters) {
    auto* local = static_cast<ORV::ORV_LocalParticleAffector*>(affector);
    for (unsigned i = 0; i < emitters; ++i) local->AddEmitter(system->GetPointEmitters()[i]);
  }
  if (kind == CarEffects::kDirt || kind == CarEffects::kGrass || kind == CarEffects::kSprayFront ||
      kind == CarEffects::kSprayRear)
    static_cast<ORV::ORV_WaterParticleAffector*>(affector)->SetCameraWorld(world);

  if (ORV::IParticleMaterial* material = system->GetParticleMaterial()) {
    ORV::CRenderDevice* device = m_pEngine ? m_pEngine->GetRenderDevice() : nullptr;
    // Without a device the depth picture is left out, while softness and blend factors are still
    // set.
    if (device) material->SetTexture(device->GetDepthStencilBuffer(static_cast<ORV::eSURFACEMODE>(2)), 1);
    material->SetParticleSoftness(sys.m_fParticleSoftness);
    const ORV::eBlendFactor src = CarEffects::BlendFromFile(type.m_uSrcBlend);
    const ORV::eBlendFactor dst = CarEffects::BlendFromFile(type.m_uDstBlend);
    material->SetSrcBlend(src, 0, 0);
    material->SetDstBlend(dst, 0, 0);
  }

  if (world) world->AddParticleSystem(system, kind);
  texture->Release();
  return 0;
}

// Flags are searched from the front: with {1, 0, 0} the second emitter is returned and the flags
// become {1, 1, 0}. A taken emitter cannot be handed back singly; its flag lasts until Release.
ORV::CPointEmitter* CKD_CarEffectTable::AcquireEmitter(int32_t kind) {
  ORV::CParticleSystem* system = GetSystem(kind);
  if (!system) return nullptr;
  std::vector<uint8_t>& use = m_aaEmitterUse[kind];
  const auto& emitters = system->GetPointEmitters();
  for (size_t i = 0; i < use.size() && i < emitters.size(); ++i) {
    if (use[i]) continue;
    use[i] = 1;
    return emitters[static_cast<unsigned>(i)];
  }
  return nullptr;
}

// Use flags are left alone, so bikes keep the emitters they took across a restart.
void CKD_CarEffectTable::ResetAll() {
  for (ORV::CParticleSystem* s : m_apSystems)
    if (s) s->ResetParticleArray();
}

// Systems go before the affectors they point at. Calling this twice does no harm, because the
// emptied arrays leave the second call nothing to do.
void CKD_CarEffectTable::Release() {
  // A system only points at its affectors: the race world must have let
  // go of the systems (race torn down) before the table is released.
  for (ORV::CParticleSystem*& s : m_apSystems) {
    if (s) s->Release();
    s = nullptr;
  }
  for (ORV::ORV_SmokeAffector* a : m_apAffectors) delete a;
  m_apAffectors.clear();
  m_apSystems.clear();
  m_aaEmitterUse.clear();
  m_aExtra.clear();
}

// The answer is null both for a kind outside the table and for one whose system was not built;
// otherwise the pointer is borrowed and ends with Release.
ORV::ORV_SmokeAffector* CKD_CarEffectTable::GetAffector(int32_t kind) const {
  return kind >= 0 && static_cast<size_t>(kind) < m_aExtra.size() ? m_aExtra[kind].m_pAffector : nullptr;
}

const char* CKD_CarEffectTable::GetRenderStates(int32_t kind) const {
  return kind >= 0 && static_cast<size_t>(kind) < m_aExtra.size() ? m_aExtra[kind].m_pRenderStates : "";
}

// Counts emitters actually added, not those requested: flags {1, 0, 0} give 2, and a kind that
// failed to build gives 0.
unsigned CKD_CarEffectTable::GetFreeEmitterCount(int32_t kind) const {
  if (kind < 0 || static_cast<size_t>(kind) >= m_aaEmitterUse.size()) return 0;
  unsigned n = 0;
  for (uint8_t u : m_aaEmitterUse[kind]) n += u == 0;
  return n;
}
