/*
 * Adds one step to the base load: a helmet that cannot be hung under the body does not turn the
 * result false.
 */
#include "gamelib/vehicles/rider/RiderCharacter.h"

#include "engine/scene/Object3d.h"

bool RiderCharacter::Load(const char* const* names, unsigned count, ORV::CWorld* world, const char* animatorName) {
  const bool loaded = Character3D::Load(names, count, world, animatorName);
  ORV::CObject3d* body = GetNodeById(1);
  ORV::CObject3d* helmet = GetNodeById(2);
  if (loaded && body && helmet && !helmet->GetParent()) body->AddChild(helmet);
  return loaded;
}
