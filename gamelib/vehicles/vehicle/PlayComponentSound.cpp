// The play component's collision sounds.
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/physics/IKD_RaceVehicle.h"

namespace play_sound {
// The impact kind of a knocked-over track object.
constexpr int kImpactKind = 20;
}  // namespace play_sound

void CKD_PlayComponent::PlayCollisionSound(const ORV::GVector3& position, float strength, int flag) {
  (void)flag;
  if (!m_pOwner) return;
  if (IKD_CollisionSound* sound = m_pOwner->GetCollisionSound())
    sound->QueueImpact(play_sound::kImpactKind, position, strength);
}
