/*
 * Turns node names into graph nodes for the base camera's moves, failing on unknown names, and
 * forwards animation codes to the owner.
 */
#include "gamelib/race/CKD_BoxCamera.h"

#include "libs/genericlib/IObject.h"

void CKD_BoxCamera::OnAnimationEvent(int code) {
  if (m_pOwner) m_pOwner->NotifyListeners(code, 0);
}

bool CKD_BoxCamera::WalkTo(const char* node) {
  const CKD_Node* n = FindNode(node);
  return n && BeginWalkTo(n);
}

bool CKD_BoxCamera::TeleportTo(const char* node) {
  const CKD_Node* n = FindNode(node);
  return n && cameralib::CKD_AnimatedCamera::TeleportTo(n);
}
