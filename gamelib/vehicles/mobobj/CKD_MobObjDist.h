// CKD_MobObjDist: a box-shaped track object (a box or a barrier). Eight
// corner vertices; the bike's wheels push it first, its hull edges next.
// Spun fast on the ground it slows by impulses against the spin.
#pragma once

#include "gamelib/vehicles/mobobj/CKD_MobObj.h"

class CKD_MobObjDist : public CKD_MobObj {
 public:
  CKD_MobObjDist() : CKD_MobObj(kBox, 8) {}

  int Setup(ORV::CObject3d* object, const ORV::GVector3& scale, const ORV::GQuaternion& orientation,
            const ORV::GVector3& unused, const ORV::GVector3& position, const ORV::GVector3& boxMin,
            const ORV::GVector3& boxMax) override;
  void ApplyForces(float dt, float friction) override;
  bool CheckCollWithCarAndApplyImpulse(CKD_PhysicsComponent& bike, float dt, float restitution) override;
  int Edges(int i, const int*& joined) const override;
};
