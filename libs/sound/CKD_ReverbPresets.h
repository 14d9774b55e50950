// CKD_ReverbPresets: the rooms the audio configuration's reverb preset
// numbers name. The race picks one by the listener's view and whether it is
// in a tunnel; preset 0 is no room at all (the mix stays dry). Numbers
// outside the table are reported by the audio manager and heard as 0.
#pragma once

#include <cstdint>

#include "pl/audio/audio.h"

class CKD_ReverbPresets {
 public:
  enum : int32_t {
    kNone = 0,
    kHelmet = 1,          // the rider's own view: a small, close room
    kOpenAir = 2,         // behind the bike: sparse, far echoes
    kBroadcast = 3,       // a trackside camera: the grandstands answer
    kTunnelHelmet = 4,    // a tunnel from inside the helmet
    kTunnel = 5,          // a tunnel from behind the bike: a hard, long tube
    kTunnelBroadcast = 6, // a tunnel seen from a trackside camera
    kCount = 7
  };

  // The room of `preset`; false for 0 and for numbers outside the table.
  static bool Get(int32_t preset, pl::audio::Reverb* room);
};
