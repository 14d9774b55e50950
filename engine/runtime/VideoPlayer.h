// ORV::IVideoPlayer: what the audio device needs of a video player (the
// players themselves come with the video device): a per-frame update on the
// update side and a picture drawn on the render side.
#pragma once

#include "orv/Object.h"

namespace ORV {

class CRenderDevice;

class ORV_API IVideoPlayer : public Object {
 public:
  virtual void Update() = 0;
  virtual void Render(CRenderDevice* device) = 0;
};

}  // namespace ORV
