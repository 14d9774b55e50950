// RenderLib::SkyboxRenderSection: the sky dome. Its first object is drawn
// around the camera, scaled to the environment's far distance, raised by
// the environment's vertical offset and turned by its rotation, with the
// camera's far plane pushed out to that distance for the draw. A
// reflection section draws it once more mirrored below the camera.
#pragma once

#include "gamelib/renderlib/DefaultRenderSection.h"

namespace RenderLib {

class SkyboxRenderSection : public DefaultRenderSection {
 public:
  static constexpr uint32_t kClassId = ClassId::SkyboxRenderSection;
  unsigned GetClassId() const override { return kClassId; }
  int32_t Render(ORV::CRenderDevice* device, ORV::CCamera* camera, const std::vector<uint32_t>* visibility,
                 float time, float elapsed) override;
};

}  // namespace RenderLib
