// racesim's online mode: two copies on one machine race each other over the
// loopback stand-in session, one bike each (the host's is bike 0, the
// client's bike 1), each driven by the race's autopilot from the green
// light. Both print the agreed standings, every bike's race-time record,
// the frames of the states they sent and received (ExchangeLog.h) and, once
// a second of racing, the step count.
#pragma once

#include <cstdint>

struct OnlineSimOptions {
  bool host = true;
  uint16_t port = 0;             // the host's port (0: any, see portFile)
  const char* portFile = nullptr;  // the host writes its port here
  const char* track = "TestRing";
  int laps = 1;
  float limit = 300.0f;          // seconds of wall time at most
  float quitAfter = 0.0f;        // the client stops dead after this many seconds of racing
  // The client sends the host, once both rings hold states, one message of
  // every kind only the host may send; the host must drop them all.
  bool forgeHostMessages = false;
};

int RunOnlineSim(const OnlineSimOptions& options);
