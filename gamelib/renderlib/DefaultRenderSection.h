// RenderLib::DefaultRenderSection: the plain mesh pass. Each frame it asks
// its plug-in for the render list of the visible objects and draws it,
// with the section's low-resolution material when it has one, forcing the
// models' low-quality levels around the draw when low-quality models are
// on. Nothing is drawn while its objects have changed and the plug-in has
// not rebuilt its records.
#pragma once

#include "gamelib/renderlib/CWorldRenderSection.h"
#include "gamelib/renderlib/RenderLibClassIds.h"

namespace RenderLib {

class DefaultRenderSection : public CWorldRenderSection {
 public:
  static constexpr uint32_t kClassId = ClassId::DefaultRenderSection;
  unsigned GetClassId() const override { return kClassId; }
  int32_t Render(ORV::CRenderDevice* device, ORV::CCamera* camera, const std::vector<uint32_t>* visibility,
                 float time, float elapsed) override;
};

}  // namespace RenderLib
