// The online race manager's entries, its message dispatch with the sender
// and size checks, box visits and players leaving.
#include "gamelib/race/CNetOnlineRaceMng.h"

#include "gamelib/database/online/CDB_OLPlayer.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/net/transport/BitStream.h"
#include "gamelib/race/CRaceOnline.h"
#include "gamelib/race/NetRaceLog.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"

namespace {
// Set through SetNetRaceSession and read once by each manager's constructor, which keeps its own
// copy of the pointer. A session must therefore be set before the race makes its manager; changing
// it later does not reach a manager that already exists.
INetRaceSession* g_pNetRaceSession = nullptr;

// The bytes a message of each kind holds at least, its kind included
// (0: checked while it is read).
uint32_t NetRaceFixedSize(uint8_t kind) {
  switch (kind) {
    case CNetOnlineRaceMng::MSG_START_TIMES:
      // The kind byte and the four 32-bit values OnMessage reads, so a 16-byte message is dropped
      // and a 17-byte one passes.
      return 1 + 16;
    case CNetOnlineRaceMng::MSG_BEST_LAP:
      return 1 + 4;
    default:
      return 1;
  }
}
}  // namespace

void SetNetRaceSession(INetRaceSession* session) { g_pNetRaceSession = session; }
INetRaceSession* GetNetRaceSession() { return g_pNetRaceSession; }

// Binds each vehicle to its online player, finds the local and host entries, and only then
// registers with the race and session, so no notification meets half-filled entries.
CNetOnlineRaceMng::CNetOnlineRaceMng(CRaceOnline* race) : m_pRace(race) {
  for (uint32_t& f : m_auLastReceived) f = kNoFrame;
  for (auto& row : m_auAck)
    for (uint32_t& f : row) f = kNoFrame;
  m_pSession = GetNetRaceSession();
  m_bIsHost = m_pSession ? m_pSession->IsHost() : false;
  m_iCount = race ? race->GetVehicleCount() : 0;
  // The entry arrays hold kMaxPlayers, so 13 vehicles make the manager invalid. With the count at
  // zero every index check fails, and the rings stay null.
  if (m_iCount > kMaxPlayers || m_iCount < 0) {
    m_bValid = false;
    m_iCount = 0;
    return;
  }
  m_pHistory = new SRing[kMaxPlayers];
  m_pSimulated = new SRing[kMaxPlayers];
  m_oStandings.reserve(static_cast<size_t>(m_iCount));
  const uint64_t hostId = m_pSession ? m_pSession->GetHostPlayerId() : 0;
  for (int32_t i = 0; i < m_iCount; ++i) {
    CNetRemoteObject& e = m_aoEntries[i];
    e.m_iIndex = i;
    SKD_RaceVehicleData* d = race->VehicleData(i);
    e.m_pVehicle = d ? d->m_poVehicle : nullptr;
    const SKD_VehicleEntry* entry = e.m_pVehicle ? e.m_pVehicle->GetEntry() : nullptr;
    const auto* player = entry ? static_cast<const CDB_OLPlayer*>(entry->m_pOnlinePlayer) : nullptr;
    if (player) {
      // The low word comes first: ids {5, 1} give 0x100000005.
      e.m_uPlayerId = uint64_t(player->m_auIds[0]) | uint64_t(player->m_auIds[1]) << 32;
      e.m_bLocal = player->m_bLocal;
    } else {
      // Without an online player the id stays 0, and the race itself tells whether the rider is
      // local.
      e.m_bLocal = d && d->IsLocalHuman();
    }
    // Both indices start at -1 and the first match wins; -1 remains when no entry fits.
    if (e.m_bLocal && m_iLocal < 0) m_iLocal = i;
    if (m_pSession && e.m_uPlayerId == hostId && m_iHost < 0) m_iHost = i;
  }
  if (race) race->AddListener(this);
  if (m_pSession) {
    m_pSession->AddMessageListener(this);
    m_pSession->AddSessionListener(this);
  }
}

// Unregisters from session and race before freeing the rings, so both must still be alive here if
// they were given.
CNetOnlineRaceMng::~CNetOnlineRaceMng() {
  if (m_pSession) {
    m_pSession->RemoveMessageListener(this);
    m_pSession->RemoveSessionListener(this);
  }
  if (m_pRace) m_pRace->RemoveListener(this);
  delete[] m_pHistory;
  delete[] m_pSimulated;
}

bool CNetOnlineRaceMng::IsQualifying() const { return m_pRace && m_pRace->IsQualifying(); }

uint32_t CNetOnlineRaceMng::StepCount() const {
  // Keeps the low 20 bits, so step 1048576 counts as 0 again.
  return m_pRace ? static_cast<uint32_t>(m_pRace->GetStepCount()) & 0xFFFFFu : 0u;
}

CNetRemoteObject* CNetOnlineRaceMng::FindEntry(uint64_t playerId) {
  const int32_t i = FindEntryIndex(playerId);
  return i >= 0 ? &m_aoEntries[i] : nullptr;
}

int32_t CNetOnlineRaceMng::FindEntryIndex(uint64_t playerId) const {
  for (int32_t i = 0; i < m_iCount; ++i)
    if (m_aoEntries[i].m_uPlayerId == playerId) return i;
  return -1;
}

uint32_t CNetOnlineRaceMng::GetSimulatedFrame(int32_t vehicle, uint32_t frame) const {
  if (vehicle < 0 || vehicle >= m_iCount || !m_pSimulated) return kNoFrame;
  // The record's own number is returned because slots are reused: frames 172 and 300 share slot
  // 44. A caller must compare the result with the frame it asked for.
  return m_pSimulated[vehicle].m_aoRecords[frame % kRing].FrameNumber;
}

uint32_t CNetOnlineRaceMng::GetHistoryFrame(int32_t vehicle, uint32_t frame) const {
  if (vehicle < 0 || vehicle >= m_iCount || !m_pHistory) return kNoFrame;
  return m_pHistory[vehicle].m_aoRecords[frame % kRing].FrameNumber;
}

bool CNetOnlineRaceMng::FromHost(uint64_t sender) const {
  // With no host entry this is false for every sender, so OnMessage then drops all host-only
  // kinds.
  return m_iHost >= 0 && m_aoEntries[m_iHost].m_uPlayerId == sender;
}

int32_t CNetOnlineRaceMng::CountPresent() const {
  int32_t n = 0;
  for (int32_t i = 0; i < m_iCount; ++i) n += (m_aoEntries[i].m_uFlags & CNetRemoteObject::PRESENT) ? 1 : 0;
  return n;
}

// Entries that are not present are skipped, so a player who left cannot block the answer, and with
// nobody present it is true.
bool CNetOnlineRaceMng::AllPresentReady() const {
  for (int32_t i = 0; i < m_iCount; ++i) {
    const CNetRemoteObject& e = m_aoEntries[i];
    if ((e.m_uFlags & CNetRemoteObject::PRESENT) && !(e.m_uFlags & CNetRemoteObject::READY)) return false;
  }
  return true;
}

void CNetOnlineRaceMng::SendMessage(uint8_t kind) {
  if (!m_pSession) return;
  NET::BitStream s;
  s.WriteUInt8(kind);
  m_pSession->SendSessionMessage(s, INetRaceSession::kSessionChannel);
}

// Returns the entries and the synchronisation to their state before a start. The ring contents,
// last received frames and acknowledgements are not touched here.
void CNetOnlineRaceMng::Reset() {
  if (!m_bValid) return;
  for (int32_t i = 0; i < m_iCount; ++i) {
    CNetRemoteObject& e = m_aoEntries[i];
    // Cleared before presence is worked out, since AddFlags below only adds bits and old box or
    // finish marks would survive.
    e.m_uFlags = 0;
    e.m_fTimer = e.m_fSettle = 0.0f;
    e.m_bRacing = false;
    e.m_oResult = SNetRaceResult();
    const bool known = m_pSession ? (m_pSession->HasClient(e.m_uPlayerId) && !m_pSession->IsSpectator(e.m_uPlayerId))
                                  : e.m_bLocal;
    // A player the session does not know never holds anything up.
    if (known)
      e.AddFlags(CNetRemoteObject::PRESENT);
    else
      e.SetFlags(CNetRemoteObject::READY);
  }
  m_fSyncTimer = 0.0f;
  m_uHostStartRef = kNoFrame;
  m_iSyncState = SYNC_IDLE;
  m_oStandings.clear();
  m_bStopSending = false;
  m_uFinishFrame = kNoFrame;
  m_bFinishTimeoutSeen = false;
  m_fClientSendTimer = 0.0f;
  m_iBudget = 0;
  for (bool& b : m_abNewState) b = false;
  // Qualifying begins with every bike in the hidden box. This has to follow the loop above, which
  // would wipe the box flags.
  if (IsQualifying())
    for (int32_t i = 0; i < m_iCount; ++i) EntryEnterBox(m_aoEntries[i], true);
}

void CNetOnlineRaceMng::Update(float dt) {
  if (!m_bValid || !m_pRace || m_pRace->IsPaused()) return;
  // Timers and received states run only from the wait for green onwards, while the clock
  // synchronisation below runs in every state, as it is what leads there. A paused race stops
  // both.
  if (m_iSyncState == SYNC_WAIT_GREEN || m_iSyncState == SYNC_RACING) {
    StepEntryTimers(dt);
    ApplyReceivedStates();
  }
  UpdateClockSync(dt);
}

// ------------------------------------------------------------------ box

void CNetOnlineRaceMng::EntryEnterBox(CNetRemoteObject& e, bool hidden) {
  // Marks the entry DOWN and restarts its 20-frame settle count, even if it was already in the
  // box.
  e.SetSettleMark();
  if (CKD_Vehicle* v = e.m_pVehicle) {
    v->m_bShown = false;
    v->m_bActive = false;
    if (CKD_PhysicsComponent* p = v->Physics()) p->m_wFlags |= CKD_VehicleManager::kDriveInBox;
  }
  e.AddFlags(CNetRemoteObject::IN_BOX | (hidden ? CNetRemoteObject::HIDDEN_IN_BOX : 0u));
}

// The bike is shown and activated again only if it was in the box, so a stray exit message leaves
// its vehicle alone. With hidden false, HIDDEN_IN_BOX stays set if it was.
void CNetOnlineRaceMng::EntryLeaveBox(CNetRemoteObject& e, bool hidden) {
  e.SetSettleMark();
  if (e.m_uFlags & CNetRemoteObject::IN_BOX) {
    if (CKD_Vehicle* v = e.m_pVehicle) {
      v->m_bShown = true;
      v->m_bActive = true;
      if (CKD_PhysicsComponent* p = v->Physics()) p->m_wFlags &= static_cast<uint16_t>(~CKD_VehicleManager::kDriveInBox);
    }
  }
  e.ResetFlags(CNetRemoteObject::IN_BOX | (hidden ? CNetRemoteObject::HIDDEN_IN_BOX : 0u));
  if (hidden) e.SetSettleMark();
}

void CNetOnlineRaceMng::EnterBox() {
  CNetRemoteObject* me = GetEntry(m_iLocal);
  // The flag check keeps a repeated call from sending a second message. GetEntry gives null when
  // there is no local entry.
  if (!me || (me->m_uFlags & CNetRemoteObject::IN_BOX)) return;
  SendMessage(MSG_ENTER_BOX);
  EntryEnterBox(*me, false);
}

void CNetOnlineRaceMng::ExitBox() {
  CNetRemoteObject* me = GetEntry(m_iLocal);
  if (!me || !(me->m_uFlags & CNetRemoteObject::IN_BOX)) return;
  SendMessage(MSG_EXIT_BOX);
  EntryLeaveBox(*me, false);
}

void CNetOnlineRaceMng::EnterQualifyingBox() {
  CNetRemoteObject* me = GetEntry(m_iLocal);
  // Tests the hidden flag, not IN_BOX, so a bike already in the ordinary box can still go on to
  // the hidden one.
  if (!IsQualifying() || !me || (me->m_uFlags & CNetRemoteObject::HIDDEN_IN_BOX)) return;
  SendMessage(MSG_ENTER_BOX_HIDDEN);
  EntryEnterBox(*me, true);
}

void CNetOnlineRaceMng::LeaveQualifyingBox() {
  if (!m_pSession) return;
  // Outside qualifying no box flag changes here: the call restarts the start synchronisation
  // instead.
  if (!IsQualifying()) {
    NetRaceLog("Leaving box from non qualification races. start race synchronization");
    RestartSync();
    return;
  }
  CNetRemoteObject* me = GetEntry(m_iLocal);
  if (!me || !(me->m_uFlags & CNetRemoteObject::HIDDEN_IN_BOX)) return;
  m_fClientSendTimer = -0.15f;
  m_pSession->BroadcastBikeSettings();
  SendMessage(MSG_EXIT_BOX_HIDDEN);
  EntryLeaveBox(*me, true);
}

// ------------------------------------------------------------- leaving

void CNetOnlineRaceMng::NofifyClientDisconnection(uint64_t playerId) {
  if (!m_pSession) {
    NetRaceLog("NofifyClientDisconnection called but no session currently present");
    return;
  }
  const int32_t i = FindEntryIndex(playerId);
  if (i < 0) return;
  CNetRemoteObject& e = m_aoEntries[i];
  // PRESENT is cleared further down, so a second notice for the same player ends here and
  // listeners hear of the departure once.
  if (!(e.m_uFlags & CNetRemoteObject::PRESENT)) return;
  // A finished player keeps his place in the list but is marked as left; the host sorts and sends
  // the standings again so the clients learn of it.
  if (m_bIsHost && (e.m_uFlags & CNetRemoteObject::FINISHED)) {
    for (SNetStanding& s : m_oStandings)
      if (s.m_uPlayerId == playerId) s.m_oResult.m_bLeft = true;
    SortStandings(false);
    BroadcastStandings();
  }
  // Neither half of the finish handshake can still be completed, so the entry stops waiting for
  // it.
  e.ResetFlags(CNetRemoteObject::WAIT_OWNER | CNetRemoteObject::WAIT_REPLICA);
  e.m_bRacing = false;
  if ((e.m_uFlags & CNetRemoteObject::IN_BOX) && (m_iSyncState == SYNC_WAIT_GREEN || m_iSyncState == SYNC_RACING))
    EntryLeaveBox(e, false);
  e.ResetFlags(CNetRemoteObject::PRESENT);
  // The same state Reset gives a player unknown to the session: not present, yet ready.
  e.AddFlags(CNetRemoteObject::READY);
  NotifyAll(NOTIFY_PLAYER_LEFT, i);
  // A player who leaves before his finish is out of the race here: his
  // bike stops holding the race up and ranks as left.
  if (m_pRace && !(e.m_uFlags & CNetRemoteObject::FINISHED)) {
    if (SKD_RaceVehicleData* d = m_pRace->VehicleData(i)) {
      if (d->m_poTimes && !d->m_poTimes->m_uFinished) m_pRace->OnVehicleRetired(*d);
    }
  }
  StoreRiderResult(i);
}

void CNetOnlineRaceMng::OnGameOver() {
  m_iSyncState = SYNC_RACE_OVER;
  NotifyAll(NOTIFY_OVER, 0);
}

// ------------------------------------------------------------ messages

void CNetOnlineRaceMng::OnMessage(uint8_t kind, const uint8_t* data, uint32_t size, uint64_t sender) {
  if (!m_bValid || !data || size < 1 || data[0] != kind) return;
  const bool hostOnly = kind == MSG_ALL_READY || kind == MSG_START_TIMES || kind == MSG_HOST_STATES ||
                        kind == MSG_RESTART_SYNC || kind == MSG_STANDINGS;
  if (hostOnly && !FromHost(sender)) {
    NetRaceLog("message %u from a peer that is not the host: dropped", kind);
    ++m_uDropped;
    return;
  }
  const int32_t index = FindEntryIndex(sender);
  if (index < 0) {
    ++m_uDropped;
    return;  // players without an entry are not heard
  }
  if (size < NetRaceFixedSize(kind)) {
    NetRaceLog("message %u of %u bytes is too short: dropped", kind, size);
    ++m_uDropped;
    return;
  }
  NET::BitStream s(data, size);
  // Skips the kind byte, already compared with the argument, so handlers start at the content.
  s.ReadUInt8();
  CNetRemoteObject& e = m_aoEntries[index];
  const bool racing = m_iSyncState == SYNC_WAIT_GREEN || m_iSyncState == SYNC_RACING;
  switch (kind) {
    case MSG_ALL_READY:
      OnAllReady();
      break;
    case MSG_READY:
      OnReady(sender);
      break;
    case MSG_START_TIMES: {
      // Declarators are evaluated left to right, so this order is the order on the wire. The
      // values are read before the host check, but only a client uses them.
      const uint32_t ref = s.ReadUInt32(), delay = s.ReadUInt32(), red = s.ReadUInt32(), green = s.ReadUInt32();
      if (!m_bIsHost) OnRaceStartTime(ref, delay, red, green);
      break;
    }
    case MSG_RESULT:
      OnResultMessage(s, sender);
      break;
    case MSG_CLIENT_STATE:
      if (m_bIsHost) ReceiveClientState(s, sender);
      break;
    case MSG_HOST_STATES:
      if (!m_bIsHost) ReceiveHostStates(s);
      break;
    case MSG_ENTER_BOX:
      // Ordinary box visits count only between the wait for green and the end of racing; the
      // hidden ones below depend on qualifying instead.
      if (racing) EntryEnterBox(e, false);
      break;
    case MSG_EXIT_BOX:
      if (racing) EntryLeaveBox(e, false);
      break;
    case MSG_ENTER_BOX_HIDDEN:
      if (IsQualifying()) EntryEnterBox(e, true);
      break;
    case MSG_EXIT_BOX_HIDDEN:
      if (IsQualifying()) EntryLeaveBox(e, true);
      break;
    case MSG_RESTART_SYNC:
      if (!m_bIsHost) OnRestartSync();
      break;
    case MSG_BEST_LAP:
      if (IsQualifying()) OnBestLapMessage(s, sender);
      break;
    case MSG_STANDINGS:
      if (!m_bIsHost) OnStandingsMessage(s, sender);
      break;
    // Unknown kinds are ignored without adding to m_uDropped.
    default:
      break;
  }
}
