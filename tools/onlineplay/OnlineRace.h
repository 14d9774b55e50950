// onlineplay's race: the quick race of the sample database for the
// session's racers, turned into an online race over the online session
// (bike i is the i-th racer of the matchmaker's list), each local bike
// driven by the race's autopilot from the green light.
#pragma once

#include <functional>

namespace ONLINE {
class OnlineSessionBase;
}

struct OnlineRaceOptions {
  const char* track = "TestRing";
  int laps = 1;
  // A client stalls (neither steps nor hears the network) when the host's
  // start times arrive until past the start moment they name: a machine
  // stalled while loading.
  bool stallBeforeStart = false;
};

enum class OnlineRaceEnd { kFailed, kOver, kDropped };

// Steps the race, calling pump (the online manager's frame) before each
// frame, until the race is over, the session is lost (kDropped) or
// expired() says so; prints the standings. kFailed when the race could not
// be built or did not end.
OnlineRaceEnd RunOnlineRace(ONLINE::OnlineSessionBase& session, const OnlineRaceOptions& options,
                            const std::function<void()>& pump, const std::function<bool()>& expired);
