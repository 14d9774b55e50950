/*
 * Builds a bike from three separately allocated components, joins them to it, and packs their
 * state into one flat byte record. CreateComponents has to come before LinkComponents, because
 * linking passes over components that are null. The physics gets the address of the entry that
 * BindEntry fills, so those two calls may come in either order. Border crashes and falls arrive
 * here through the vehicle interface and are handed on to the play component, which judges them.
 * SaveState and LoadState use the same block offsets and must change together.
 */
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"

#include <cstring>

#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/vehicle/IKD_VehicleRace.h"
#include "orv/Memory.h"

namespace {

// Writing byte by byte with shifts gives the little-endian layout whatever the byte order of the
// host.
void VehPutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t VehGetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
// memcpy moves the bit pattern, so a float comes back from the record bit for bit, with no
// rounding.
void VehPutF32(uint8_t* p, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  VehPutU32(p, u);
}
float VehGetF32(const uint8_t* p) {
  const uint32_t u = VehGetU32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Takes the pointer by reference so that the member itself becomes null, which the null checks
// elsewhere in the class rely on.
template <class T>
void VehFree(T*& p) {
  ORV::GMemDelete(ORV::gmem, p);
  p = nullptr;
}

}  // namespace

void KD_WriteRaceTimeRecord(const SKD_RaceTimeRecord& r, uint8_t out[176]) {
  // Zeroing first gives a fixed value to bytes that no field covers, so equal records give equal
  // bytes.
  std::memset(out, 0, 176);
  VehPutU32(out + 0, static_cast<uint32_t>(r.m_iLaps));
  VehPutF32(out + 4, r.m_fRaceTime);
  VehPutF32(out + 8, r.m_fRaceTimeAtLapLine);
  VehPutF32(out + 12, r.m_fCurrentLap);
  VehPutF32(out + 16, r.m_fLastLap);
  VehPutF32(out + 20, r.m_fBestLap);
  VehPutF32(out + 24, r.m_fKeptBestLap);
  // The three pairs interleave: index 0 goes to 28, 36 and 44, index 1 to 32, 40 and 48, which
  // fills 28 to 51.
  for (int i = 0; i < 2; ++i) {
    VehPutF32(out + 28 + 4 * i, r.m_afSectorRaceTimes[i]);
    VehPutF32(out + 36 + 4 * i, r.m_afSectorLapTimes[i]);
    VehPutF32(out + 44 + 4 * i, r.m_afBestLapSplits[i]);
  }
  VehPutU32(out + 52, static_cast<uint32_t>(r.m_iPosition));
  out[56] = r.m_uResultClosed;
  out[57] = r.m_uFinished;
  out[58] = r.m_uLeft;
  out[59] = r.m_uResultFlags;
  VehPutU32(out + 60, static_cast<uint32_t>(r.m_iRetirementCause));
  // This array has 47 bytes of room before the shortcut count at 111, and the tail at 117 has 59
  // before the record ends.
  std::memcpy(out + 64, r.m_auLapCounting, sizeof r.m_auLapCounting);
  out[111] = r.m_uShortcuts;
  VehPutF32(out + 112, r.m_fTopSpeed);
  out[116] = r.m_uOutOfTime;
  std::memcpy(out + 117, r.m_auLapCountingTail, sizeof r.m_auLapCountingTail);
}

void KD_ReadRaceTimeRecord(const uint8_t in[176], SKD_RaceTimeRecord& r) {
  r.m_iLaps = static_cast<int32_t>(VehGetU32(in + 0));
  r.m_fRaceTime = VehGetF32(in + 4);
  r.m_fRaceTimeAtLapLine = VehGetF32(in + 8);
  r.m_fCurrentLap = VehGetF32(in + 12);
  r.m_fLastLap = VehGetF32(in + 16);
  r.m_fBestLap = VehGetF32(in + 20);
  r.m_fKeptBestLap = VehGetF32(in + 24);
  for (int i = 0; i < 2; ++i) {
    r.m_afSectorRaceTimes[i] = VehGetF32(in + 28 + 4 * i);
    r.m_afSectorLapTimes[i] = VehGetF32(in + 36 + 4 * i);
    r.m_afBestLapSplits[i] = VehGetF32(in + 44 + 4 * i);
  }
  r.m_iPosition = static_cast<int32_t>(VehGetU32(in + 52));
  r.m_uResultClosed = in[56];
  r.m_uFinished = in[57];
  r.m_uLeft = in[58];
  r.m_uResultFlags = in[59];
  r.m_iRetirementCause = static_cast<int32_t>(VehGetU32(in + 60));
  std::memcpy(r.m_auLapCounting, in + 64, sizeof r.m_auLapCounting);
  r.m_uShortcuts = in[111];
  r.m_fTopSpeed = VehGetF32(in + 112);
  r.m_uOutOfTime = in[116];
  std::memcpy(r.m_auLapCountingTail, in + 117, sizeof r.m_auLapCountingTail);
}

CKD_Vehicle::~CKD_Vehicle() { ReleaseComponents(); }

void CKD_Vehicle::ReleaseComponents() {
  VehFree(m_pPhysics);
  VehFree(m_pPilot);
  VehFree(m_pPlay);
}

// Can be called again, since the old components go first. After a failure the components that were
// built stay until the next call or the destructor releases them.
bool CKD_Vehicle::CreateComponents() {
  ReleaseComponents();
  m_pPhysics = ORV::GMemNew<CKD_PhysicsComponent>(ORV::gmem, __FILE__, __LINE__, __func__);
  m_pPilot = ORV::GMemNew<CKD_AIPilot>(ORV::gmem, __FILE__, __LINE__, __func__);
  m_pPlay = ORV::GMemNew<CKD_PlayComponent>(ORV::gmem, __FILE__, __LINE__, __func__);
  m_fSimulationStamp = 0.0f;
  return m_pPhysics && m_pPilot && m_pPlay;
}

void CKD_Vehicle::LinkComponents(int index) {
  m_iIndex = index;
  if (m_pPhysics) {
    m_pPhysics->m_pOwner = this;
    m_pPhysics->m_iIndex = index;
    // The physics keeps a pointer into this object, so the vehicle must stay at its address while
    // the component lives.
    m_pPhysics->m_pVehicleEntry = &m_oPhysicsEntry;
  }
  if (m_pPlay) m_pPlay->SetOwner(this, index);
  if (m_pPilot) m_pPilot->SetVehicle(this, index);
}

void CKD_Vehicle::BindEntry(SKD_VehicleEntry* entry, const char* bikeName) {
  m_pEntry = entry;
  std::memset(m_szBike, 0, sizeof m_szBike);
  // At most 63 characters are copied, so the last zero of the cleared buffer always ends the name.
  if (bikeName) std::strncpy(m_szBike, bikeName, sizeof m_szBike - 1);
  m_oPhysicsEntry.m_pcBikeDirectory = m_szBike[0] ? m_szBike : "default";
  // Starting from zero drops the player flag of an earlier human entry when an AI entry is bound.
  m_oPhysicsEntry.m_uFlags = 0;
  if (entry) {
    static_assert(sizeof(SKD_AidBlock) == sizeof(Physics::SKD_VehicleRealism), "one 40-byte riding-aid block");
    std::memcpy(&m_oPhysicsEntry.m_Realism, &entry->m_oAids, sizeof(SKD_AidBlock));
    if (entry->m_uFlags & SKD_VehicleEntry::HUMAN) m_oPhysicsEntry.m_uFlags |= SKD_PhysicsEntry::kFlagPlayer;
  }
}

void CKD_Vehicle::ApplyParameters(Physics::ParameterLibrary* library) {
  if (m_pPhysics) m_pPhysics->Init(library);
}

bool CKD_Vehicle::IsControlSuspended() const {
  // Without a race only the recovery time can suspend the controls.
  if (m_pRace && (m_pRace->IsBeforeOrAfterRacing() || m_pRace->IsCountdownState())) return true;
  return m_pPhysics && m_pPhysics->m_State.m_fRecoveryTime > 0.0f;
}

void CKD_Vehicle::OnBorderCrash() {
  if (m_pPlay) m_pPlay->OnBorderCrash();
}

void CKD_Vehicle::OnFall(float speed) {
  if (m_pPlay) m_pPlay->OnFallRequest(speed);
}

void CKD_Vehicle::SaveState(uint8_t record[kStateSize]) {
  std::memset(record, 0, kStateSize);
  if (m_pPhysics) {
    SKD_PhysicsComponentState s{};
    m_pPhysics->SaveState(s);
    static_assert(sizeof s.m_aBytes <= kPilotAt - kPhysicsAt, "the physics block fits its place");
    std::memcpy(record + kPhysicsAt, s.m_aBytes, sizeof s.m_aBytes);
  }
  if (m_pPilot) m_pPilot->SaveState(record + kPilotAt);
  if (m_pPlay) {
    SKD_PlayState s{};
    m_pPlay->SaveState(s);
    std::memcpy(record + kPlayAt, s.m_aBytes, sizeof s.m_aBytes);
  }
  // The play block's tail is the race-time record: the race's fields at its
  // head, the play component's statistics after them.
  if (m_pEntry) {
    uint8_t time[kTimeSize];
    KD_WriteRaceTimeRecord(m_pEntry->m_oTime, time);
    // Only bytes 0 to 58 come from the entry. The tail starts at 1144 - 176 = 968, which is 856 +
    // 112, the play block's statistics, so this copy must follow the play component's or it would
    // be overwritten.
    std::memcpy(record + kStateSize - kTimeSize, time, 59);
  }
}

void CKD_Vehicle::LoadState(const uint8_t record[kStateSize]) {
  if (m_pPhysics) {
    SKD_PhysicsComponentState s{};
    std::memcpy(s.m_aBytes, record + kPhysicsAt, sizeof s.m_aBytes);
    m_pPhysics->LoadState(s);
  }
  if (m_pPilot) m_pPilot->LoadState(record + kPilotAt);
  if (m_pPlay) {
    SKD_PlayState s{};
    std::memcpy(s.m_aBytes, record + kPlayAt, sizeof s.m_aBytes);
    // No vehicle list is passed, so the play component comes back without a rival.
    m_pPlay->LoadState(s, nullptr, 0);
  }
  if (m_pEntry) KD_ReadRaceTimeRecord(record + kStateSize - kTimeSize, m_pEntry->m_oTime);
}
