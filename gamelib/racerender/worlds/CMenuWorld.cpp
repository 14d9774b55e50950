/*
 * Sets up, updates and clears the world behind the menu and box scenes. Initialize makes the world
 * camera and then, when both preview textures and a viewport are there, a pair of preview cameras.
 * Update hands fixed shadow numbers to the shadow controller before the base class runs. Render
 * passes the environment's background to the device as its clear colour, and ClearSceneTargets
 * fills the scene colour with whatever clear colour the device then holds.
 */
#include "gamelib/racerender/worlds/CMenuWorld.h"

#include "engine/render/DX9DisplayBuffer.h"
#include "engine/render/RenderDevice.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/ColoredLight.h"
#include "gamelib/race/CKD_ShadowController.h"
#include "gamelib/racerender/worlds/RaceRenderClassIds.h"
#include "gamelib/renderlib/RenderTargetInterface.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "orv/ClassIds.h"
#include "orv/Memory.h"

namespace ORV {

namespace {
// The preview targets of the bike previews.
constexpr int32_t kMenuPreviewTargetA = 5;
constexpr int32_t kMenuPreviewTargetB = 6;
// The scene colour, depth and depth colour the box scenes draw into.
constexpr int32_t kMenuSceneColour = 1;
constexpr int32_t kMenuSceneDepth = 3;
constexpr int32_t kMenuSceneDepthColour = 4;
}  // namespace

CMenuWorld::CMenuWorld() {
  // A missing or malformed file keeps the defaults.
  m_oBoxSettings.ReadFromFile();
}

CMenuWorld::~CMenuWorld() {
  // The preview references go first, so that ProcessReleases runs after this world has let go of
  // them.
  ReleasePreview();
  CRaceResourceHelper::GetInstance().ProcessReleases();
}

CWorld* CMenuWorld::Create() { return GMemNew<CMenuWorld>(gmem, __FILE__, __LINE__, __func__); }

unsigned CMenuWorld::GetClassId() const { return RaceRender::ClassId::CMenuWorld; }

void CMenuWorld::ReleasePreview() {
  for (CCamera** c : {&m_pPreviewCamera, &m_pPreviewCopy}) {
    if (*c) (*c)->Release();
    *c = nullptr;
  }
  for (ITexture** t : {&m_pPreviewA, &m_pPreviewB}) {
    if (*t) (*t)->Release();
    *t = nullptr;
  }
}

eWorldResult CMenuWorld::Initialize() {
  const eWorldResult result = Base3dWorld::Initialize();
  CEngine* engine = GetEngine();
  if (CRenderDevice* device = engine ? engine->GetRenderDevice() : nullptr)
    device->SetGlobalAmbient(GColor(255, 255, 255, 255));
  RenderLib::RenderTargetInterface* targets = GetRenderTargets();
  const RenderLib::Viewport* v = targets ? targets->GetViewport() : nullptr;
  if (auto* camera = static_cast<CCamera*>(CObjects3dManager::Create(ClassId::CCamera))) {
    camera->SetName(TString<char>("Worldtemp"));
    if (v) camera->SetViewport(v->x, v->y, v->width, v->height);
    SetCurrentCamera(camera);
    camera->Release();
  }
  // On a repeated Initialize the old cameras and textures are let go before the members are
  // overwritten, which would otherwise leak their references.
  ReleasePreview();
  m_pPreviewA = targets ? targets->GetTexture(kMenuPreviewTargetA) : nullptr;
  m_pPreviewB = targets ? targets->GetTexture(kMenuPreviewTargetB) : nullptr;
  if (m_pPreviewA) m_pPreviewA->AddRef();
  if (m_pPreviewB) m_pPreviewB->AddRef();
  // The previews need both textures and the viewport. Stopping here leaves both cameras null, so
  // users of GetPreviewCamera must check, while a texture that was found stays held until
  // ReleasePreview.
  if (!m_pPreviewA || !m_pPreviewB || !v) return result;
  m_pPreviewCamera = static_cast<CCamera*>(CObjects3dManager::Create(ClassId::CCamera));
  m_pPreviewCopy = static_cast<CCamera*>(CObjects3dManager::Create(ClassId::CCamera));
  if (m_pPreviewCamera) {
    // The preview is square, its side taken from the viewport's height: a 1280 by 720 viewport
    // gives 720 by 720, which matches the aspect ratio of 1 below.
    const uint32_t side = v->height;
    m_pPreviewCamera->SetViewport(0, 0, side, side);
    m_pPreviewCamera->SetProjPerspective(90.0f, 1.0f, 0.05f, 50.0f);
    if (m_pPreviewCopy) m_pPreviewCamera->Copy(*m_pPreviewCopy, nullptr);
  }
  return result;
}

void CMenuWorld::WriteBoxShadowRange(RenderLib::SceneEnvSettings::SShadowParams& p) {
  p.fNearPlaneDist = 0.0f;
  p.fFarPlaneDist = 250.0f;
  p.fAdjustFactor = 1.0f;
  p.fConstDepthBias = 0.03f;
  p.fStartDepthBias = 5.0f;
  p.fEndDepthBias = 3.0f;
  p.fAdjustedFarPlaneDist = 250.0f;
  p.fAdjustedNearPlaneDist = 0.0f;
}

eWorldResult CMenuWorld::Update(float& time, float& elapsed) {
  // The numbers are rewritten before each base update, so other values put into the write
  // parameters do not last past the next update. Without a manager or a controller only the base
  // update runs.
  if (CThreadManager* manager = GetThreadManager())
    if (CKD_ShadowController* shadows = CKD_ShadowController::GetInstance(*manager))
      WriteBoxShadowRange(shadows->GetWriteParams());
  return Base3dWorld::Update(time, elapsed);
}

eWorldResult CMenuWorld::Render(CRenderDevice* device, float& time, float& elapsed) {
  // The shadow-map section takes the environment's shadow settings once it
  // exists; until then the world draws without shadows.
  // A scene's environment gives the background its scenes clear to;
  // without one the device keeps its colour.
  if (device && !GetEnvironmentPath().empty())
    device->SetClearColor(GColor(GetEnvironment().m_sSky.BackgroundColorViewport));
  return Base3dWorld::Render(device, time, elapsed);
}

int32_t CMenuWorld::ClearSceneTargets(CRenderDevice* device) {
  RenderLib::RenderTargetInterface* targets = GetRenderTargets();
  if (!device || !targets) return 1;
  CRenderDeviceTargetContext context(device);
  ITexture* colour[2] = {targets->GetTexture(kMenuSceneColour), targets->GetTexture(kMenuSceneDepthColour)};
  auto* depth = dynamic_cast<IDepthStencil*>(targets->GetTexture(kMenuSceneDepth));
  if (colour[0]) {
    // The count of 1 binds only the first entry of the array, together with the depth; the second
    // target is cleared by its own pass below.
    context.SetRenderTarget(colour, 1, depth, 0);
    device->ClearRenderTarget(7, device->GetClearColor(), 1.0f, 0);
  }
  // The depth colour the mesh effects write beside the colour: far.
  if (colour[1]) {
    context.SetRenderTarget(&colour[1], 1, nullptr, 0);
    device->ClearRenderTarget(7, GColor(255, 255, 255, 255), 1.0f, 0);
  }
  return 1;
}

bool CMenuWorld::SetupSunLight(const char* lightName) {
  ResolveLights();
  // A null and an empty name both mean the dynamic light. When the light is missing or is not a
  // CColoredLight, the cast gives null and nothing is changed.
  CObject3d* light = lightName && *lightName ? FindDirectionalLight(lightName) : GetDynamicLight();
  auto* coloured = dynamic_cast<CColoredLight*>(light);
  if (!coloured) return false;
  const GColor white(0xFFFFFFFFu);
  coloured->SetColors(white, white, white);
  coloured->NotifyMatrixChanged();
  return true;
}

}  // namespace ORV
