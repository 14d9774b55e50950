// ORV::CVideoManager: video players by class id through the video player
// class registry (TRegistry<IVideoPlayer>), which RegisterVideoPlayerClasses
// fills with CDX9VideoPlayer.
#pragma once

#include "engine/runtime/VideoPlayer.h"

namespace ORV {

class ORV_API CVideoManager {
 public:
  // A new player (one reference), or null for an unknown class id.
  static IVideoPlayer* Create(unsigned classId);
};

ORV_API void RegisterVideoPlayerClasses();

}  // namespace ORV
