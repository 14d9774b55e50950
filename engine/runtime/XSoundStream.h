// ORV::CXSoundStream: a streamed sound (music): the 2D gains without pan.
#pragma once

#include "engine/runtime/XSound2D.h"

namespace ORV {

class ORV_API CXSoundStream : public CXSound2D {
 public:
  static constexpr unsigned kClassId = 0x2858F895;
  static ISound* Create();
  unsigned GetClassId() const override { return kClassId; }
  int Update() override;
};

}  // namespace ORV
