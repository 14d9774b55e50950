// CKD_VideoSystemLink: the shell's video players (IKD_VideoSystem) made by
// the engine's video manager. Each player the shell gets wraps one engine
// player and holds its reference: the shell's Release drops it, and the
// wrapper goes with it. A player the engine has not opened a movie on
// reports itself stopped, as the shell's status codes know no other state.
// The engine's audio device runs the playing videos (their clock and their
// drawing): without one no player is made, and a page waiting on a movie
// moves on as when it is missing.
#pragma once

#include "gamelib/shell/adapters/IKD_VideoPlayer.h"

namespace ORV {
class CEngine;
}

class CKD_VideoSystemLink : public IKD_VideoSystem {
 public:
  explicit CKD_VideoSystemLink(ORV::CEngine* engine) : m_poEngine(engine) {}
  IKD_VideoPlayer* CreatePlayer(uint32_t classId) override;

 private:
  ORV::CEngine* m_poEngine;
};
