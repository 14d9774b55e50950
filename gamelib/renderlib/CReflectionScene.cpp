/*
 * Draws the scene's sections into the reflection targets, then runs the depth inverter over the
 * colour target and publishes the result as a shared effect parameter. Init must succeed first: it
 * creates the inverter and takes a reference to each target, which the destructor gives back.
 * Render swaps the shared parameter to the small target at the start and back to the colour target
 * at the end, so the finished picture is published only once the device scene has ended.
 */
#include "gamelib/renderlib/CReflectionScene.h"

#include <cstring>

#include "engine/anim/AFX_EffectBased_DepthInverter.h"
#include "engine/anim/AfterFXManager.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SharedEffectParams.h"
#include "engine/render/Texture.h"
#include "engine/scene/Camera.h"
#include "gamelib/renderlib/CWorldRenderSection.h"
#include "gamelib/renderlib/IRenderFunction.h"
#include "gamelib/renderlib/RenderLibClassIds.h"
#include "orv/ClassIds.h"

namespace RenderLib {

namespace {

// The order matches m_apTargets: entry i here is the number of the texture held at index i there,
// and index 0 must stay the colour target because the destructor tests it.
constexpr int32_t kReflectionTargetNumbers[4] = {CReflectionScene::kReflectionColour, CReflectionScene::kSmallTarget,
                                                 CReflectionScene::kReflectionDepth,
                                                 CReflectionScene::kReflectionDepthColour};

}  // namespace

CReflectionScene::~CReflectionScene() {
  // Withdrawn before the release below, so the shared parameter does not go on naming a texture
  // this scene has let go.
  if (m_apTargets[0]) PublishShared(nullptr);
  for (ORV::ITexture*& t : m_apTargets) {
    if (t) t->Release();
    t = nullptr;
  }
  if (m_pDepthInverter) m_pDepthInverter->Release();
  m_pDepthInverter = nullptr;
}

unsigned CReflectionScene::GetClassId() const { return ReflectionSceneClassId(); }

void CReflectionScene::PublishShared(ORV::ITexture* texture) {
  if (auto* shared = ORV::TSingleton<ORV::CSharedParamManager>::GetInstance()) shared->SetParamValue(0, &texture);
}

ORV::ITexture* CReflectionScene::Target(int32_t number) const {
  for (int i = 0; i < 4; ++i)
    if (kReflectionTargetNumbers[i] == number) return m_apTargets[i];
  return nullptr;
}

bool CReflectionScene::Init(ORV::CRenderDevice* device, ORV::CThreadManager* manager, RenderTargetInterface* targets,
                            Base3dWorld* world) {
  if (!CWorldScene::Init(device, manager, targets, world) || !targets) return false;
  // A repeated Init keeps the inverter it already has, while the targets are fetched afresh.
  if (!m_pDepthInverter) m_pDepthInverter = ORV::AfterFXManager::Create(ORV::ClassId::AFX_EffectBased_DepthInverter);
  if (!m_pDepthInverter) return false;
  for (int i = 0; i < 4; ++i) {
    if (m_apTargets[i]) m_apTargets[i]->Release();
    // A target the manager lacks stays null without failing Init; Render checks for the missing
    // ones.
    m_apTargets[i] = targets->GetTexture(kReflectionTargetNumbers[i]);
    if (m_apTargets[i]) m_apTargets[i]->AddRef();
  }
  m_bClearPending = true;
  PublishShared(Target(kReflectionColour));
  return true;
}

int32_t CReflectionScene::Render(ORV::CRenderDevice* device, float& time, float& elapsed) {
  // A scene with this flag off leaves early, before the shared parameter is touched, so the last
  // published texture stays in place.
  if (!(GetFlags() & 2u) || !device) return 1;
  ORV::CCamera* camera = GetRenderCamera();
  ORV::ITexture* colour = Target(kReflectionColour);
  ORV::ITexture* small = Target(kSmallTarget);
  ORV::ITexture* depthColour = Target(kReflectionDepthColour);
  // Gives null for a missing target as well as for one that is not a depth stencil.
  auto* depth = dynamic_cast<ORV::IDepthStencil*>(Target(kReflectionDepth));
  if (colour && camera) camera->SetViewport(0, 0, colour->GetWidth(0), colour->GetHeight(0));
  TestVisibility(camera);
  PublishShared(small);

  const ORV::TString<char>& name = GetName();
  device->BeginScene(name.c_str());
  if (camera) camera->BeginCameraUpdate(device);
  if (IRenderFunction* pre = GetPreFunction()) pre->Execute(device, camera, time, elapsed);
  ORV::CRenderDeviceTargetContext targets;
  targets.OpenContext(device);
  // Runs once after each Init, since materials in this pass can sample the small target through
  // the shared parameter.
  if (m_bClearPending) {
    if (small) {
      targets.SetRenderTarget(&small, 1, nullptr, 0);
      device->ClearRenderTarget(1, ORV::GColor(0u), 1.0f, 0);
      device->Resolve(0x10002u);
    }
    m_bClearPending = false;
  }
  ORV::ITexture* pair[2] = {colour, depthColour};
  // The count follows what exists: 2 with a depth colour target, 1 with the colour alone, 0 with
  // neither.
  targets.SetRenderTarget(pair, depthColour ? 2 : (colour ? 1 : 0), depth, 0);
  device->ClearRenderTarget(3, ORV::GColor(0u), 1.0f, 0);

  for (SectionBinding& binding : Bindings()) {
    if (!binding.IsActive()) continue;
    CWorldRenderSection* section = binding.section;
    SectionTargetSet set;
    if (RenderTargetInterface* manager = GetTargets()) manager->GetTargets(binding.targets, set);
    section->SetTargets(set);
    ORV::CRenderDeviceStateContext& states = section->GetStateContext();
    // Opened before the section's states are applied and closed after its post function, so the
    // section and both its functions work inside one state context.
    states.OpenContext(device);
    section->ApplyRenderStates();
    const bool autoLight = LightSection(device, section);
    if (binding.preFunction) binding.preFunction->Execute(device, camera, time, elapsed);
    section->Render(device, camera, SectionVisibility(binding), time, elapsed);
    if (binding.postFunction) binding.postFunction->Execute(device, camera, time, elapsed);
    // Lights set up for this section are switched off so that the next one does not inherit them.
    if (autoLight) device->SetLightsNum(0);
    states.CloseContext();
  }
  device->SetLightsNum(0);
  device->Resolve(0x30007u);

  // The pointer is not tested here, so Render relies on an Init that returned true.
  auto* inverter = static_cast<ORV::AFX_EffectBased_DepthInverter*>(m_pDepthInverter);
  if (camera) inverter->SetCamera(*camera);
  inverter->SetInputDepthTexture(depthColour);
  if (colour) {
    // Binding the colour target alone takes the depth colour texture off the device's outputs
    // before the inverter reads it as input.
    targets.SetRenderTarget(&colour, 1, nullptr, 0);
    inverter->Render(device, camera, 0);
    device->ResolveTextureRender(1);
  }
  targets.CloseContext();

  if (IRenderFunction* post = GetPostFunction()) post->Execute(device, camera, time, elapsed);
  if (camera) camera->EndCameraUpdate();
  device->EndScene();
  // Comes after EndScene, so whatever samples the parameter from here on gets the completed
  // reflection.
  PublishShared(colour);
  return 1;
}

}  // namespace RenderLib
