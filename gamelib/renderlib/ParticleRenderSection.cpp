#include "gamelib/renderlib/ParticleRenderSection.h"

#include <algorithm>

#include "engine/anim/ParticleSystem.h"
#include "engine/render/IParticleMaterial.h"
#include "engine/render/Texture.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/renderlib/DrawScreenQuad.h"
#include "orv/Memory.h"

namespace RenderLib {

namespace {

void* ParticleStateWord(uintptr_t value) { return reinterpret_cast<void*>(value); }

template <class State>
void ParticleState(ORV::CRenderDeviceStateContext& states, State state, uintptr_t value) {
  states.SetRenderState(state, ParticleStateWord(value), 0);
}

// A system is worth drawing when it is shown and has particles to draw.
bool ParticleSystemLive(const ORV::CParticleSystem& system) {
  return (system.GetFlags() & 1u) == 0 && system.AnyActiveRenderingParticles();
}

void DrawParticleSystemTree(const ORV::CObject3d* object, const ORV::CRenderDeviceStateContext& states,
                            const ORV::CCamera* camera) {
  object->Render(states, camera, 0);
  const ORV::CGrowableArray<ORV::CObject3d*>& children = object->GetChildren();
  for (unsigned i = 0; i < children.size(); ++i)
    if (children[i]) DrawParticleSystemTree(children[i], states, camera);
}

// The blend states of a pass sent again: a system's material may have
// changed them behind the state cache.
void ParticleResetBlend(ORV::CRenderDeviceStateContext& states) {
  ParticleState(states, ORV::RS_ALPHABLENDENABLE, 0);
  ParticleState(states, ORV::RS_ALPHABLENDENABLE, 1);
  ParticleState(states, ORV::RS_SRCBLEND, ORV::BLEND_ZERO);
  ParticleState(states, ORV::RS_SRCBLEND, ORV::BLEND_SRCALPHA);
  ParticleState(states, ORV::RS_DESTBLEND, ORV::BLEND_ZERO);
  ParticleState(states, ORV::RS_DESTBLEND, ORV::BLEND_INVSRCALPHA);
}

}  // namespace

ParticleRenderSection::~ParticleRenderSection() {
  ReleaseTable(m_aoUpdate);
  ReleaseTable(m_aoRender);
  if (m_pLowRes) m_pLowRes->Release();
  if (m_pBlur) ORV::GMemDelete(ORV::gmem, m_pBlur);
}

void ParticleRenderSection::ReleaseTable(std::vector<Entry>& table) {
  for (Entry& e : table) e.system->Release();
  table.clear();
}

size_t ParticleRenderSection::InsertSorted(std::vector<Entry>& table, ORV::CParticleSystem* system, uint8_t full) {
  auto at = std::lower_bound(table.begin(), table.end(), system,
                             [](const Entry& e, const ORV::CParticleSystem* s) { return e.system < s; });
  system->AddRef();
  return static_cast<size_t>(table.insert(at, Entry{system, full}) - table.begin());
}

int32_t ParticleRenderSection::Init(ORV::CRenderDevice* device, ORV::CThreadManager* manager, Base3dWorld* world) {
  const int32_t base = CWorldRenderSection::Init(device, manager, world);
  if (base != 1) return base;
  if (!m_pBlur) m_pBlur = ORV::GMemNew<ORV::TextureUtils>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (m_pLowRes) m_pLowRes->Release();
  RenderTargetInterface* targets = world ? world->GetRenderTargets() : nullptr;
  m_pLowRes = targets ? targets->GetTexture(kLowResTarget) : nullptr;
  // Without the blur the buffer could only be laid over unsoftened: every
  // system is drawn at full resolution then.
  if (!m_pBlur) m_pLowRes = nullptr;
  if (m_pLowRes) m_pLowRes->AddRef();
  return 1;
}

int32_t ParticleRenderSection::Update(ORV::CCamera*, float, float) {
  if (!IsUpdateEnabled() || !HaveObjectsChanged()) return 1;
  m_aoScratch.clear();
  const ORV::CObjects3dManager& objects = GetObjects();
  for (unsigned i = 0; i < objects.GetSize(); ++i) {
    auto* system = dynamic_cast<ORV::CParticleSystem*>(objects.GetAt(i));
    if (!system) continue;
    uint8_t full = 1;
    auto old = std::lower_bound(m_aoUpdate.begin(), m_aoUpdate.end(), system,
                                [](const Entry& e, const ORV::CParticleSystem* s) { return e.system < s; });
    if (old != m_aoUpdate.end() && old->system == system) full = old->fullResolution;
    auto at = std::lower_bound(m_aoScratch.begin(), m_aoScratch.end(), system,
                               [](const Entry& e, const ORV::CParticleSystem* s) { return e.system < s; });
    if (at != m_aoScratch.end() && at->system == system) continue;
    InsertSorted(m_aoScratch, system, full);
  }
  ReleaseTable(m_aoUpdate);
  m_aoUpdate.swap(m_aoScratch);
  ClearObjectsChanged();
  return 1;
}

void ParticleRenderSection::SetFullResolution(ORV::CParticleSystem* system, bool full) {
  if (!system) return;
  auto at = std::lower_bound(m_aoUpdate.begin(), m_aoUpdate.end(), system,
                             [](const Entry& e, const ORV::CParticleSystem* s) { return e.system < s; });
  if (at != m_aoUpdate.end() && at->system == system)
    at->fullResolution = full ? 1 : 0;
  else
    InsertSorted(m_aoUpdate, system, full ? 1 : 0);
}

void ParticleRenderSection::Synchronize() {
  CWorldRenderSection::Synchronize();
  // References first, so a system held by both tables never drops to zero.
  for (Entry& e : m_aoUpdate) e.system->AddRef();
  ReleaseTable(m_aoRender);
  m_aoRender.assign(m_aoUpdate.begin(), m_aoUpdate.end());
}

void ParticleRenderSection::DrawSystems(ORV::CRenderDeviceStateContext& states, const ORV::CCamera* camera,
                                        bool lowResolution) {
  for (const Entry& e : m_aoRender) {
    // A hidden system stays hidden in both passes, with or without the
    // low-resolution target.
    const bool draw =
        ParticleSystemLive(*e.system) && (lowResolution ? e.fullResolution == 0 : (!m_pLowRes || e.fullResolution == 1));
    if (!draw) continue;
    if (GetWorld()) GetWorld()->NoteBackgroundCovered();
    DrawParticleSystemTree(e.system, states, camera);
    ParticleResetBlend(states);
  }
}

int32_t ParticleRenderSection::Render(ORV::CRenderDevice* device, ORV::CCamera* camera, const std::vector<uint32_t>*,
                                      float, float) {
  if (!IsRenderEnabled() || !device) return 1;
  const bool lowTarget = m_pLowRes && m_pLowRes->GetWidth(0) && m_pLowRes->GetHeight(0);
  // The blurred systems read the scene's depth copy to hide what lies
  // behind the scene, their buffer having no depth of the scene's size. The
  // sharp ones are tested against the scene's depth buffer, and the copy is
  // a target of their pass, so they do not read it.
  for (const Entry& e : m_aoRender)
    if (ORV::IParticleMaterial* material = e.system->GetParticleMaterial())
      material->SetTexture(lowTarget && e.fullResolution == 0 ? GetTargets().inputDepth : nullptr, 1);

  bool lowPass = false;
  if (lowTarget)
    for (const Entry& e : m_aoRender) lowPass = lowPass || (e.fullResolution == 0 && ParticleSystemLive(*e.system));

  if (lowPass) {
    const ORV::SViewport viewport = device->GetViewport();
    ORV::CRenderDeviceTargetContext target(device);
    target.SetRenderTarget(&m_pLowRes, 1, nullptr, 0);
    // The buffer starts fully opaque; each particle scales its alpha by
    // one minus its own, leaving the transmission of the scene behind.
    device->ClearRenderTarget(1, ORV::GColor(0xFF000000u), 1.0f, 0);
    ORV::CRenderDeviceStateContext states(device);
    ParticleState(states, ORV::RS_CULLMODE, ORV::CULL_NONE);
    ParticleState(states, ORV::RS_ALPHABLENDENABLE, 1);
    ParticleState(states, ORV::RS_SRCBLEND, ORV::BLEND_SRCALPHA);
    ParticleState(states, ORV::RS_DESTBLEND, ORV::BLEND_INVSRCALPHA);
    ParticleState(states, ORV::RS_SEPARATEALPHABLENDENABLE, 1);
    ParticleState(states, ORV::RS_BLENDOPALPHA, ORV::BLENDOP_ADD);
    ParticleState(states, ORV::RS_SRCBLENDALPHA, ORV::BLEND_ZERO);
    ParticleState(states, ORV::RS_DESTBLENDALPHA, ORV::BLEND_INVSRCALPHA);
    ParticleState(states, ORV::RS_ZENABLE, 0);
    ParticleState(states, ORV::RS_ZWRITEENABLE, 0);
    DrawSystems(states, camera, true);
    device->Resolve(2u);
    ParticleState(states, ORV::RS_SEPARATEALPHABLENDENABLE, 0);
    ParticleState(states, ORV::RS_ALPHABLENDENABLE, 0);
    ParticleState(states, ORV::RS_SRCBLEND, ORV::BLEND_SRCALPHA);
    ParticleState(states, ORV::RS_DESTBLEND, ORV::BLEND_INVSRCALPHA);
    m_pBlur->Blur(&target, m_pLowRes, ORV::eTextureBlur_5, 15u, ORV::TextureUtils::s_defaultAllFacesEnabled);
    ParticleState(states, ORV::RS_ZENABLE, 1);
    ParticleState(states, ORV::RS_ZWRITEENABLE, 1);
    states.CloseContext();
    target.CloseContext();
    device->SetViewport(viewport);

    // The premultiplied particle colour added over the scene scaled by
    // what the particles let through.
    ORV::CRenderDeviceStateContext composite(device);
    ParticleState(composite, ORV::RS_COLORWRITEENABLE, 7);
    ParticleState(composite, ORV::RS_ALPHATESTENABLE, 0);
    ParticleState(composite, ORV::RS_ZENABLE, 0);
    ParticleState(composite, ORV::RS_ZWRITEENABLE, 0);
    ParticleState(composite, ORV::RS_CULLMODE, ORV::CULL_NONE);
    ParticleState(composite, ORV::RS_ALPHABLENDENABLE, 1);
    ParticleState(composite, ORV::RS_SRCBLEND, ORV::BLEND_ONE);
    ParticleState(composite, ORV::RS_DESTBLEND, ORV::BLEND_SRCALPHA);
    DrawScreenQuad(device, m_pLowRes, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, ORV::GColor(0xFFFFFFFFu),
                   ORV::TEXFILTER_LINEAR, ORV::TEXFILTER_LINEAR);
    composite.CloseContext();
  }

  // The sharp pass is tested against the scene's depth: what stands in
  // front of a particle hides it. It writes no depth of its own.
  ORV::CRenderDeviceStateContext states(device);
  ParticleState(states, ORV::RS_CULLMODE, ORV::CULL_NONE);
  ParticleState(states, ORV::RS_ALPHABLENDENABLE, 1);
  ParticleState(states, ORV::RS_SRCBLEND, ORV::BLEND_SRCALPHA);
  ParticleState(states, ORV::RS_DESTBLEND, ORV::BLEND_INVSRCALPHA);
  ParticleState(states, ORV::RS_ZENABLE, 1);
  ParticleState(states, ORV::RS_ZFUNC, ORV::CMP_LESSEQUAL);
  ParticleState(states, ORV::RS_ZWRITEENABLE, 0);
  DrawSystems(states, camera, false);
  states.CloseContext();
  return 1;
}

}  // namespace RenderLib
