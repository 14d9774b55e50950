/*
 * Copies a world's animations and animators into lists of its own and lends these, with the engine
 * camera, to the box camera manager through one shared holder. Init comes first, as it hands over
 * the holder and loads the node graphs. SetScene then refreshes the lists before a camera is bound
 * to them, and Update drives the chosen camera. Walks and teleports go to the current scene's
 * camera.
 */
#include "gamelib/race/CKD_BoxCameraLink.h"

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/scene/World.h"

CKD_BoxCameraLink::CKD_BoxCameraLink() = default;

CKD_BoxCameraLink::~CKD_BoxCameraLink() {
  Unbind();
  SetAnimationWorld(nullptr);
}

void CKD_BoxCameraLink::Init(IObject* owner, ORV::CWorld* world, const char* box, const char* paddock,
                             const char* podium) {
  // Without a world the camera stays null, and the manager's Update does nothing until Bind
  // supplies one.
  m_oHolder.m_pCamera = world ? world->GetCurrentCamera() : nullptr;
  SetAnimationWorld(world);
  m_oManager.Init(&m_oHolder);
  m_oManager.CreateBoxCamera("PaddockCamera", owner, "Data\\PaddockCameraAnim.xml", paddock);
  m_oManager.CreateBoxCamera("BoxCamera", owner, "Data\\BoxCameraAnim.xml", box);
  m_oManager.CreateBoxCamera("PodiumCamera", owner, "Data\\PodiumCameraAnim.xml", podium);
}

void CKD_BoxCameraLink::SetAnimations(ORV::CAnimationManager* animations, ORV::CAnimatorManager* animators) {
  m_oHolder.m_pAnimations = animations;
  m_oHolder.m_pAnimators = animators;
}

void CKD_BoxCameraLink::SetAnimationWorld(ORV::CWorld* world) {
  m_pAnimationWorld = world;
  RefreshAnimations();
}

void CKD_BoxCameraLink::RefreshAnimations() {
  // Emptied first, so a repeated refresh adds no doubles.
  m_oAnimations.RemoveAll();
  m_oAnimators.RemoveAll();
  if (m_pAnimationWorld) {
    // The world keeps its animations as plain objects of the animation
    // and animator kinds.
    const ORV::CWorldAnimationList& animations = m_pAnimationWorld->GetAnimationManager();
    // The cast yields null for objects of another kind, which are skipped.
    for (unsigned i = 0; i < animations.GetSize(); ++i)
      if (auto* animation = dynamic_cast<ORV::CAnimation*>(animations.GetAt(i))) m_oAnimations.Add(animation);
    const ORV::CWorldAnimatorList& animators = m_pAnimationWorld->GetAnimatorManager();
    for (unsigned i = 0; i < animators.GetSize(); ++i)
      if (auto* animator = dynamic_cast<ORV::CAnimator*>(animators.GetAt(i))) m_oAnimators.Add(animator);
  }
  // Without a world the holder gets null, not pointers to the empty lists.
  SetAnimations(m_pAnimationWorld ? &m_oAnimations : nullptr, m_pAnimationWorld ? &m_oAnimators : nullptr);
}

void CKD_BoxCameraLink::SetScene(int32_t scene) {
  // The scene's animations were loaded since the last choice.
  RefreshAnimations();
  // Has to follow the refresh, because the manager binds the new camera to the holder's lists at
  // once.
  m_oManager.SetScene(scene);
}

void CKD_BoxCameraLink::Update(float dt) { m_oManager.Update(dt); }

void CKD_BoxCameraLink::Bind(ORV::CWorld* world) {
  // A null world, or one without a current camera, keeps the camera already held.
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
