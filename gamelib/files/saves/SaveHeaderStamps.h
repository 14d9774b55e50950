// What a slot header's Stamp takes from the running game, one record per
// header kind. Each record arrives holding the header's current values; the
// header source overwrites what it knows.
#pragma once

#include <cstdint>

struct SKD_GhostStamp {
  int32_t trackId, riderId;
  bool flag;
  float lapTime;  // seconds
};
struct SKD_BikeSettingsStamp {
  int32_t trackId, teamId, weather;
  bool flag;
};
struct SKD_TelemetryStamp {
  int32_t trackId, riderId, teamId, weather;
};
struct SKD_WeekEndStamp {
  int32_t trackId, riderId, teamId, riderLevel, raceSession, weather;
};
struct SKD_ChampStamp {
  int32_t trackId, riderId, topRiders[3], teamId, eventId, riderLevel, raceSession, score;
};
