/*
 * Records the running lap into buffer B and keeps the fastest valid lap in buffer A, one sample
 * per racing line point. The race sets the vehicle and the line, then calls StartLap, which takes
 * the sample count from that line; RecordSample turns a point's address into an index, and EndLap
 * swaps the buffers when the lap is the best so far. A lap time of -1 marks a sample as
 * unrecorded, and the position, direction and sorting functions all depend on that mark. Serialize
 * walks one of the two laps, chosen by the slot.
 */
#include "gamelib/database/telemetry/CDB_TelemetryMng.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/unlocks/DB_AchievementMng.h"
#include "gamelib/database/unlocks/DB_SpecialAchievement.h"

namespace {
// The manager that exists, if any: the database's teardown reaches it
// without making one (and not after the process has destroyed it).
CDB_TelemetryMng* s_poLiveTelemetry = nullptr;
}  // namespace

CDB_TelemetryMng* CDB_TelemetryMng::GetInstance() {
  static CDB_TelemetryMng instance;
  return &instance;
}

void CDB_TelemetryMng::ForgetDatabaseRecords() {
  CDB_TelemetryMng* m = s_poLiveTelemetry;
  if (!m) return;
  m->m_poTrack = nullptr;
  m->m_poPilot = m->m_poPilotCopy = nullptr;
}

CDB_TelemetryMng::CDB_TelemetryMng() {
  s_poLiveTelemetry = this;
  m_poSamplesA = DB::NewArray<SDB_TelemetrySample>(kSamples);
  m_poSamplesB = DB::NewArray<SDB_TelemetrySample>(kSamples);
  Clear();
}

CDB_TelemetryMng::~CDB_TelemetryMng() {
  if (s_poLiveTelemetry == this) s_poLiveTelemetry = nullptr;
  DB::DeleteArray(m_poSamplesA);
  DB::DeleteArray(m_poSamplesB);
}

// The constructor calls this right after allocating, so either buffer may be null here.
void CDB_TelemetryMng::Clear() {
  for (SDB_TelemetrySample* s : {m_poSamplesA, m_poSamplesB})
    if (s) std::memset(static_cast<void*>(s), 0, sizeof(SDB_TelemetrySample) * kSamples);
  m_fTimeA = m_fTimeB = -1.f;
  m_uCount = 0;
  m_uSlotToLoad = LAP_A;
  m_bLoadedA = m_bLoadedB = false;
}

SDB_TelemetrySample* CDB_TelemetryMng::GetSamplesA(uint32_t* count) const {
  if (count) *count = m_uCount;
  return m_poSamplesA;
}

SDB_TelemetrySample* CDB_TelemetryMng::GetSamplesB(uint32_t* count) const {
  if (count) *count = m_uCount;
  return m_poSamplesB;
}

void CDB_TelemetryMng::SerializeSamples(SDB_TelemetrySample* samples) {
  SDB_TelemetrySample empty{};
  for (uint32_t i = 0; i < kSamples; ++i) {
    // Without a buffer the image is still walked in full, into a scratch sample.
    SDB_TelemetrySample& s = samples ? samples[i] : empty;
    SerializeGUInt8(&s.m_auByte[0]);
    SerializeGUInt8(&s.m_auByte[1]);
    SerializeGUInt16(&s.m_uWord);
    SerializeGReal(&s.m_fValue);
    for (uint8_t& f : s.m_auFlags) SerializeGUInt8(&f);
    for (float& v : s.m_afValues) SerializeGReal(&v);
    SerializeGUInt16(&s.m_uTail);
  }
}

void CDB_TelemetryMng::Serialize(uint16_t) {
  // Written as a negation so that a NaN time also counts as an empty lap A. Lap A must therefore
  // hold a time before a request for lap B has effect.
  if (!(m_fTimeA > -1.f)) m_uSlotToLoad = LAP_A;
  // Every pass walks the lap of the slot, saving as well as loading: a
  // failed load puts back the image the same walk saved, so it must be the
  // lap the load was filling.
  bool lapB = m_uSlotToLoad == LAP_B;
  SerializeGReal(lapB ? &m_fTimeB : &m_fTimeA);
  SerializeSamples(lapB ? m_poSamplesB : m_poSamplesA);
  if (IsWriting()) {
    (lapB ? m_bLoadedB : m_bLoadedA) = true;
    // Loading lap B earns the telemetry achievement.
    if (lapB)
      if (DB_AchievementMng* achievements = DB_AchievementMng::Instance())
        achievements->SpecialEvent(DB_SpecialAchievement::TELEMETRY);
  }
}

// ---------------------------------------------------------------- recording

void CDB_TelemetryMng::SetRacingLine(const SKD_RacingLinePoint* points, uint32_t count) {
  if (points && count)
    m_oLine.assign(points, points + count);
  else
    m_oLine.clear();
  // Taken after the assign, which may move the vector's storage. m_poLineSource keeps the caller's
  // address instead, because RecordSample is given points of that array and not of the copy.
  m_poLine = m_oLine.empty() ? nullptr : m_oLine.data();
  m_poLineSource = m_poLine ? points : nullptr;
  m_uLinePoints = static_cast<uint32_t>(m_oLine.size());
}

void CDB_TelemetryMng::StartLap(CDB_Track* track, CDB_Pilot* rider) {
  m_poTrack = track;
  m_poPilot = m_poPilotCopy = rider;
  // A line of 1200 points gives 1200 samples, one of 5000 gives 4000. The line must be set before
  // this call, since a later SetRacingLine does not update the count.
  m_uCount = m_uLinePoints < kSamples ? m_uLinePoints : kSamples;
  ResetLaps();
}

// The samples of lap A stay in their buffer; its time of -1 is what lets the next valid lap
// replace it.
void CDB_TelemetryMng::ResetLaps() {
  m_fTimeA = m_fTimeB = -1.f;
  m_bLoadedA = m_bLoadedB = false;
  ClearLapB();
}

// Resets just the lap time of each sample, which is enough to mark it unrecorded. The other fields
// keep old values until the point is recorded again.
void CDB_TelemetryMng::ClearLapB() {
  if (m_poSamplesB)
    for (uint32_t i = 0; i < kSamples; ++i) m_poSamplesB[i].m_afValues[3] = -1.f;
  m_fTimeB = -1.f;
}

namespace {
// Clamps before the cast, because converting a float outside the target type's range is undefined.
// With limits 0 and 255, 99.7 becomes 99, 300 becomes 255 and NaN becomes 0.
template <class T>
T TelemetryTruncate(float v, float lo, float hi) {
  if (!(v >= lo)) v = lo;  // NaN too
  if (v > hi) v = hi;
  return static_cast<T>(v);
}
}  // namespace

void CDB_TelemetryMng::RecordSample(const SKD_RacingLinePoint* point) {
  if (!m_poLineSource || !point) return;
  // Compared as integers, since subtracting pointers into different arrays is undefined. With
  // 44-byte points, an address 88 bytes past the start is index 2, while one 50 bytes past it
  // falls inside a point and is refused.
  const auto at = reinterpret_cast<uintptr_t>(point);
  const auto start = reinterpret_cast<uintptr_t>(m_poLineSource);
  if (at < start || (at - start) % sizeof(SKD_RacingLinePoint) != 0) return;
  const uintptr_t index = (at - start) / sizeof(SKD_RacingLinePoint);
  if (index < m_uLinePoints) RecordSampleAt(static_cast<uint32_t>(index));
}

void CDB_TelemetryMng::RecordSampleAt(uint32_t index) {
  if (!m_poVehicle || !m_poSamplesB || !m_poLine) return;
  if (index >= m_uLinePoints || index >= kSamples) return;
  SKD_TelemetryVehicleState v;
  m_poVehicle->GetTelemetryState(&v);
  SDB_TelemetrySample& s = m_poSamplesB[index];
  s.m_auByte[0] = TelemetryTruncate<uint8_t>(v.m_fThrottle * 100.f, 0.f, 255.f);
  // The first brake weighs 70 and the second 30, so both full give 100 and the first at half alone
  // gives 35.
  s.m_auByte[1] = TelemetryTruncate<uint8_t>(70.f * v.m_fBrake1 + 30.f * v.m_fBrake2, 0.f, 255.f);
  const float engine = v.m_iGear != 0 ? v.m_fEngineSpeed : v.m_fSecondSpeed;
  s.m_uWord = TelemetryTruncate<uint16_t>(engine * 9.54929631978034f, 0.f, 65535.f);
  s.m_fValue = v.m_fSpeed * 3.6f;
  // First gear is stored as 0, and neutral wraps round to 255.
  s.m_auFlags[0] = static_cast<uint8_t>(v.m_iGear - 1);
  // A difference of 0.125 is stored as 12; a negative one becomes 0.
  s.m_auFlags[1] = TelemetryTruncate<uint8_t>((v.m_afSuspension[0][0] - v.m_afSuspension[0][1]) * 100.f, 0.f, 255.f);
  s.m_auFlags[2] = TelemetryTruncate<uint8_t>((v.m_afSuspension[1][0] - v.m_afSuspension[1][1]) * 100.f, 0.f, 255.f);
  // Clamped as a signed value and then kept as its byte pattern: -30 degrees is stored as 226, so
  // a reader must cast it back to int8_t.
  s.m_auFlags[3] = static_cast<uint8_t>(TelemetryTruncate<int8_t>(v.m_fLean * 57.295776f, -60.f, 60.f));
  // First gear uses the second speed here, although the engine speed field above uses it in
  // neutral alone. A torque of 100 at 1000 rad/s gives 136 hp.
  const float powerSpeed = v.m_iGear < 2 ? v.m_fSecondSpeed : v.m_fEngineSpeed;
  s.m_afValues[0] = v.m_fDriveTorque * 0.00136f * powerSpeed;
  s.m_afValues[1] = v.m_fDriveTorque;
  s.m_afValues[2] = v.m_fLapDistance;
  s.m_afValues[3] = v.m_fLapTime;
  // Ties the sample to its line point even after sorting; the index is below 4000, so it fits 16
  // bits.
  s.m_uTail = static_cast<uint16_t>(index);
}

void CDB_TelemetryMng::EndLap(bool valid, float lapTime) {
  if (valid) {
    m_fTimeB = lapTime;
    // With a best of 92.5, a lap of 91.8 makes buffer B the new lap A without copying, and the old
    // best becomes the buffer for the next lap. A tie keeps the earlier lap. Pointers fetched from
    // GetSamplesA or GetSamplesB before the swap then refer to the other lap.
    if (m_fTimeA == -1.f || lapTime < m_fTimeA) {
      SDB_TelemetrySample* t = m_poSamplesA;
      m_poSamplesA = m_poSamplesB;
      m_poSamplesB = t;
      m_fTimeA = lapTime;
    }
  }
  // Runs for invalid laps too, so that the next lap starts with no sample marked as recorded.
  ClearLapB();
}

SDB_Vector CDB_TelemetryMng::GetTelemetrySamplePosition(SDB_TelemetrySample* sample) const {
  if (!sample || !m_poLine || !m_uLinePoints) return {0.f, 0.f, 0.f};
  // Changes the caller's sample: an unrecorded one is moved to the first point of the line, as its
  // index may be left from an earlier lap.
  if (sample->m_afValues[3] == -1.f) sample->m_uTail = 0;
  uint32_t i = sample->m_uTail < m_uLinePoints ? sample->m_uTail : 0;
  return m_poLine[i].m_oPosition;
}

SDB_Vector CDB_TelemetryMng::GetTelemetrySampleDirection(SDB_TelemetrySample* sample) const {
  if (!sample || !m_poLine || m_uLinePoints < 2) return {0.f, 0.f, 0.f};
  if (sample->m_afValues[3] == -1.f) sample->m_uTail = 0;
  uint32_t i = sample->m_uTail < m_uLinePoints ? sample->m_uTail : 0;
  // The last point looks towards the first, which closes the circuit.
  uint32_t next = i + 1 < m_uLinePoints ? i + 1 : 0;
  SDB_Vector a = m_poLine[i].m_oPosition, b = m_poLine[next].m_oPosition;
  SDB_Vector d{b.x - a.x, b.y - a.y, b.z - a.z};
  float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Two points at the same place leave a zero vector instead of dividing by zero.
  if (len > 0.f) d = {d.x / len, d.y / len, d.z / len};
  return d;
}

int CompareTelemetrySamples(const SDB_TelemetrySample* a, const SDB_TelemetrySample* b) {
  const float ta = a->m_afValues[3], tb = b->m_afValues[3];
  // Must come before the -1 tests, so that two unrecorded samples compare equal whichever comes
  // first.
  if (ta == tb) return 0;
  if (ta == -1.f) return 1;
  if (tb == -1.f) return -1;
  return ta < tb ? -1 : 1;
}
