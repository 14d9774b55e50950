// CKD_RaceAudioScript: a small readable script of bike values over time
// that drives race audio without the physics (the audio renderer, tests,
// listening sessions). Lines, '#' starting a comment:
//   step <seconds>                      the fixed step (default 0.02)
//   duration <seconds>                  the length of the run
//   bike <name> <sound script> <x> <y> <z> <idle rpm> <limiter rpm>
//                                       a bike at a place; the first is the
//                                       player's (the listener rides it)
//   at <seconds> <name> <key> <value> [<key> <value> ...]
//                                       values from that time on
// Keys: rpm, throttle (0..1), speed (km/h), slip and frontslip (0..1) and
// scrape (m/s the hull slides along a surface) change linearly between
// their times; gear and terrain, frontterrain, impact (the depth in metres
// the hull hits a surface with while it is above 0) and contactkind (the
// contact kind of impacts and scrapes) step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamelib/raceaudio/SKD_VehicleSoundState.h"

class CKD_RaceAudioScript {
 public:
  static constexpr int kMaxBikes = 8;
  static constexpr size_t kMaxKeys = 100000;
  static constexpr float kMaxTorque = 100.0f;
  enum EChannel {
    RPM, THROTTLE, SPEED, SLIP, FRONT_SLIP, GEAR, TERRAIN, FRONT_TERRAIN, IMPACT, SCRAPE, CONTACT_KIND, CHANNELS
  };

  struct Bike {
    std::string name, script;
    ORV::GVector3 position{0.0f, 0.0f, 0.0f};
    float idleRpm = 1000.0f, limiterRpm = 12000.0f;
    // Per channel: (time, value) in time order.
    std::vector<std::pair<float, float>> keys[CHANNELS];
  };

  // False, with the line and reason in Error(), on a malformed script.
  bool Parse(const std::string& text);
  bool Load(const char* path);
  const std::string& Error() const { return m_sError; }

  float GetStep() const { return m_fStep; }
  float GetDuration() const { return m_fDuration; }
  int GetBikeCount() const { return static_cast<int>(m_oBikes.size()); }
  const Bike& GetBike(int i) const { return m_oBikes[static_cast<size_t>(i)]; }
  float Value(int bike, EChannel channel, float time) const;
  // The bike's sound record at a time (the first bike carries the player flag).
  void Fill(int bike, float time, SKD_VehicleSoundState& state) const;
  // Times at which the bike's gear goes up.
  std::vector<float> UpShifts(int bike) const;

 private:
  bool Fail(int line, const std::string& why);

  float m_fStep = 0.02f;
  float m_fDuration = 0.0f;
  std::vector<Bike> m_oBikes;
  size_t m_uKeys = 0;
  std::string m_sError;
};
