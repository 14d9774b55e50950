// The statistics record in its stored layout.
#include "gamelib/vehicles/vehicle/SKD_RaceStats.h"

#include <cstring>

#include "orv/LittleEndian.h"

using namespace ORV::le;

// Resets the statistics record for a new race and moves it to and from its fixed 176-byte layout.
// Write and Read mirror each other offset by offset, so a change to one needs the same change in
// the other. Clear leaves the head bytes, the challenge finishes, m_cByte69, the padding and the
// other flag bits as they were, and fills the best times with kNoTime.
void SKD_RaceStats::Clear() {
  m_cFlags &= static_cast<uint8_t>(~(kFlagRetiring | kFlagFinishApproach));
  m_iRetireReason = kRetireNone;
  m_cChallengeRetired = m_cOvertaken = m_cFalls = m_cByte67 = 0;
  m_sSkidTurns = m_sWord72 = 0;
  m_fWheelieTime = m_fStoppieTime = m_fSlideTime = m_fBrakingTime = 0.0f;
  m_fRiderDamage = m_fEngineDamage = m_fBrakeDamage = m_fDamperDamage = 0.0f;
  m_fDistanceLeft = m_fTopSpeed = 0.0f;
  for (float& t : m_afBestTimes) t = kNoTime;
}

void SKD_RaceStats::Write(uint8_t out[kSize]) const {
  std::memcpy(out, m_auHead, sizeof m_auHead);
  out[59] = m_cFlags;
  // The cast keeps the bits, so kRetireNone, -1, is stored as four 0xFF bytes and Read turns it
  // back into -1.
  PutU32(out + 60, static_cast<uint32_t>(m_iRetireReason));
  out[64] = m_cChallengeRetired;
  out[65] = m_cOvertaken;
  out[66] = m_cFalls;
  out[67] = m_cByte67;
  out[68] = m_cChallengeFinishes;
  out[69] = m_cByte69;
  PutS16(out + 70, m_sSkidTurns);
  PutS16(out + 72, m_sWord72);
  out[74] = m_auPad74[0];
  out[75] = m_auPad74[1];
  const float floats[] = {m_fWheelieTime, m_fStoppieTime, m_fSlideTime, m_fBrakingTime, m_fRiderDamage,
                          m_fEngineDamage, m_fBrakeDamage, m_fDamperDamage, m_fDistanceLeft, m_fTopSpeed};
  for (int i = 0; i < 10; ++i) PutF32(out + 76 + 4 * i, floats[i]);
  // The ten floats end at 76 + 40 = 116 and the fifteen best times at 116 + 60 = 176, which is
  // kSize.
  for (int i = 0; i < kBestTimes; ++i) PutF32(out + 116 + 4 * i, m_afBestTimes[i]);
}

void SKD_RaceStats::Read(const uint8_t in[kSize]) {
  std::memcpy(m_auHead, in, sizeof m_auHead);
  m_cFlags = in[59];
  m_iRetireReason = static_cast<int32_t>(GetU32(in + 60));
  m_cChallengeRetired = in[64];
  m_cOvertaken = in[65];
  m_cFalls = in[66];
  m_cByte67 = in[67];
  m_cChallengeFinishes = in[68];
  m_cByte69 = in[69];
  m_sSkidTurns = GetS16(in + 70);
  m_sWord72 = GetS16(in + 72);
  m_auPad74[0] = in[74];
  m_auPad74[1] = in[75];
  // These pointers must stand in the same order as the values in Write.
  float* floats[] = {&m_fWheelieTime, &m_fStoppieTime, &m_fSlideTime, &m_fBrakingTime, &m_fRiderDamage,
                     &m_fEngineDamage, &m_fBrakeDamage, &m_fDamperDamage, &m_fDistanceLeft, &m_fTopSpeed};
  for (int i = 0; i < 10; ++i) *floats[i] = GetF32(in + 76 + 4 * i);
  for (int i = 0; i < kBestTimes; ++i) m_afBestTimes[i] = GetF32(in + 116 + 4 * i);
}
