// The online race's results: every peer simulates every bike, but only the
// owner's finish counts. The owner reports it (message 79); the replica's
// finish and the report may come in either order (the finish handshake).
// The host keeps the standings and sends them whole (message 91); the race
// finishes once they hold every player, then the statistics go out and the
// game ends. Results from peers are checked before they count.
#include <algorithm>

#include "gamelib/database/online/CDB_OLQuickRace.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/net/transport/BitStream.h"
#include "gamelib/race/CNetOnlineRaceMng.h"
#include "gamelib/race/CRaceOnline.h"
#include "gamelib/race/NetRaceLog.h"
#include "gamelib/vehicles/ai/CKD_AIPilot.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"

// Builds one bike's result from this peer's own time record. Without a race, vehicle data or time
// record it returns a default result, so the caller gets no separate sign of failure.
SNetRaceResult CNetOnlineRaceMng::ResultOfVehicle(int32_t index, bool left) const {
  SNetRaceResult r;
  const SKD_RaceVehicleData* d = m_pRace ? m_pRace->VehicleData(index) : nullptr;
  if (!d || !d->m_poTimes) return r;
  const SKD_RaceTimeRecord& t = *d->m_poTimes;
  // A player who left keeps race time and laps but gets no best lap, so the qualifying order,
  // which sorts by best lap, puts it behind those with a time.
  r.m_fBestLap = left ? SNetRaceResult::kNoTime : t.m_fBestLap;
  r.m_fRaceTime = t.m_fRaceTime;
  r.m_iLaps = t.m_iLaps;
  r.m_iPosition = t.m_iPosition;
  r.m_bResult0 = (t.m_uResultFlags & 1) != 0;
  r.m_bResult1 = (t.m_uResultFlags & 2) != 0;
  r.m_bResultClosed = t.m_uResultClosed != 0;
  r.m_bLeft = left;
  if (d->m_poVehicle) {
    if (CKD_AIPilot* pilot = const_cast<CKD_Vehicle*>(d->m_poVehicle)->GetPilot())
      r.m_fProgress = pilot->GetRemainingDistance();
  }
  // 255 is the lap limit passed when the race gives no lap count; received results use the same
  // fallback, so local and remote values are held to the same limits.
  r.Sanitise(m_pRace->GetRaceLaps() > 0 ? m_pRace->GetRaceLaps() : 255, m_iCount);
  return r;
}

void CNetOnlineRaceMng::StoreRiderResult(int32_t index) {
  const CNetRemoteObject* e = GetEntry(index);
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_OLQuickRace* kind = db && db->m_poRaceMng ? db->m_poRaceMng->m_poOLQuickRace : nullptr;
  if (!e || !kind) return;
  // The 64-bit player id goes over as two halves, low word first: 0x0000000500000007 is passed as
  // 7, then 5. PublishResults splits ids in the same order.
  kind->StoreRiderResult(static_cast<uint32_t>(e->m_uPlayerId), static_cast<uint32_t>(e->m_uPlayerId >> 32), index);
}

// Turns the race's own notifications into network messages, standings and listener calls. Events
// from another sender, or while the manager is not valid, are dropped; past that check m_pRace
// equals the sender.
void CNetOnlineRaceMng::OnEvent(IObject* sender, int32_t code, int32_t argument) {
  if (!m_bValid || sender != m_pRace) return;
  switch (code) {
    case CAbsRace::NOTIFY_RACE_FINISHED:
      OnRaceOver();
      break;
    case CAbsRace::NOTIFY_VEHICLE_FINISHED:
      OnVehicleFinished(argument);
      break;
    case CAbsRace::NOTIFY_ONLINE_LAP:
      if (m_pSession && m_iLocal >= 0) {
        const SKD_RaceVehicleData* d = m_pRace->VehicleData(m_iLocal);
        NET::BitStream s;
        s.WriteUInt8(MSG_BEST_LAP);
        // The message holds only the time, since the receiver finds the bike from the sender's id.
        // Without a time record kNoTime is sent.
        s.WriteReal(d && d->m_poTimes ? d->m_poTimes->m_fBestLap : SNetRaceResult::kNoTime);
        m_pSession->SendSessionMessage(s, INetRaceSession::kSessionChannel);
      }
      StoreRiderResult(m_iLocal);
      break;
    case CAbsRace::NOTIFY_PIT_BOX:
      NetRaceLog("LOCAL VEHICLE Entering box");
      EnterQualifyingBox();
      break;
    case CAbsRace::NOTIFY_LAUNCH:
      NetRaceLog("LOCAL VEHICLE Exiting from box");
      LeaveQualifyingBox();
      break;
    case CRaceOnline::NOTIFY_COUNTDOWN_STARTED:
      NotifyAll(NOTIFY_COUNTDOWN, argument);
      break;
    case CRaceOnline::NOTIFY_COUNTDOWN_EXPIRED:
      // Stays set for later finishes: from here on the host accepts its own replica's result in
      // OnVehicleFinished instead of waiting for the owner's report.
      m_bFinishTimeoutSeen = true;
      break;
    default:
      break;
  }
}

// Closes every entry's finish handshake first. A race then publishes its results and ends the
// game; qualifying ends the game only for a host left alone, and otherwise moves to SYNC_RACE_OVER
// and tells the listeners.
void CNetOnlineRaceMng::OnRaceOver() {
  for (int32_t i = 0; i < m_iCount; ++i) {
    m_aoEntries[i].AddFlags(CNetRemoteObject::FINISHED);
    m_aoEntries[i].ResetFlags(CNetRemoteObject::WAIT_OWNER | CNetRemoteObject::WAIT_REPLICA);
  }
  if (!IsQualifying()) {
    WritePlayerStats();
  } else if (m_bIsHost && CountPresent() < 2) {
    PerformEndRace();
  } else {
    m_iSyncState = SYNC_RACE_OVER;
    NotifyAll(NOTIFY_OVER, 0);
  }
}

// One side of the finish handshake: a bike has crossed the line in this peer's simulation. What
// follows depends on whose bike it is: one whose player is gone, a remote player's replica, or the
// local rider's.
void CNetOnlineRaceMng::OnVehicleFinished(int32_t index) {
  CNetRemoteObject* e = GetEntry(index);
  const SKD_RaceVehicleData* d = m_pRace ? m_pRace->VehicleData(index) : nullptr;
  if (!e || !d) return;
  // No owner is left to report, so the local simulation's result stands. The host still adds it,
  // because the standings are complete only when they hold m_iCount entries.
  if (!(e->m_uFlags & CNetRemoteObject::PRESENT)) {
    e->AddFlags(CNetRemoteObject::FINISHED);
    e->ResetFlags(CNetRemoteObject::WAIT_OWNER | CNetRemoteObject::WAIT_REPLICA);
    if (m_bIsHost) AddStanding(e->m_uPlayerId, ResultOfVehicle(index, true));
    return;
  }
  if (index != m_iLocal && (d->m_uFlags & SKD_VehicleEntry::REMOTE)) {
    // The owner's report came first and was kept in m_oResult. The replica's record is now
    // finished, so TakeOwnerTimes can replace its times with the owner's.
    if (e->m_uFlags & CNetRemoteObject::WAIT_REPLICA) {
      e->ResetFlags(CNetRemoteObject::WAIT_REPLICA);
      e->AddFlags(CNetRemoteObject::FINISHED);
      TakeOwnerTimes(index, e->m_oResult);
    } else if (m_bFinishTimeoutSeen && m_bIsHost) {
      AddStanding(e->m_uPlayerId, ResultOfVehicle(index, false));
      e->ResetFlags(CNetRemoteObject::WAIT_REPLICA);
      e->AddFlags(CNetRemoteObject::FINISHED);
    } else if (!(e->m_uFlags & CNetRemoteObject::FINISHED)) {
      e->m_fTimer = 1.0f;
      e->ResetFlags(CNetRemoteObject::WAIT_REPLICA);
      e->AddFlags(CNetRemoteObject::WAIT_OWNER | CNetRemoteObject::FINISHED);
    }
    return;
  }
  if (index != m_iLocal) return;
  // The local rider's result is authoritative: it is stored, sent to the peers and, on the host,
  // entered in the standings directly, because OnResultMessage ignores messages about the local
  // entry.
  e->m_oResult = ResultOfVehicle(index, false);
  e->ResetFlags(CNetRemoteObject::WAIT_OWNER | CNetRemoteObject::WAIT_REPLICA);
  e->AddFlags(CNetRemoteObject::FINISHED);
  if (m_pSession) {
    NET::BitStream s;
    s.WriteUInt8(MSG_RESULT);
    e->m_oResult.Write(s);
    m_pSession->SendSessionMessage(s, INetRaceSession::kSessionChannel);
  }
  if (m_bIsHost) AddStanding(e->m_uPlayerId, e->m_oResult);
}

// The other side of the finish handshake: an owner's report. It is stored at once, but reaches the
// race's time record only if the replica has finished too.
void CNetOnlineRaceMng::OnResultMessage(NET::BitStream& s, uint64_t sender) {
  const int32_t index = FindEntryIndex(sender);
  if (index < 0 || index == m_iLocal) return;
  SNetRaceResult r;
  if (!r.Read(s)) {
    NetRaceLog("race result too short: dropped");
    ++m_uDropped;
    return;
  }
  // A peer speaks for its own entry only, with values that can be true.
  r.Sanitise(m_pRace && m_pRace->GetRaceLaps() > 0 ? m_pRace->GetRaceLaps() : 255, m_iCount);
  CNetRemoteObject& e = m_aoEntries[index];
  // The report came before the replica's finish, which now has one second; after that
  // UpdateClockSync forces the finish with the stored result.
  if (!(e.m_uFlags & CNetRemoteObject::FINISHED)) {
    e.m_fTimer = 1.0f;
    e.AddFlags(CNetRemoteObject::WAIT_REPLICA | CNetRemoteObject::FINISHED);
  }
  e.ResetFlags(CNetRemoteObject::WAIT_OWNER);
  // Whether the player left is this peer's own knowledge, so the flag in the message is
  // overwritten.
  r.m_bLeft = !(e.m_uFlags & CNetRemoteObject::PRESENT);
  e.m_oResult = r;
  TakeOwnerTimes(index, r);
  // Only bit 0x2 follows the result: status 0x5 becomes 0x7 when m_bResult1 is set and stays 0x5
  // when it is not.
  if (e.m_pVehicle) {
    if (CKD_PlayComponent* play = e.m_pVehicle->GetPlayComponent())
      play->m_cStatusFlags = static_cast<uint8_t>((play->m_cStatusFlags & ~0x2u) | (r.m_bResult1 ? 0x2u : 0u));
  }
  if (m_bIsHost) AddStanding(e.m_uPlayerId, r);
}

// Overwrites a finished replica's times with the owner's and passes them on to the race kind.
// Records marked as left are not touched.
void CNetOnlineRaceMng::TakeOwnerTimes(int32_t index, const SNetRaceResult& result) {
  // Until the replica here has crossed the line its own laps go on (the
  // wait for it ends in ForceVehicleFinish, which takes the same values).
  SKD_RaceVehicleData* d = m_pRace ? m_pRace->VehicleData(index) : nullptr;
  if (!d || !d->m_poTimes || !d->m_poTimes->m_uFinished || d->m_poTimes->m_uLeft) return;
  SKD_RaceTimeRecord& t = *d->m_poTimes;
  t.m_fRaceTime = result.m_fRaceTime;
  t.m_fBestLap = t.m_fKeptBestLap = result.m_fBestLap;
  t.m_iLaps = result.m_iLaps;
  StoreRiderResult(index);
}

void CNetOnlineRaceMng::OnBestLapMessage(NET::BitStream& s, uint64_t sender) {
  const int32_t index = FindEntryIndex(sender);
  if (index < 0 || index == m_iLocal || !m_pRace) return;
  // Little-endian on the wire, whatever the host's byte order.
  float best = s.ReadReal();
  if (s.HasReadError()) return;
  // Written as a negated range test so that NaN, which fails both comparisons, also becomes
  // kNoTime, just as zero and negative times do.
  if (!(best > 0.0f && best < SNetRaceResult::kNoTime)) best = SNetRaceResult::kNoTime;
  SKD_RaceVehicleData* d = m_pRace->VehicleData(index);
  if (!d || !d->m_poTimes) return;
  d->m_poTimes->m_fBestLap = best;
  StoreRiderResult(index);
  NotifyAll(NOTIFY_PEER_BEST_LAP, index);
}

// Reads the whole list into a local copy and replaces m_oStandings only after every entry has
// passed, so a bad message leaves the earlier standings intact.
void CNetOnlineRaceMng::OnStandingsMessage(NET::BitStream& s, uint64_t) {
  const uint32_t n = s.ReadIntBits(8);
  // The 8-bit count can say up to 255, so it is checked before it sizes the list.
  if (n > static_cast<uint32_t>(kMaxPlayers) || n > static_cast<uint32_t>(m_iCount)) {
    NetRaceLog("standings of %u entries: dropped", n);
    ++m_uDropped;
    return;
  }
  std::vector<SNetStanding> list(n);
  for (SNetStanding& st : list) {
    st.m_uPlayerId = s.ReadUInt64();
    if (!st.m_oResult.Read(s) || FindEntryIndex(st.m_uPlayerId) < 0) {
      NetRaceLog("standings naming no player or short: dropped");
      ++m_uDropped;
      return;
    }
    for (const SNetStanding& other : list) {
      // Stops at the entry just read, because those after it are still default values. Comparing
      // each with its predecessors covers every pair.
      if (&other == &st) break;
      if (other.m_uPlayerId == st.m_uPlayerId) {
        ++m_uDropped;
        return;  // one player twice
      }
    }
    st.m_oResult.Sanitise(m_pRace && m_pRace->GetRaceLaps() > 0 ? m_pRace->GetRaceLaps() : 255, m_iCount);
  }
  m_oStandings = std::move(list);
  NotifyAll(NOTIFY_STANDINGS, 0);
  if (static_cast<int32_t>(m_oStandings.size()) == m_iCount) NotifyAll(NOTIFY_STANDINGS_COMPLETE, 0);
}

// Qualifying ranks by shortest best lap, a race by CompareRaceStandings with the race's lap count.
// The sort is stable, so entries that compare equal keep their earlier order.
void CNetOnlineRaceMng::SortStandings(bool qualifyingOrder) {
  const int32_t laps = m_pRace ? m_pRace->GetRaceLaps() : 0;
  if (qualifyingOrder)
    std::stable_sort(m_oStandings.begin(), m_oStandings.end(), [](const SNetStanding& a, const SNetStanding& b) {
      return a.m_oResult.m_fBestLap < b.m_oResult.m_fBestLap;
    });
  else
    std::stable_sort(m_oStandings.begin(), m_oStandings.end(), [laps](const SNetStanding& a, const SNetStanding& b) {
      return CompareRaceStandings(a, b, laps);
    });
}

// Writes the kind, an 8-bit count, then id and result per entry. OnStandingsMessage reads the
// fields in this order, so both must change together.
void CNetOnlineRaceMng::BroadcastStandings() {
  if (!m_pSession) return;
  NET::BitStream s;
  s.WriteUInt8(MSG_STANDINGS);
  s.WriteIntBits(static_cast<uint32_t>(m_oStandings.size()), 8);
  for (const SNetStanding& st : m_oStandings) {
    s.WriteUInt64(st.m_uPlayerId);
    st.m_oResult.Write(s);
  }
  m_pSession->SendSessionMessage(s, INetRaceSession::kSessionChannel);
}

// Host only: adds or replaces one player's result, re-ranks and sends the whole list again. While
// the list is full, each replacement also repeats NOTIFY_STANDINGS_COMPLETE, so listeners can hear
// it more than once.
void CNetOnlineRaceMng::AddStanding(uint64_t playerId, const SNetRaceResult& result) {
  if (!m_bIsHost) return;
  auto it = std::find_if(m_oStandings.begin(), m_oStandings.end(),
                         [playerId](const SNetStanding& s) { return s.m_uPlayerId == playerId; });
  if (it != m_oStandings.end()) {
    it->m_oResult = result;
  } else {
    if (static_cast<int32_t>(m_oStandings.size()) >= m_iCount) return;
    m_oStandings.push_back({playerId, result});
  }
  SortStandings(IsQualifying());
  // Positions are the zero-based rank after sorting, replacing whatever the result carried: three
  // entries get 0, 1 and 2. This must come before the broadcast.
  for (size_t i = 0; i < m_oStandings.size(); ++i) m_oStandings[i].m_oResult.m_iPosition = static_cast<int32_t>(i);
  BroadcastStandings();
  NotifyAll(NOTIFY_STANDINGS, 0);
  if (static_cast<int32_t>(m_oStandings.size()) == m_iCount) NotifyAll(NOTIFY_STANDINGS_COMPLETE, 0);
}

void CNetOnlineRaceMng::PerformEndRace() {
  NetRaceLog("CNetOnlineRaceMng::PerformEndRace()");
  if (m_pSession) m_pSession->EndGame();
  m_iSyncState = SYNC_GAME_ENDED;
}

void CNetOnlineRaceMng::PublishResults() {
  // The race kind reads the agreed standings at the race's end.
  if (m_pRace) {
    SKD_OnlineResult results[kMaxPlayers];
    int32_t n = 0;
    for (const SNetStanding& st : m_oStandings) {
      // The array is fixed at kMaxPlayers; standings beyond that are left out.
      if (n >= kMaxPlayers) break;
      SKD_OnlineResult& r = results[n++];
      r.m_auIds[0] = static_cast<uint32_t>(st.m_uPlayerId);
      r.m_auIds[1] = static_cast<uint32_t>(st.m_uPlayerId >> 32);
      r.m_fRaceTime = st.m_oResult.m_fRaceTime;
      r.m_fBestTime = st.m_oResult.m_fBestLap;
      r.m_iPosition = st.m_oResult.m_iPosition;
      r.m_uLeft = st.m_oResult.m_bLeft;
      r.m_uState1 = st.m_oResult.m_bResult0;
      r.m_uState2 = st.m_oResult.m_bResult1;
    }
    m_pRace->GetOnlineResults().SetResults(results, n);
  }
}

// Publishing comes before the session check, so the race gets its standings even without a
// session. With one, the statistics go out before PerformEndRace ends the game.
void CNetOnlineRaceMng::WritePlayerStats() {
  PublishResults();
  if (!m_pSession) return;
  NetRaceLog("::: WRITING PLAYER STATS :::");
  SNetRaceStatsLine lines[kMaxPlayers];
  int32_t n = 0;
  for (const SNetStanding& st : m_oStandings) {
    if (n >= kMaxPlayers) break;
    SNetRaceStatsLine& l = lines[n++];
    l.m_uPlayerId = st.m_uPlayerId;
    l.m_iPosition = st.m_oResult.m_iPosition;
    l.m_fRaceTime = st.m_oResult.m_fRaceTime;
    l.m_fBestLap = st.m_oResult.m_fBestLap;
    l.m_iLaps = st.m_oResult.m_iLaps;
    l.m_bLeft = st.m_oResult.m_bLeft;
  }
  // Kind 1 is qualifying, 2 the race.
  m_pSession->SubmitStatistics(IsQualifying() ? 1 : 2, m_bIsHost, lines, n);
  PerformEndRace();
}
