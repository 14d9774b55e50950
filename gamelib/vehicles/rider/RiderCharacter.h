// RiderCharacter: a rider figure of the podium and the pit box. It loads
// as any character and then hangs its second node (the helmet) under its
// first (the body) unless the helmet already has a parent.
#pragma once

#include "gamelib/vehicles/rider/Character3D.h"

class RiderCharacter : public GCharacter3D::Character3D {
 public:
  RiderCharacter() = default;
  ~RiderCharacter() override = default;
  RiderCharacter(const RiderCharacter&) = default;
  RiderCharacter& operator=(const RiderCharacter&) = default;

  bool Load(const char* const* names, unsigned count, ORV::CWorld* world, const char* animatorName) override;
};
