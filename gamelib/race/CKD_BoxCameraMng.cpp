/*
 * Builds a camera set from three parameter records held as members, then runs the child that the
 * scene index selects. The constructor fills the records and builds the children, Init gives them
 * their after-effects, and CreateBoxCamera loads their graphs. SetScene rebinds the resources but
 * only marks the activation as pending; the next Update carries it out and then writes the engine
 * camera. The holder is kept by pointer and read in both, so it must outlive their use.
 */
#include "gamelib/race/CKD_BoxCameraMng.h"

#include "engine/scene/Camera.h"
#include "gamelib/race/CKD_GameCameraFactory.h"
#include "libs/camera/CameraClassIds.h"
#include "orv/Hash.h"

namespace {
// Record order: the pit box, the paddock, the podium; scene indices differ.
const char* const kBoxCameraNames[CKD_BoxCameraMng::kScenes] = {"BoxCamera", "PaddockCamera", "PodiumCamera"};
}  // namespace

CKD_BoxCameraMng::CKD_BoxCameraMng(const char* boxAfx, const char* paddockAfx, const char* podiumAfx, float aspect)
    : m_fAspect(aspect) {
  // Needed before Build, so that the "BoxCamera" records can become box cameras.
  CKD_GameCameraFactory::InstallOnce();
  const char* afx[kScenes] = {boxAfx, paddockAfx, podiumAfx};
  for (int i = 0; i < kScenes; ++i) {
    cameralib::CKD_AnimatedCamera::SKD_Params& r = m_aoRecords[i];
    r.m_uiClassId = ORV::Hash32("BoxCamera");
    r.SetName(kBoxCameraNames[i]);
    r.m_fAspectRatio = aspect;
    r.m_iEasing = 6;
    // The scene's holder gives the clip distances.
    r.m_fNearPlane = r.m_fFarPlane = -1.0f;
    // The list points at the member records themselves, so they are not copied here.
    m_apRecordList[i] = &r;
    m_asAfxNames[i] = afx[i] ? afx[i] : "";
  }
  m_oRoot.m_uiClassId = cameralib::ClassIds::CameraMng();
  m_oRoot.SetName("Box Cameras");
  m_oRoot.m_fNearPlane = m_oRoot.m_fFarPlane = -1.0f;
  m_oRoot.psCameras = m_apRecordList;
  m_oRoot.uiCameraCount = kScenes;
  m_oRoot.uiCameraCapacity = kScenes;
  SetParams(&m_oRoot);
  Build();
}

CKD_BoxCameraMng::~CKD_BoxCameraMng() { DestroyChildren(); }

CKD_BoxCamera* CKD_BoxCameraMng::GetCamera(int scene) const {
  // Turns a scene index into a child index: scene 0, the paddock, is record 1, scene 1, the pit
  // box, is record 0, and the podium is 2 in both.
  static const int kRecordOfScene[kScenes] = {1, 0, 2};
  if (scene < 0 || scene >= kScenes) return nullptr;
  cameralib::CKD_Camera* c = GetChild(static_cast<uint32_t>(kRecordOfScene[scene]));
  // The class id is what justifies the static cast; a child of another class gives null.
  return c && c->GetClassId() == ORV::Hash32("BoxCamera") ? static_cast<CKD_BoxCamera*>(c) : nullptr;
}

CKD_BoxCamera* CKD_BoxCameraMng::GetCurrentAnimatedCamera() const { return GetCamera(m_iScene); }

void CKD_BoxCameraMng::Init(SKD_BoxSceneHolder* holder) {
  // The holder is replaced on every call, while the settings below are loaded on the first only.
  m_pHolder = holder;
  if (m_bInitialised) return;
  m_bInitialised = true;
  m_oAfx.SetWeather("Sunny");
  m_oAfx.LoadScript(kAfxScript, "Data");
  for (int i = 0; i < kScenes; ++i) {
    cameralib::CKD_Camera* c = GetChild(static_cast<uint32_t>(i));
    // A name the script does not hold leaves that camera's settings as they were.
    if (const auto* entry = m_oAfx.FindByName(m_asAfxNames[i].c_str())) m_oAfx.ApplyTo(entry, c->GetAfterEffects(0));
  }
  m_oAfx.Clear();
}

bool CKD_BoxCameraMng::CreateBoxCamera(const char* name, IObject* owner, const char* xmlFile, const char* scene) {
  auto* c = static_cast<CKD_BoxCamera*>(FindChild(name));
  if (!c || c->GetClassId() != ORV::Hash32("BoxCamera")) return false;
  c->SetOwner(owner);
  return c->LoadFromXML(xmlFile, scene);
}

void CKD_BoxCameraMng::SetScene(int index) {
  m_iScene = index;
  // All three let go, not just the previous one, before the new camera takes the shared engine
  // camera and lists.
  for (int i = 0; i < kScenes; ++i)
    if (CKD_BoxCamera* c = GetCamera(i)) {
      c->Unbind();
      c->ReleaseResources();
    }
  // Null for an index outside 0 to 2; nothing is bound then, and the selection becomes null.
  CKD_BoxCamera* current = GetCurrentAnimatedCamera();
  if (current && m_pHolder) {
    current->BindResources(m_pHolder->m_pAnimations, m_pHolder->m_pAnimators);
    current->BindCamera(m_pHolder->m_pCamera);
  }
  SelectCamera(current);
  m_bActivationPending = true;
}

void CKD_BoxCameraMng::Update(float dt) {
  if (!m_pHolder || !m_pHolder->m_pCamera) return;
  // Runs before the frame times are stored, so the deactivation sees the last frame's data and the
  // activation below sees this frame's.
  if (m_bActivationPending) Deactivate(m_oData);
  m_oData.m_fFrameTime = m_oData.m_fUnscaledFrameTime = dt;
  m_oData.m_uContext = 0;
  if (m_bActivationPending) {
    Activate(m_oData);
    m_bActivationPending = false;
  }
  cameralib::SKD_EngineCameraSetup s;
  s.m_pCamera = m_pHolder->m_pCamera;
  s.m_fDefaultNear = m_pHolder->m_fNear;
  s.m_fDefaultFar = m_pHolder->m_fFar;
  s.m_fReserved = m_pHolder->m_fReserved;
  s.m_fUnscaledFrameTime = dt;
  s.m_fFrameTime = dt;
  s.m_fAspect = m_fAspect;
  UpdateEngineCamera(s);
  // Set after the camera update, so it keeps the field of view found there but imposes the
  // holder's clip distances and the fixed aspect.
  m_pHolder->m_pCamera->SetProjPerspective(m_pHolder->m_pCamera->GetFOVDeg(), m_fAspect, m_pHolder->m_fNear,
                                            m_pHolder->m_fFar);
}
