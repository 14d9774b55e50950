// What the game flow's boot uses of the online layers: whether the online
// session object exists, the matchmaker's registration of the session's
// standard keys, the online-service system's custom server keys (each name
// once, under the next free key id) and the map from a track's online name
// to its index in the track database. The neighbours' slot holds them only
// while online play runs; without them nothing is registered.
#pragma once

#include <cstdint>

class IKD_OnlineServices {
 public:
  virtual ~IKD_OnlineServices() = default;
  virtual bool HasOnlineSession() = 0;
  virtual void RegisterSessionKeys() = 0;
  virtual void RegisterCustomServerKey(const char* name, int32_t type) = 0;
  virtual void MapTrackName(const char* onlineName, int32_t index) = 0;
};
