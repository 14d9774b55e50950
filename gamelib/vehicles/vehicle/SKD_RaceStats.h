// SKD_RaceStats: what one rider did in a race, for the results screens, the
// HUD, replays and backups: retirement, falls, times overtaken, seconds of
// wheelie, stoppie, power slide and braking, the damage taken, the distance
// still to ride at the end, top speed and the play manager's best times.
// It travels in snapshots and over the wire, so it is written and read
// field by field in a fixed 176-byte little-endian layout; a record read
// back is only copied, never trusted as an index or a count.
#pragma once

#include <cstdint>

struct SKD_RaceStats {
  enum { kSize = 176, kBestTimes = 15 };
  enum : uint8_t { kFlagRetiring = 0x01, kFlagFinishApproach = 0x02 };
  enum : int32_t { kRetireNone = -1, kRetireInjury = 0, kRetireMechanical = 1 };
  static constexpr uint8_t kChallengeRetired = 9;
  static constexpr float kNoTime = 999999.0f;

  uint8_t m_auHead[59] = {};          // 0: kept for the race's own use
  uint8_t m_cFlags = 0;               // 59
  int32_t m_iRetireReason = kRetireNone;  // 60
  uint8_t m_cChallengeRetired = 0;    // 64
  uint8_t m_cOvertaken = 0;           // 65: at most 255
  uint8_t m_cFalls = 0;               // 66
  uint8_t m_cByte67 = 0;              // 67
  uint8_t m_cChallengeFinishes = 0;   // 68
  uint8_t m_cByte69 = 0;              // 69
  int16_t m_sSkidTurns = 0;           // 70
  int16_t m_sWord72 = 0;              // 72
  uint8_t m_auPad74[2] = {};          // 74
  float m_fWheelieTime = 0.0f;        // 76
  float m_fStoppieTime = 0.0f;        // 80
  float m_fSlideTime = 0.0f;          // 84
  float m_fBrakingTime = 0.0f;        // 88
  float m_fRiderDamage = 0.0f;        // 92
  float m_fEngineDamage = 0.0f;       // 96
  float m_fBrakeDamage = 0.0f;        // 100
  float m_fDamperDamage = 0.0f;       // 104
  float m_fDistanceLeft = 0.0f;       // 108
  float m_fTopSpeed = 0.0f;           // 112
  float m_afBestTimes[kBestTimes] = {};  // 116

  // Start-of-race values (what Init of the play component sets).
  void Clear();
  void Write(uint8_t out[kSize]) const;
  void Read(const uint8_t in[kSize]);
};
