#include "gamelib/race/CKD_BoxCameraLink.h"

#include "engine/scene/World.h"

CKD_BoxCameraLink::CKD_BoxCameraLink() = default;

CKD_BoxCameraLink::~CKD_BoxCameraLink() { Unbind(); }

void CKD_BoxCameraLink::Init(IObject* owner, ORV::CWorld* world, const char* box, const char* paddock,
                             const char* podium) {
  m_oHolder.m_pCamera = world ? world->GetCurrentCamera() : nullptr;
  m_oManager.Init(&m_oHolder);
  m_oManager.CreateBoxCamera("PaddockCamera", owner, "Data\\PaddockCameraAnim.xml", paddock);
  m_oManager.CreateBoxCamera("BoxCamera", owner, "Data\\BoxCameraAnim.xml", box);
  m_oManager.CreateBoxCamera("PodiumCamera", owner, "Data\\PodiumCameraAnim.xml", podium);
}

void CKD_BoxCameraLink::SetAnimations(ORV::CAnimationManager* animations, ORV::CAnimatorManager* animators) {
  m_oHolder.m_pAnimations = animations;
  m_oHolder.m_pAnimators = animators;
}

void CKD_BoxCameraLink::SetScene(int32_t scene) { m_oManager.SetScene(scene); }

void CKD_BoxCameraLink::Update(float dt) { m_oManager.Update(dt); }

void CKD_BoxCameraLink::Bind(ORV::CWorld* world) {
  if (world && world->GetCurrentCamera()) m_oHolder.m_pCamera = world->GetCurrentCamera();
  if (CKD_BoxCamera* camera = m_oManager.GetCurrentAnimatedCamera()) camera->BindCamera(m_oHolder.m_pCamera);
}

void CKD_BoxCameraLink::Unbind() {
  if (CKD_BoxCamera* camera = m_oManager.GetCurrentAnimatedCamera()) camera->Unbind();
}

bool CKD_BoxCameraLink::WalkTo(const char* node) {
  CKD_BoxCamera* camera = m_oManager.GetCurrentAnimatedCamera();
  return camera && camera->HasActiveNode() && camera->WalkTo(node);
}

bool CKD_BoxCameraLink::TeleportTo(const char* node) {
  CKD_BoxCamera* camera = m_oManager.GetCurrentAnimatedCamera();
  return camera && camera->HasActiveNode() && camera->TeleportTo(node);
}
