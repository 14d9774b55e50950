// SDB_PilotAI: how an AI rider rides in one kind of weather: its pace
// against the track's ideal qualifying times, its errors and falls, braking
// and steering, and up to 15 preferred tracks where it rides differently.
#pragma once

#include <cstdint>

#include "gamelib/database/master/SDB_Key.h"

class CKD_AbsXmlElement;

struct SDB_PilotAI {
  static constexpr uint32_t kMaxPrefTracks = 15;

  struct SPrefTrack {
    SDB_Key m_oTrack;
    float m_fMultTreshold = 0.1f;
    float m_fMaxQualTimeRatio = 1.0f;
    float m_fMinQualTimeRatio = 1.0f;
  };

  // The children of an "AI" or "AI_Wet" element. "PrefTracks" gives the
  // preferred-track count by its children (at most 15); a child that is
  // not "Track" counts but keeps its entry's defaults.
  void Read(CKD_AbsXmlElement* element);
  // The entry of a track, null when the track is not preferred.
  const SPrefTrack* FindPrefTrack(const SDB_Key& track) const;

  float MaxQualTimeRatio = 1.1f;
  float MinQualTimeRatio = 0.9f;
  float SplineThrottle_MultTreshold = 0.1f;
  float DriverMaxDamage = 100.f;
  float FallDuration = 3.5f;
  float ThrottleTreshold_InvRadiusLimit = 0.005f;
  float SteerMaxError = 0.f;
  float ProbSteerError = 0.f;
  float ThrottleMaxError = 0.f;
  float ProbThrottleError = 0.f;
  float ProbFall_OutTrack = 0.f;
  float ProbFall_OnTrack = 0.f;
  float BrakeDiffSpeed = 6.0f;
  float SteerFactor = 4.5f;
  float StartDelay = 0.f;
  float TireDecayMult = 1.0f;
  float ProbHiSide = 0.f;
  SPrefTrack m_aoPrefTracks[kMaxPrefTracks];
  uint32_t m_uPrefTrackCount = 0;
  uint32_t m_uReserved = 0;
};
