// The online race's start: every peer loaded and ready, the clocks settled,
// then the host announces the network moments of the start, the red and
// the green light. The same machine then watches the finish handshake.
#include <cmath>

#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/net/transport/BitStream.h"
#include "gamelib/race/CNetOnlineRaceMng.h"
#include "gamelib/race/CRaceOnline.h"
#include "gamelib/race/NetRaceLog.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"

uint32_t CNetOnlineRaceMng::GetLargestRtt() const {
  uint32_t largest = 0;
  if (!m_pSession) return 0;
  for (int32_t i = 0; i < m_iCount; ++i) {
    const uint32_t rtt = m_pSession->GetRtt(m_aoEntries[i].m_uPlayerId);
    if (rtt > largest) largest = rtt;
  }
  return largest;
}

float CNetOnlineRaceMng::SettleWait(uint32_t rttMs) {
  const uint32_t eight = 8u * rttMs;
  const float wait = static_cast<float>(eight) / 1000.0f;
  return wait > 2.0f ? wait : 2.0f;
}

void CNetOnlineRaceMng::ComputeStartMoments(uint32_t base, uint32_t stepMs, uint32_t& red, uint32_t& green) {
  if (stepMs == 0) stepMs = 1;
  const uint32_t r = base + 1000u, g = base + 3000u;
  red = r + r % stepMs;
  green = g + g % stepMs;
}

void CNetOnlineRaceMng::RestartSync() {
  m_iSyncState = SYNC_START;
  for (int32_t i = 0; i < m_iCount; ++i)
    if (m_aoEntries[i].m_uFlags & CNetRemoteObject::PRESENT) m_aoEntries[i].m_uFlags &= ~CNetRemoteObject::READY;
  if (CNetRemoteObject* me = GetEntry(m_iLocal)) me->AddFlags(CNetRemoteObject::READY);
}

void CNetOnlineRaceMng::OnAllReady() {
  if (m_bIsHost || m_iSyncState != SYNC_CLIENT_ANNOUNCE) return;
  m_iSyncState = SYNC_SHARE_SETTINGS;
  // The host never announces itself: its word that every racer is ready
  // says it is ready too, and its rider's ready light comes on with it.
  if (CNetRemoteObject* host = GetEntry(m_iHost)) {
    if ((host->m_uFlags & CNetRemoteObject::PRESENT) && !(host->m_uFlags & CNetRemoteObject::READY)) {
      host->AddFlags(CNetRemoteObject::READY);
      NotifyAll(NOTIFY_PLAYER_READY, m_iHost);
    }
  }
}

void CNetOnlineRaceMng::OnReady(uint64_t sender) {
  if (m_iSyncState != SYNC_CLIENT_ANNOUNCE && m_iSyncState != SYNC_HOST_WAIT_READY && m_iSyncState != SYNC_SETTLE) return;
  const int32_t i = FindEntryIndex(sender);
  if (i < 0) return;
  m_aoEntries[i].AddFlags(CNetRemoteObject::READY);
  NotifyAll(NOTIFY_PLAYER_READY, i);
}

void CNetOnlineRaceMng::OnRestartSync() {
  if (m_pSession) m_pSession->RestartTimeSync();
  m_fSyncTimer = SettleWait(GetLargestRtt());
  m_iSyncState = SYNC_SETTLE;
}

void CNetOnlineRaceMng::SendRaceStartTime() {
  const uint32_t now = m_pSession ? m_pSession->GetNetTime() : 0u;
  const float wait = SettleWait(GetLargestRtt());
  m_uHostStartRef = now;
  m_uStartDelay = static_cast<uint32_t>(1000.0f * wait);
  const uint32_t stepMs = static_cast<uint32_t>(std::ceil(1000.0f * GetRaceTiming().m_fStep));
  uint32_t red = 0, green = 0;
  ComputeStartMoments(now + m_uStartDelay, stepMs, red, green);
  if (m_pRace) m_pRace->SetStartTimes(red, green);
  NetRaceLog("-------> HOST: RACE START TIME: localtime :%u, delta t:%u absolute start: %u red start: %u", now,
             m_uStartDelay, green, red);
  if (!m_pSession) return;
  NET::BitStream s;
  s.WriteUInt8(MSG_START_TIMES);
  s.WriteUInt32(now);
  s.WriteUInt32(m_uStartDelay);
  s.WriteUInt32(red);
  s.WriteUInt32(green);
  m_pSession->SendSessionMessage(s, INetRaceSession::kSessionChannel);
}

void CNetOnlineRaceMng::OnRaceStartTime(uint32_t reference, uint32_t delay, uint32_t red, uint32_t green) {
  const uint32_t local = m_pSession ? m_pSession->GetNetTime() : 0u;
  const int32_t remaining = static_cast<int32_t>(reference + delay - local);
  NetRaceLog("-----> CLIENT: Race host time %u red: %u delta %u localtime :%u restime: %d", reference, red, delay, local,
             remaining);
  if (m_iSyncState != SYNC_SETTLE) {
    NetRaceLog("INVALID STATE (%d)!!! CANNOT HANDLE RACE START TIME HERE!!!", m_iSyncState);
    return;
  }
  // A start that has already passed (a slow machine, a long frame, a late
  // message) is joined as it stands: the race reads its step count and
  // clock off the network time of the lights, so this peer numbers its
  // states as the others do and its riders lose only the time they missed.
  if (remaining < 0)
    NetRaceLog("RACE START GOT LATE by %u ms: joining the race under way", local - (reference + delay));
  NetRaceLog("CLIENT: start waiting race start (%d) gen timer: %f", SYNC_SETTLE, static_cast<double>(m_fSyncTimer));
  m_iSyncState = SYNC_WAIT_START;
  m_uHostStartRef = reference;
  m_uStartDelay = delay;
  if (m_pRace) m_pRace->SetStartTimes(red, green);
}

bool CNetOnlineRaceMng::EveryRacerReadyOrDropped(uint32_t now) {
  if (AllPresentReady()) return true;
  const uint32_t wait = m_pSession ? m_pSession->GetReadyWaitMs() : INetRaceSession::kDefaultReadyWaitMs;
  if (now - m_uReadyWaitFrom < wait) return false;
  for (int32_t i = 0; i < m_iCount; ++i) {
    const CNetRemoteObject& e = m_aoEntries[i];
    if (i == m_iLocal || (e.m_uFlags & CNetRemoteObject::PRESENT) == 0 || (e.m_uFlags & CNetRemoteObject::READY) != 0)
      continue;
    const uint64_t id = e.m_uPlayerId;
    NetRaceLog("HOST: player %llu (bike %d) not ready after %u ms in sync state %d: racing without it",
               static_cast<unsigned long long>(id), i, wait, m_iSyncState);
    if (m_pSession) m_pSession->DropPlayer(id);
    NofifyClientDisconnection(id);
  }
  return AllPresentReady();
}

void CNetOnlineRaceMng::EnterRacing() {
  m_iSyncState = SYNC_RACING;
  if (CKD_VehicleManager* vm = m_pRace ? m_pRace->GetVehicleManager() : nullptr) {
    // Bikes pass through each other unless the match asked for collisions
    // (the database's online race holds the option; none here yet).
    vm->SetDriveFlagsAll(0x4000);
  }
  for (int32_t i = 0; i < m_iCount; ++i) m_aoEntries[i].m_bRacing = true;
}

void CNetOnlineRaceMng::UpdateClockSync(float dt) {
  const uint32_t now = m_pSession ? m_pSession->GetNetTime() : 0u;
  switch (m_iSyncState) {
    case SYNC_START:
      if (m_bIsHost) {
        m_uReadyWaitFrom = now;
        m_iSyncState = SYNC_HOST_WAIT_READY;
      } else {
        m_fSyncTimer = 0.0f;
        m_iSyncState = SYNC_CLIENT_ANNOUNCE;
      }
      NotifyAll(NOTIFY_SYNC_STARTED, 0);
      break;
    case SYNC_CLIENT_ANNOUNCE:
      m_fSyncTimer -= dt;
      if (m_fSyncTimer < 0.0f) {
        SendMessage(MSG_READY);
        m_fSyncTimer = 2.0f;
      }
      break;
    case SYNC_HOST_WAIT_READY:
      if (EveryRacerReadyOrDropped(now)) {
        NetRaceLog("All bike state received at %u", now);
        SendMessage(MSG_ALL_READY);
        m_iSyncState = SYNC_SHARE_SETTINGS;
      }
      break;
    case SYNC_SHARE_SETTINGS:
      // Every racer has loaded: a silent peer is no longer one still loading.
      if (m_pSession) m_pSession->OnAllRacersReady();
      if (m_pSession) m_pSession->BroadcastBikeSettings();
      NetRaceLog("Send share settings at %u: Prepare to ClockSync : largest RTT: %u", now, GetLargestRtt());
      m_fSyncTimer = 2.0f;
      m_iSyncState = SYNC_PAUSE;
      break;
    case SYNC_PAUSE:
      if (!m_bIsHost) break;
      m_fSyncTimer -= dt;
      if (m_fSyncTimer <= 0.0f) {
        SendMessage(MSG_RESTART_SYNC);
        RestartSync();
        m_fSyncTimer = SettleWait(GetLargestRtt());
        m_uReadyWaitFrom = now;
        m_iSyncState = SYNC_SETTLE;
      }
      break;
    case SYNC_SETTLE:
      if (m_bIsHost) {
        m_fSyncTimer -= dt;
        if (m_fSyncTimer <= 0.0f && EveryRacerReadyOrDropped(now)) {
          NetRaceLog("-----> HOST: end synchronization (%u): sending race start time", now);
          SendRaceStartTime();
          m_iSyncState = SYNC_WAIT_START;
        }
      } else {
        const bool wasAbove = m_fSyncTimer > 0.0f;
        m_fSyncTimer -= dt;
        if (wasAbove && m_fSyncTimer <= 0.0f) {
          NetRaceLog("Client Finished clock sync at (%u):", now);
          SendMessage(MSG_READY);
        }
      }
      break;
    case SYNC_WAIT_START:
      if (now - m_uHostStartRef >= m_uStartDelay && static_cast<int32_t>(now - m_uHostStartRef) >= 0) {
        NotifyAll(NOTIFY_START, 0);
        if (CountPresent() < 2)
          NetRaceLog(
              "Host/Client is alone!. What state should be set here ??. Maybe finished. Let going to WAIT_RACE_START "
              "again");
        m_iSyncState = SYNC_WAIT_GREEN;
        for (int32_t i = 0; i < m_iCount; ++i) {
          CNetRemoteObject& e = m_aoEntries[i];
          if (CKD_PhysicsComponent* p = e.m_pVehicle ? e.m_pVehicle->Physics() : nullptr) {
            // The local rider's own drive mode stays as the race set it.
            if (!(p->m_wFlags & CKD_VehicleManager::kDriveAI)) p->SetDriveMode(Physics::Vehicle::kHuman, nullptr);
          }
          e.m_bRacing = (e.m_uFlags & CNetRemoteObject::PRESENT) != 0;
        }
      }
      break;
    case SYNC_WAIT_GREEN:
      if (m_pRace && m_pRace->GetRaceState() == CAbsRace::STATE_RACING) EnterRacing();
      break;
    case SYNC_RACING:
      for (int32_t i = 0; i < m_iCount; ++i) {
        CNetRemoteObject& e = m_aoEntries[i];
        // The wait ends once the entry's timer has run out, at any frame
        // rate (the timer stops just below zero).
        const bool expired = e.m_fTimer <= 0.000001f;
        if (e.Has(CNetRemoteObject::WAIT_OWNER | CNetRemoteObject::FINISHED) && expired) {
          e.ResetFlags(CNetRemoteObject::WAIT_OWNER);
          e.m_fTimer = 0.0f;
          NetRaceLog("REMOTE DIDN'T FINISHED IN BETWEEN %f seconds", 1.0);
        } else if (e.Has(CNetRemoteObject::WAIT_REPLICA | CNetRemoteObject::FINISHED) && expired) {
          e.ResetFlags(CNetRemoteObject::WAIT_REPLICA);
          e.m_fTimer = 0.0f;
          NetRaceLog("LOCAL REPLICA DIDN'T FINISHED IN BETWEEN %f seconds. Forcing vehicle end", 1.0);
          if (m_pRace) m_pRace->ForceVehicleFinish(i, e.m_oResult);
        }
      }
      break;
    default:
      break;
  }
}
