// CKD_MobObjCone: a traffic cone. Five vertices, a square base and the
// apex, the centre of mass at 30 % of the height; a bike's hull edges
// knock it over.
#pragma once

#include "gamelib/vehicles/mobobj/CKD_MobObj.h"

class CKD_MobObjCone : public CKD_MobObj {
 public:
  CKD_MobObjCone() : CKD_MobObj(kCone, 5) {}

  int Setup(ORV::CObject3d* object, const ORV::GVector3& scale, const ORV::GQuaternion& orientation,
            const ORV::GVector3& unused, const ORV::GVector3& position, const ORV::GVector3& boxMin,
            const ORV::GVector3& boxMax) override;
  void ApplyForces(float dt, float friction) override;
  bool CheckCollWithCarAndApplyImpulse(CKD_PhysicsComponent& bike, float dt, float restitution) override;
  int Edges(int i, const int*& joined) const override;
};
