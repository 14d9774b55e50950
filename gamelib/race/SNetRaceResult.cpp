/*
 * Carries a race result through a bit stream, bounds it and ranks two of them. Nothing in the
 * stream labels a value, so Write and Read must keep the same field order. Read only checks that
 * the stream sufficed; ranges are left to Sanitise.
 */
#include "gamelib/race/SNetRaceResult.h"

#include <cmath>

#include "gamelib/net/transport/BitStream.h"

void SNetRaceResult::Write(NET::BitStream& s) const {
  s.WriteReal(m_fRaceTime);
  s.WriteReal(m_fBestLap);
  s.WriteReal(m_fProgress);
  // Clamped, not cut to eight bits: 300 laps go out as 255, not 44.
  s.WriteIntBits(static_cast<uint32_t>(m_iLaps < 0 ? 0 : m_iLaps > 255 ? 255 : m_iLaps), 8);
  s.WriteIntBits(static_cast<uint32_t>(m_iPosition < 0 ? 0 : m_iPosition > 255 ? 255 : m_iPosition), 8);
  s.WriteBit(m_bResult0);
  s.WriteBit(m_bResult1);
  s.WriteBit(m_bResultClosed);
  s.WriteBit(m_bLeft);
}

bool SNetRaceResult::Read(NET::BitStream& s) {
  // Filled aside, so a short stream leaves this result untouched.
  SNetRaceResult r;
  r.m_fRaceTime = s.ReadReal();
  r.m_fBestLap = s.ReadReal();
  r.m_fProgress = s.ReadReal();
  r.m_iLaps = static_cast<int32_t>(s.ReadIntBits(8));
  r.m_iPosition = static_cast<int32_t>(s.ReadIntBits(8));
  r.m_bResult0 = s.ReadBit();
  r.m_bResult1 = s.ReadBit();
  r.m_bResultClosed = s.ReadBit();
  r.m_bLeft = s.ReadBit();
  if (s.HasReadError()) return false;
  *this = r;
  return true;
}

void SNetRaceResult::Sanitise(int32_t maxLaps, int32_t players) {
  // NaN fails both comparisons and becomes kNoTime.
  auto time = [](float t) { return t > 0.0f && t < kNoTime ? t : kNoTime; };
  m_fRaceTime = time(m_fRaceTime);
  m_fBestLap = time(m_fBestLap);
  if (!std::isfinite(m_fProgress)) m_fProgress = 0.0f;
  if (m_iLaps < 0) m_iLaps = 0;
  if (maxLaps >= 0 && m_iLaps > maxLaps) m_iLaps = maxLaps;
  // A position out of range becomes the last one: with 8 players, 8 turns into 7.
  if (m_iPosition < 0 || m_iPosition >= players) m_iPosition = players > 0 ? players - 1 : 0;
}

// Ranks by tiers: left players last, result 1 above them, then result 0, then the rest. In the
// flagged tiers the longer time leads, for result 0 after the laps. Equal entries give false both
// ways, as a sort needs.
bool CompareRaceStandings(const SNetStanding& as, const SNetStanding& bs, int32_t laps) {
  const SNetRaceResult& a = as.m_oResult;
  const SNetRaceResult& b = bs.m_oResult;
  if (a.m_bLeft != b.m_bLeft) return !a.m_bLeft;
  if (a.m_bLeft) return a.m_fRaceTime > b.m_fRaceTime;
  if (a.m_bResult1 != b.m_bResult1) return !a.m_bResult1;
  if (a.m_bResult1) return a.m_fRaceTime > b.m_fRaceTime;
  if (a.m_bResult0 != b.m_bResult0) return !a.m_bResult0;
  if (a.m_bResult0) {
    if (a.m_iLaps != b.m_iLaps) return a.m_iLaps > b.m_iLaps;
    return a.m_fRaceTime > b.m_fRaceTime;
  }
  if (a.m_iLaps != b.m_iLaps) return a.m_iLaps > b.m_iLaps;
  if (a.m_iLaps == laps) return a.m_fRaceTime < b.m_fRaceTime;
  return a.m_fProgress < b.m_fProgress;
}
