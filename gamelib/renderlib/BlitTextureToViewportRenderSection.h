// RenderLib::BlitTextureToViewportRenderSection: copies its input colour
// texture over the whole viewport (the last pass of a pipeline that draws
// into scene targets, or a debug view of any target).
#pragma once

#include "gamelib/renderlib/CWorldRenderSection.h"
#include "gamelib/renderlib/RenderLibClassIds.h"

namespace RenderLib {

class BlitTextureToViewportRenderSection : public CWorldRenderSection {
 public:
  static constexpr uint32_t kClassId = ClassId::BlitTextureToViewportRenderSection;
  unsigned GetClassId() const override { return kClassId; }
  int32_t Render(ORV::CRenderDevice* device, ORV::CCamera* camera, const std::vector<uint32_t>* visibility,
                 float time, float elapsed) override;
};

}  // namespace RenderLib
