// CKD_MobileSound: a looping sound bound by name to an animated object of
// the track (a helicopter, a train). It plays while the environment
// component is active, at the place its owner gives it each frame (where
// the race says the object is); a sound whose object was not found never
// plays.
#pragma once

#include <cstdint>

class CKD_Sound;

class CKD_MobileSound {
 public:
  CKD_MobileSound() = default;
  CKD_MobileSound(const CKD_MobileSound&) = delete;
  CKD_MobileSound& operator=(const CKD_MobileSound&) = delete;

  void Start();
  void Stop();
  bool IsPlaying() const;
  void Update();

  // The sound belongs to its template: the owner gives it back.
  CKD_Sound* m_poSound = nullptr;
  float m_fMaxDist = 100.0f;
  float m_fMinDist = 1.0f;
  float m_fAttenuator = 1.0f;
  float m_afPosition[3] = {};
  int32_t m_iTarget = -1;
};
