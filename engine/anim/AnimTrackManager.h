// ORV::CAnimTrackManager: a list of tracks, and creation of tracks by class
// id through TRegistry<IAnimTrack>.
#pragma once

#include "engine/anim/AnimTrack.h"
#include "orv/Manager.h"

namespace ORV {

class ORV_API CAnimTrackManager : public TManager<IAnimTrack> {
 public:
  // A new track of the registered class (one reference); null for an id
  // the registry does not hold, or without memory.
  static IAnimTrack* Create(unsigned int classId);
};

}  // namespace ORV
