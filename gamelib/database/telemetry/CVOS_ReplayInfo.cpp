/*
 * Keeps a ghost lap with its recording, times, aids and settings, and turns it back into a vehicle
 * entry for the race. Rider, team and bike are held twice: as keys, which are saved, and as direct
 * pointers, which serve while the database they came from lives. SetReplay fills both and notes
 * the teardown count; a load fills the keys and drops the pointers, so FillEntry then searches the
 * database. The recording's bytes are not interpreted here.
 */
#include "gamelib/database/telemetry/CVOS_ReplayInfo.h"

#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/roster/CDB_TeamMng.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/roster/CDB_VehicleMng.h"

CVOS_ReplayInfo::CVOS_ReplayInfo() = default;
CVOS_ReplayInfo::~CVOS_ReplayInfo() = default;

void CVOS_ReplayInfo::Clear() {
  m_oData.clear();
  // clear() alone keeps the capacity; this asks for the memory back.
  m_oData.shrink_to_fit();
  m_iTrackKey = m_iPilotKey = m_iTeamKey = m_iVehicleKey = 0;
  m_bWet = false;
  m_fLapTime = -1.0f;
  m_afPartials[0] = m_afPartials[1] = -1.0f;
  m_iFormat = kFormat;
  m_oAids = SKD_AidBlock{};
  m_oSettings = CDB_VehicleSettings();
  for (int32_t& v : m_aiExtra) v = 0;
  m_poPilot = nullptr;
  m_poTeam = nullptr;
  m_poVehicle = nullptr;
}

void CVOS_ReplayInfo::SetReplay(uint32_t size, const SKD_GhostLapInfo& lap, const SKD_VehicleEntry& entry) {
  // Makes room only: the caller writes the recording through GetData afterwards.
  m_oData.assign(size, 0);
  m_iTrackKey = lap.m_iTrackKey;
  m_bWet = lap.m_bWet;
  // A missing record is stored as key 0.
  m_iPilotKey = entry.m_poPilot ? entry.m_poPilot->m_oKey.m_iKey : 0;
  m_iTeamKey = entry.m_poTeam ? entry.m_poTeam->m_oKey.m_iKey : 0;
  m_iVehicleKey = entry.m_poVehicle ? entry.m_poVehicle->m_oKey.m_iKey : 0;
  m_fLapTime = lap.m_fLapTime;
  m_afPartials[0] = lap.m_afPartials[0];
  m_afPartials[1] = lap.m_afPartials[1];
  m_iFormat = kFormat;
  m_oAids = lap.m_oAids;
  if (entry.m_poSettings) m_oSettings = *entry.m_poSettings;
  for (int i = 0; i < 3; ++i) m_aiExtra[i] = lap.m_aiExtra[i];
  m_poPilot = entry.m_poPilot;
  m_poTeam = entry.m_poTeam;
  m_poVehicle = entry.m_poVehicle;
  // Must be noted together with the three pointers, as it is what later tells whether they still
  // point at living records.
  m_uRecordsOf = CDB_QRBDatabase::GetTeardowns();
}

// Compares counts without touching the record, which may already be destroyed. For example,
// pointers taken at count 2 give null once the count is 3, and the callers fall back to the key.
CDB_Pilot* CVOS_ReplayInfo::Pilot() const {
  return m_uRecordsOf == CDB_QRBDatabase::GetTeardowns() ? m_poPilot : nullptr;
}
CDB_Team* CVOS_ReplayInfo::Team() const {
  return m_uRecordsOf == CDB_QRBDatabase::GetTeardowns() ? m_poTeam : nullptr;
}
CDB_Vehicle* CVOS_ReplayInfo::Vehicle() const {
  return m_uRecordsOf == CDB_QRBDatabase::GetTeardowns() ? m_poVehicle : nullptr;
}

CDB_Track* CVOS_ReplayInfo::GetTrack() const {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  return db && db->m_poTracks ? db->m_poTracks->FindById(SDB_Key(m_iTrackKey)) : nullptr;
}

CDB_Pilot* CVOS_ReplayInfo::GetPilot() const {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  // The direct pointer comes before the search, so a rider set in this run is found without
  // looking up the key.
  if (CDB_Pilot* pilot = Pilot()) return pilot;
  return db && db->m_poPilots ? db->m_poPilots->FindById(SDB_Key(m_iPilotKey)) : nullptr;
}

void CVOS_ReplayInfo::FillEntry(SKD_VehicleEntry* entry) {
  if (!entry) return;
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  *entry = SKD_VehicleEntry();
  entry->m_poPilot = GetPilot();
  CDB_Team* team = Team();
  CDB_Vehicle* vehicle = Vehicle();
  entry->m_poTeam = team ? team : db && db->m_poTeams ? db->m_poTeams->FindById(SDB_Key(m_iTeamKey)) : nullptr;
  entry->m_poVehicle =
      vehicle ? vehicle : db && db->m_poVehicles ? db->m_poVehicles->FindById(SDB_Key(m_iVehicleKey)) : nullptr;
  // When neither the pointer nor the key gives a bike, the team's own bike is used.
  if (!entry->m_poVehicle && entry->m_poTeam) entry->m_poVehicle = entry->m_poTeam->m_poVehicle;
  entry->m_oAids = m_oAids;
  // Points into this object, so it must outlive the entry, and a later load or SetReplay changes
  // the settings the entry sees.
  entry->m_poSettings = &m_oSettings;
  entry->m_uFlags = SKD_VehicleEntry::HUMAN | SKD_VehicleEntry::GHOST;
}

void CVOS_ReplayInfo::Serialize(uint16_t id) {
  if (id != 48 && id != 80) return;
  // A save writes the full size whatever m_oData holds; a load replaces this local with the size
  // from the image, which is then checked before the bytes are read.
  uint32_t size = kDataSize;
  SerializeGUInt32(&size);
  // A ghost block of any other size is not a ghost this game wrote.
  if (IsWriting() && size != kDataSize) {
    FailPass();
    return;
  }
  if (IsWriting()) {
    m_oData.assign(kDataSize, 0);
    // The old pointers would win over the keys about to be loaded, so they are dropped first.
    m_poPilot = nullptr;
    m_poTeam = nullptr;
    m_poVehicle = nullptr;
  }
  for (uint32_t i = 0; i < kDataSize; ++i) {
    // A short or empty recording is filled up with zeros, which gives an empty ghost the same
    // number of data bytes as a full one.
    uint8_t b = i < m_oData.size() ? m_oData[i] : 0;
    SerializeGUInt8(&b);
    if (IsWriting()) m_oData[i] = b;
  }
  SerializeGInt32(&m_iTrackKey);
  SerializeGBool(&m_bWet);
  SerializeGInt32(&m_iPilotKey);
  SerializeGInt32(&m_iTeamKey);
  SerializeGInt32(&m_iVehicleKey);
  SerializeGReal(&m_fLapTime);
  SerializeGReal(&m_afPartials[0]);
  SerializeGReal(&m_afPartials[1]);
  SerializeGInt32(&m_iFormat);
  // By now the recording, keys and times are already overwritten, so a failed load leaves this
  // object partly filled. CVOS_GhostManager loads into a spare object for that reason.
  if (IsWriting() && m_iFormat != kFormat) {
    FailPass();
    return;
  }
  SKD_AidBlock& a = m_oAids;
  // Walked field by field, so padding in the structure does not reach the image. The order of this
  // list and of the calls below is the saved layout, and changing it would misread existing saves.
  for (uint8_t* b : {&a.m_bAutomaticDrive, &a.m_bBrakeHelp, &a.m_bBrakeJoin, &a.m_bManualRiderMovementInverted,
                     &a.m_bSteeringAssistance, &a.m_bTyreWear, &a.m_bJumpStartInverted, &a.m_bHelpOnStart,
                     &a.m_bShootLap, &a.m_bBrakingPowerAuto})
    SerializeGUInt8(b);
  SerializeGReal(&a.m_fBrakingPower);
  SerializeGUInt8(&a.m_bHelpOutOfTrack);
  SerializeGUInt8(&a.m_bAdvancedPhysics);
  SerializeGReal(&a.m_fGripFactor);
  SerializeGInt32(&a.m_iTractionControl);
  SerializeGInt32(&a.m_iFrontTyre);
  SerializeGInt32(&a.m_iRearTyre);
  SerializeGUInt32(&a.m_uFlags);
  SerializeObj(&m_oSettings, id);
}
