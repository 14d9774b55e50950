/*
 * Fills the environment cube with sections drawn through a callback, once per requested face.
 * Update starts a task that lists the static objects each face sees. Synchronize swaps the two
 * copies of centre and mask and turns those lists into flags, and Render has the cube manager call
 * RenderFace, which reads the flags. The static object range is found in Synchronize, so no
 * visibility task starts before the first synchronisation that finds it. SetCenter and SetFaceMask
 * touch the write copy alone, while Render and RenderFace use the read copy.
 */
#include "gamelib/renderlib/CEnvMapScene.h"

#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/PVSWorld.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/renderlib/CWorldRenderSection.h"
#include "gamelib/renderlib/IRenderFunction.h"
#include "gamelib/renderlib/PVSRenderSection.h"
#include "gamelib/renderlib/RenderLibClassIds.h"
#include "orv/ClassIds.h"

namespace RenderLib {

namespace {

// The cube's faces: looking from the centre along +X, -X, +Y, -Y, +Z, -Z.
const float kEnvFaceDirections[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
// The Y faces take a Z axis as up, because a Y up vector would be parallel to their view direction
// and leave LookAt without a defined roll.
const float kEnvFaceUps[6][3] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
constexpr float kEnvCentreExtent = 0.05f;
constexpr float kEnvBackDistance = 50.0f;

// Static scenery a face draws: objects with bounds, none of them instanced.
bool EnvFaceDraws(const ORV::CObject3d* object) {
  // An object without a mesh array still passes; a single mesh with an instance buffer rules the
  // whole object out.
  if (!object || !object->GetLocalBoundingBox()) return false;
  if (const ORV::CGrowableArray<ORV::CMesh*>* meshes = object->GetMeshArray())
    for (unsigned m = 0; m < meshes->size(); ++m)
      if ((*meshes)[m] && (*meshes)[m]->GetInstanceBuffer()) return false;
  return true;
}

}  // namespace

CEnvMapScene::CEnvMapScene() {
  const ORV::GMatrix identity(ORV::IdentityFlag);
  m_aoCentre[0] = ORV::COOBoundingBox(identity, 2 * kEnvCentreExtent, 2 * kEnvCentreExtent, 2 * kEnvCentreExtent);
  m_aoCentre[1] = m_aoCentre[0];
}

CEnvMapScene::~CEnvMapScene() {
  m_oCube.Uninitialize();
  if (m_pFaceCamera) m_pFaceCamera->Release();
  m_pFaceCamera = nullptr;
}

unsigned CEnvMapScene::GetClassId() const { return EnvMapSceneClassId(); }

bool CEnvMapScene::Init(ORV::CRenderDevice* device, ORV::CThreadManager* manager, RenderTargetInterface* targets,
                        Base3dWorld* world) {
  if (!CWorldScene::Init(device, manager, targets, world) || !targets) return false;
  auto* cube = dynamic_cast<ORV::ICubeTexture*>(targets->GetTexture(kEnvCube));
  auto* depth = dynamic_cast<ORV::IDepthStencil*>(targets->GetTexture(kEnvDepth));
  // The depth target is handed on unchecked, so it may be null here; a missing cube ends the
  // set-up.
  if (!cube || !m_oCube.Initialize(device, cube, depth)) return false;
  m_oCube.SetRenderToFaceCallback(&CEnvMapScene::RenderFace, this);
  m_oCube.TempGetConfig().m_fBackClippingDistance = kEnvBackDistance;
  // A repeated Init keeps the camera it already has, so only one reference is ever held for the
  // destructor to release.
  if (!m_pFaceCamera)
    m_pFaceCamera = static_cast<ORV::CCamera*>(ORV::CObjects3dManager::Create(ORV::ClassId::CCamera));
  if (m_pFaceCamera) {
    const unsigned edge = cube->GetWidth(0);
    m_pFaceCamera->SetViewport(0, 0, edge, edge);
    m_pFaceCamera->SetLocalMatrix(ORV::GMatrix(ORV::IdentityFlag));
    // Six square 90 degree views meet edge to edge and cover every direction. The far plane equals
    // the cube's back clipping distance, so visibility reaches as far as the drawing does.
    m_pFaceCamera->SetProjPerspective(90.0f, 1.0f, 0.05f, kEnvBackDistance);
  }
  m_auFaceMask[0] = m_auFaceMask[1] = kAllFaces;
  // A first index of -1 means the range is unknown, which makes the next Synchronize look for it.
  m_iFirst = m_iLast = -1;
  m_uWrite = 0;
  m_uRead = 1;
  return true;
}

void CEnvMapScene::SetCenter(const ORV::GVector3& position) {
  // Only the translation is set; the faces keep to the world axes however the centre moves.
  ORV::GMatrix frame(ORV::IdentityFlag);
  frame.SetTranslation(position);
  m_aoCentre[m_uWrite].SetFrame(frame);
}

int32_t CEnvMapScene::Update(float& time, float& elapsed) {
  if (GetFlags() & 1u) CWorldScene::Update(time, elapsed);
  Base3dWorld* world = GetWorld();
  // The task is started whatever the flag tested above says, but it needs a source world and a
  // known range.
  if (world && world->GetSourceWorld() && m_iFirst >= 0) world->RunTask(&CEnvMapScene::FaceVisibilityTask, this);
  return 1;
}

void CEnvMapScene::FaceVisibilityTask(void* self) { static_cast<CEnvMapScene*>(self)->RunFaceVisibility(); }

// Runs as a task of the world and fills m_aoFaceList for the faces in the write mask. The one
// camera and m_oVisible are reused from face to face, so the faces must be worked through one
// after the other.
void CEnvMapScene::RunFaceVisibility() {
  Base3dWorld* world = GetWorld();
  auto* source = world ? dynamic_cast<ORV::CPVSWorld*>(world->GetSourceWorld()) : nullptr;
  if (!m_pFaceCamera || !source || m_iFirst < 0) return;
  const ORV::CObjects3dManager& objects = source->GetObjects3dManager();
  const ORV::GVector3 centre = m_aoCentre[m_uWrite].GetFrame().GetTranslation();
  for (unsigned face = 0; face < 6; ++face) {
    // A face left out keeps its old list; Synchronize doesn't read it while the face is out of the
    // mask.
    if (!(m_auFaceMask[m_uWrite] & (1u << face))) continue;
    const float* d = kEnvFaceDirections[face];
    const float* u = kEnvFaceUps[face];
    ORV::GMatrix frame;
    frame.LookAt(centre, ORV::GVector3(centre.x + d[0], centre.y + d[1], centre.z + d[2]),
                 ORV::GVector3(u[0], u[1], u[2]));
    m_pFaceCamera->SetLocalMatrix(frame);
    m_oVisible.clear();
    source->ComputeVisibilityRangeEx(m_pFaceCamera, static_cast<unsigned>(m_iFirst), static_cast<unsigned>(m_iLast),
                                     0, m_oVisible);
    std::vector<uint32_t>& list = m_aoFaceList[face];
    list.clear();
    for (unsigned i = 0; i < m_oVisible.size(); ++i)
      if (EnvFaceDraws(objects.GetAt(m_oVisible[i]))) list.push_back(m_oVisible[i]);
  }
}

void CEnvMapScene::ClearFaces() {
  // Forgetting the range makes Synchronize search again once there is a source world.
  m_iFirst = m_iLast = -1;
  for (unsigned face = 0; face < 6; ++face) {
    m_aoFaceList[face].clear();
    m_aoFaceFlags[face].clear();
  }
}

void CEnvMapScene::FlagAllScenery(uint32_t mask) {
  ORV::CWorld* source = GetWorld() ? GetWorld()->GetSourceWorld() : nullptr;
  if (!source || m_iFirst < 0) return;
  const ORV::CObjects3dManager& objects = source->GetObjects3dManager();
  for (unsigned face = 0; face < 6; ++face) {
    // Faces in the mask already have flags from their own lists; the others may hold flags from an
    // older centre.
    if (mask & (1u << face)) continue;
    std::vector<uint32_t>& flags = m_aoFaceFlags[face];
    for (size_t i = 0; i < flags.size(); ++i) {
      // The sum is taken in 64 bits and checked against the object count, so a range reaching past
      // the manager's end yields 0 flags instead of a bad access.
      const uint64_t at = static_cast<uint64_t>(m_iFirst) + i;
      flags[i] = at < objects.GetSize() && EnvFaceDraws(objects.GetAt(static_cast<unsigned>(at))) ? 1u : 0u;
    }
  }
}

void CEnvMapScene::Synchronize() {
  if (!GetCommandThread()) return;
  CWorldScene::Synchronize();
  std::swap(m_uWrite, m_uRead);
  // The new write copy starts from the newest values, so a setter not called this frame keeps its
  // effect. Without this, a mask of 0x03 set once would give way to the older 0x3F at the next
  // swap.
  m_auFaceMask[m_uWrite] = m_auFaceMask[m_uRead];
  m_aoCentre[m_uWrite] = m_aoCentre[m_uRead];
  ORV::CWorld* source = GetWorld() ? GetWorld()->GetSourceWorld() : nullptr;
  if (!source) {
    ClearFaces();
    return;
  }
  if (m_iFirst < 0) PVSRenderSection::FindCategoryRange(source, "Static", m_iFirst, m_iLast);
  if (m_iFirst < 0) return;
  // Both ends belong to the range: 10 to 14 gives 5 flags, and object 12 sets flag 2.
  const size_t count = static_cast<size_t>(m_iLast - m_iFirst + 1);
  for (unsigned face = 0; face < 6; ++face) {
    std::vector<uint32_t>& flags = m_aoFaceFlags[face];
    if (flags.size() != count) flags.assign(count, 0);
    if (!(m_auFaceMask[m_uRead] & (1u << face))) continue;
    std::fill(flags.begin(), flags.end(), 0u);
    for (uint32_t index : m_aoFaceList[face]) {
      // Signed arithmetic turns an index below the range into a negative number, which the test
      // below drops.
      const int64_t at = static_cast<int64_t>(index) - m_iFirst;
      if (at >= 0 && static_cast<size_t>(at) < count) flags[static_cast<size_t>(at)] = 1;
    }
  }
}

int32_t CEnvMapScene::Render(ORV::CRenderDevice* device, float& time, float& elapsed) {
  if (!(GetFlags() & 2u) || !device) return 1;
  if (IsVisibilityDirty()) TestVisibility(nullptr);
  // Kept for RenderFace, whose callback signature carries no time.
  m_fTime = time;
  m_fElapsed = elapsed;
  ORV::CCubeMapManager::SConfig& config = m_oCube.TempGetConfig();
  uint32_t mask = m_auFaceMask[m_uRead];
  // Remembers that requested faces were skipped. When the cube is read again with a mask of 0x03,
  // faces 2 to 5 have no fresh lists, so they get all their scenery flagged and the mask becomes
  // 0x3F for this one frame.
  if (!m_bCubeRead) {
    m_bFacesLeftOut = m_bFacesLeftOut || mask != 0;
    mask = 0;
  } else if (m_bFacesLeftOut) {
    FlagAllScenery(mask);
    mask = kAllFaces;
    m_bFacesLeftOut = false;
  }
  for (unsigned face = 0; face < 6; ++face)
    config.m_abRenderFace[face] = config.m_abClearFace[face] = (mask >> face) & 1u;
  if (Base3dWorld* world = GetWorld()) config.m_uClearColor = world->GetEnvironment().m_sSky.BackgroundColorViewport;
  ORV::CCamera* camera = GetRenderCamera();
  if (IRenderFunction* pre = GetPreFunction()) pre->Execute(device, camera, time, elapsed);
  if (mask) {
    // The manager gets an empty object list because RenderFace does the drawing from the scene's
    // sections.
    ORV::CObjects3dManager none;
    m_oCube.Render(device, none, m_aoCentre[m_uRead]);
  }
  if (IRenderFunction* post = GetPostFunction()) post->Execute(device, camera, time, elapsed);
  return 1;
}

void CEnvMapScene::RenderFace(ORV::CRenderDeviceStateContext&, const ORV::CCamera* camera,
                              const ORV::CObjects3dManager&, const ORV::CFrustum&, unsigned face, void* self) {
  auto* scene = static_cast<CEnvMapScene*>(self);
  // Render has already tried to refresh the visibility; if it is still dirty, the face draws no
  // section.
  if (scene->IsVisibilityDirty()) return;
  ORV::CRenderDevice* device = scene->GetDevice();
  auto* faceCamera = const_cast<ORV::CCamera*>(camera);
  if (!device || !faceCamera) return;
  // Tests again for this face's camera, before the loop asks for the visibility of sections that
  // are not PVS ones.
  scene->TestVisibility(faceCamera);
  for (SectionBinding& binding : scene->Bindings()) {
    CWorldRenderSection* section = binding.section;
    if (!section || !(binding.flags & 2u)) continue;
    const bool pvs = section->GetClassId() == ClassId::EnvmapPVSRenderSection;
    if (pvs && !scene->HasStaticRange()) continue;
    const bool autoLight = LightSection(device, section);
    ORV::CRenderDeviceStateContext& states = section->GetStateContext();
    states.OpenContext(device);
    section->ApplyRenderStates();
    const std::vector<uint32_t>* visibility =
        pvs ? &scene->m_aoFaceFlags[face % 6] : scene->SectionVisibility(binding);
    // The section's own culling setting is saved here and put back after the draw, so the
    // inversion lasts for this face alone.
    const bool inverted = section->GetInvertCulling();
    section->SetInvertCulling(true);
    if (binding.preFunction) binding.preFunction->Execute(device, faceCamera, scene->m_fTime, scene->m_fElapsed);
    section->Render(device, faceCamera, visibility, scene->m_fTime, scene->m_fElapsed);
    if (binding.postFunction) binding.postFunction->Execute(device, faceCamera, scene->m_fTime, scene->m_fElapsed);
    section->SetInvertCulling(inverted);
    // Lights set up by LightSection are taken off again so they don't carry over to the next
    // section.
    if (autoLight) device->SetLightsNum(0);
    states.CloseContext();
  }
}

}  // namespace RenderLib
