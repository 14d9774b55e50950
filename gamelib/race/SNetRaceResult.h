// SNetRaceResult: one player's result of an online race as the peers
// exchange it, and the standing entry (player id and result) the host's
// standings hold. On the wire: race time, best lap and progress as the
// four little-endian bytes of their floats, laps and position as u(8),
// then the flags result 0, result 1, result closed and left.
#pragma once

#include <cstdint>

namespace NET {
class BitStream;
}

struct SNetRaceResult {
  static constexpr float kNoTime = 3600.0f;

  float m_fBestLap = kNoTime;
  float m_fRaceTime = 0.0f;
  float m_fProgress = 0.0f;  // remaining distance of the race
  int32_t m_iLaps = 0;
  int32_t m_iPosition = 0;
  bool m_bResult0 = false;
  bool m_bResult1 = false;
  bool m_bResultClosed = false;
  bool m_bLeft = false;

  void Write(NET::BitStream& stream) const;
  // False when the stream ran short (the record is then not to be used).
  bool Read(NET::BitStream& stream);
  // A result from a peer made fit for the standings and the statistics:
  // times count only strictly between 0 and 3600 s (else no time), laps
  // within 0..maxLaps, position within 0..players - 1, progress finite.
  void Sanitise(int32_t maxLaps, int32_t players);
};

struct SNetStanding {
  uint64_t m_uPlayerId = 0;
  SNetRaceResult m_oResult;
};

// The race order: true when a ranks before b (laps the race's laps).
bool CompareRaceStandings(const SNetStanding& a, const SNetStanding& b, int32_t laps);
