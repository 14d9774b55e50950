// IKD_HudOnlineSession: the one thing the HUD reads of the online session
// outside a race: the lobby timer, in milliseconds. The online play layer
// implements it over its session and puts it in the HUD's reach.
#pragma once

#include <cstdint>

class IKD_HudOnlineSession {
 public:
  virtual ~IKD_HudOnlineSession() {}
  virtual uint32_t GetLobbyTimerDuration() const = 0;
  // The current session, null while none exists.
  static IKD_HudOnlineSession*& Current();
};
