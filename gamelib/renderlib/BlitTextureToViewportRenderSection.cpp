/*
 * Draws the input colour texture as one untinted, linearly filtered quad over the full 0..1 range,
 * using neither camera, visibility nor time.
 */
#include "gamelib/renderlib/BlitTextureToViewportRenderSection.h"

#include "gamelib/renderlib/DrawScreenQuad.h"

namespace RenderLib {

int32_t BlitTextureToViewportRenderSection::Render(ORV::CRenderDevice* device, ORV::CCamera*,
                                                   const std::vector<uint32_t>*, float, float) {
  // A disabled section draws nothing but still returns 1.
  if (!IsRenderEnabled()) return 1;
  DrawScreenQuad(device, GetTargets().inputColour, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f,
                 ORV::GColor(0xFFFFFFFFu), ORV::TEXFILTER_LINEAR, ORV::TEXFILTER_LINEAR);
  return 1;
}

}  // namespace RenderLib
