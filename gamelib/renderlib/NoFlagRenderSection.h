// RenderLib::NoFlagRenderSection: the world's own pass for objects that no
// section of the pipeline claims. It draws them blended over the scene by
// a level that steps by 5 every frame (0 to 250, then round again), so an
// object the pipeline forgot blinks where it stands instead of vanishing.
#pragma once

#include "gamelib/renderlib/CWorldRenderSection.h"
#include "gamelib/renderlib/RenderLibClassIds.h"

namespace RenderLib {

class NoFlagRenderSection : public CWorldRenderSection {
 public:
  static constexpr uint32_t kClassId = ClassId::NoFlagRenderSection;
  unsigned GetClassId() const override { return kClassId; }
  int32_t Render(ORV::CRenderDevice* device, ORV::CCamera* camera, const std::vector<uint32_t>* visibility,
                 float time, float elapsed) override;
  uint32_t GetBlinkLevel() const { return m_uBlinkLevel; }

 private:
  uint32_t m_uBlinkLevel = 0;
};

}  // namespace RenderLib
