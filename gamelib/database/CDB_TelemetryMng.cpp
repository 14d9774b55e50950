#include "gamelib/database/CDB_TelemetryMng.h"

#include <cstring>

#include "gamelib/database/DBArray.h"

CDB_TelemetryMng* CDB_TelemetryMng::GetInstance() {
  static CDB_TelemetryMng instance;
  return &instance;
}

CDB_TelemetryMng::CDB_TelemetryMng() {
  m_poSamplesA = DB::NewArray<SDB_TelemetrySample>(kSamples);
  m_poSamplesB = DB::NewArray<SDB_TelemetrySample>(kSamples);
  Clear();
}

CDB_TelemetryMng::~CDB_TelemetryMng() {
  DB::DeleteArray(m_poSamplesA);
  DB::DeleteArray(m_poSamplesB);
}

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
  if (!(m_fTimeA > -1.f)) m_uSlotToLoad = LAP_A;
  // Every pass walks the lap of the slot, saving as well as loading: a
  // failed load puts back the image the same walk saved, so it must be the
  // lap the load was filling.
  bool lapB = m_uSlotToLoad == LAP_B;
  SerializeGReal(lapB ? &m_fTimeB : &m_fTimeA);
  SerializeSamples(lapB ? m_poSamplesB : m_poSamplesA);
  if (IsWriting()) {
    (lapB ? m_bLoadedB : m_bLoadedA) = true;
    // Loading lap B also earns the telemetry achievement, which comes with
    // the achievements.
  }
}
