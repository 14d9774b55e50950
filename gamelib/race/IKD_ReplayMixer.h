// IKD_ReplayMixer: what the replay transport asks of the race audio's
// mixer: switch the race sound categories (1, 3, 4, 5) and the music (0)
// on and off, and flush the sound manager (an update of time 0, forced).
// The race audio implements it; without one the transport reports "no
// mixer" and goes on.
#pragma once

class IKD_ReplayMixer {
 public:
  virtual ~IKD_ReplayMixer() = default;
  virtual void SetRaceSounds(bool on) = 0;
  virtual void SetMusic(bool on) = 0;
  virtual void Flush() = 0;
};
