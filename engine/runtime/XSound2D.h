// ORV::CXSound2D: a sound without position: volume and pan make its gains.
#pragma once

#include "engine/runtime/XSound.h"

namespace ORV {

class ORV_API CXSound2D : public CXSound {
 public:
  static constexpr unsigned kClassId = 0xD6B59453;
  static ISound* Create();
  unsigned GetClassId() const override { return kClassId; }
  int Update() override;

 protected:
  // The gains from volume and pan, applied while the cue or wave can take them.
  void UpdateGains(float pan);
};

}  // namespace ORV
