// The vehicle-state exchange: a star around the host. Clients send their
// own bike (message 80) ten times a second; the host sends each client the
// other bikes (message 81), each at a rate set by its distance from that
// client's bike, delta-coded against the newest state the client confirmed,
// within the frame's byte budget shared over the clients in rotation.
// Every record carries the shared step count as its frame number.
#include "gamelib/net/transport/BitStream.h"
#include "gamelib/race/CNetOnlineRaceMng.h"
#include "gamelib/race/CRaceOnline.h"
#include "gamelib/race/NetRaceLog.h"
#include "gamelib/race/NetVehicleStateCodec.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"

namespace {
constexpr uint32_t kFrameBits = 20;
// A client state more than this many steps ahead of the host is refused.
constexpr uint32_t kMaxClientLead = 64;
constexpr uint32_t kMaxDeltaAge = 63;
constexpr int32_t kMessageOverhead = 36;
using Verdict = INetStateExchangeObserver::EVerdict;
}  // namespace

float CNetOnlineRaceMng::SendInterval(int32_t distanceClass) {
  static const float kIntervals[6] = {0.125f, 0.15f, 0.25f, 0.3f, 0.3f, 0.5f};
  return kIntervals[distanceClass < 0 ? 0 : distanceClass > 5 ? 5 : distanceClass];
}

int32_t CNetOnlineRaceMng::BudgetPercent(int32_t present) { return present >= 10 ? 110 : present == 9 ? 105 : 100; }

int32_t CNetOnlineRaceMng::DistanceClass(int32_t recipient, int32_t vehicle) const {
  const CKD_Vehicle* rv = recipient >= 0 && recipient < m_iCount ? m_aoEntries[recipient].m_pVehicle : nullptr;
  const CKD_Vehicle* cv = vehicle >= 0 && vehicle < m_iCount ? m_aoEntries[vehicle].m_pVehicle : nullptr;
  const CKD_PhysicsComponent* r = rv ? const_cast<CKD_Vehicle*>(rv)->Physics() : nullptr;
  const CKD_PhysicsComponent* c = cv ? const_cast<CKD_Vehicle*>(cv)->Physics() : nullptr;
  if (!r || !c) return 5;
  const ORV::GVector3 d = c->m_vReferencePoint - r->m_vReferencePoint;
  const float d2 = d.Length2();
  static const float kThresholds[5] = {400.0f, 3600.0f, 32400.0f, 62500.0f, 160000.0f};
  int32_t cls = 0;
  for (float t : kThresholds) cls += d2 > t ? 1 : 0;
  // In front: beyond the plane through the point 5 m behind the recipient,
  // facing along its forward axis.
  ORV::GVector3 forward = r->m_Body.m_mMatrix.GetZAxis();
  const float len = forward.Length();
  if (len > 0.0f) forward = forward * (1.0f / len);
  const ORV::GVector3 behind = r->m_Body.m_vPosition - forward * 5.0f;
  const ORV::GVector3 rel = c->m_Body.m_vPosition - behind;
  const bool inFront = rel.x * forward.x + rel.y * forward.y + rel.z * forward.z > 0.0f;
  if (!inFront) cls = cls + 3 < 5 ? cls + 3 : 5;
  return cls;
}

// States are stored and sent from the moment the race's step count
// restarts on every peer at once (the red light) on. Between the agreed
// start and the red light the count is about to restart: states numbered
// with it would come round again with the same frames and be set aside as
// not newer by every receiver.
bool CNetOnlineRaceMng::Exchanging() const {
  return (m_iSyncState == SYNC_WAIT_GREEN || m_iSyncState == SYNC_RACING) && m_pRace && m_pRace->CountsSharedSteps();
}

void CNetOnlineRaceMng::StoreLocalStates(int32_t) {
  if (!m_bValid || !Exchanging()) return;
  CNetRemoteObject* me = GetEntry(m_iLocal);
  if (!me || !me->m_bRacing) return;
  const uint32_t f = StepCount();
  for (int32_t i = 0; i < m_iCount; ++i) {
    CNetRemoteObject& e = m_aoEntries[i];
    SNetVehicleState& slot = m_pSimulated[i].m_aoRecords[f % kRing];
    if (e.m_uFlags & CNetRemoteObject::HIDDEN_IN_BOX)
      slot.FrameNumber = kNoFrame;
    else if ((e.m_uFlags & CNetRemoteObject::PRESENT) && e.m_pVehicle)
      PackVehicleState(*e.m_pVehicle, slot, f);
  }
}

void CNetOnlineRaceMng::PostFrame(float dt) {
  if (!m_bValid) return;
  CNetRemoteObject* me = GetEntry(m_iLocal);
  const uint32_t f = StepCount();
  if (me && (me->m_uFlags & CNetRemoteObject::FINISHED) && !m_bStopSending) {
    if (m_uFinishFrame == kNoFrame)
      m_uFinishFrame = f;
    else if (((f - m_uFinishFrame) & 0xFFFFFu) > 120)
      m_bStopSending = true;
  }
  if (Exchanging() && m_pSession && m_pSession->IsRacing() && CountPresent() >= 2) {
    if (m_bIsHost)
      SendHostStates(dt);
    else
      SendClientState(dt);
  }
  if (me) {
    const ORV::GVector3 reference = me->m_oSmoother.GetPosition();
    for (int32_t i = 0; i < m_iCount; ++i) m_aoEntries[i].m_oSmoother.SetReference(reference);
  }
}

void CNetOnlineRaceMng::SendClientState(float dt) {
  CNetRemoteObject* me = GetEntry(m_iLocal);
  if (!me || !me->IsSendable() || !me->m_bRacing || m_bStopSending || m_iHost < 0) return;
  m_fClientSendTimer += dt;
  if (m_fClientSendTimer < 0.1f) return;
  m_fClientSendTimer -= 0.1f;
  const uint32_t f = StepCount();
  const SNetVehicleState& own = m_pSimulated[m_iLocal].m_aoRecords[f % kRing];
  if (own.FrameNumber != f) return;  // nothing stored for this step yet
  NET::BitStream s;
  s.WriteUInt8(MSG_CLIENT_STATE);
  for (int32_t i = 0; i < m_iCount; ++i) s.WriteIntBits(i == m_iLocal ? f : m_auLastReceived[i], kFrameBits);
  WriteFullVehicleState(s, own);
  m_pSession->SendToPlayer(m_aoEntries[m_iHost].m_uPlayerId, s, INetRaceSession::kStateChannel);
  if (m_pObserver) m_pObserver->OnStateSent(m_aoEntries[m_iHost].m_uPlayerId, m_iLocal, f);
}

void CNetOnlineRaceMng::SendHostStates(float dt) {
  const int32_t present = CountPresent();
  m_iBudget += m_pSession->GetFrameDataBandwidth(dt) * BudgetPercent(present) / 100;
  for (int32_t r = 0; r < m_iCount; ++r)
    for (int32_t c = 0; c < m_iCount; ++c)
      if (r != m_iLocal && c != r) m_aafCountdown[r][c] -= dt;
  const uint32_t f = StepCount();
  const uint32_t slot = f % kRing;
  if (present < 2) return;

  auto nextPresent = [this](int32_t from) {
    for (int32_t k = 1; k <= m_iCount + 2; ++k) {
      const int32_t g = (from + k) % m_iCount;
      if (g != m_iLocal && (m_aoEntries[g].m_uFlags & CNetRemoteObject::PRESENT)) return g;
    }
    return m_iCount;
  };
  const int32_t clients = present - (GetEntry(m_iLocal) && (m_aoEntries[m_iLocal].m_uFlags & CNetRemoteObject::PRESENT));

  // Each bike is coded in full at most once per frame, for every client.
  NET::BitStream fullCache[kMaxPlayers];
  bool cached[kMaxPlayers] = {};
  // Each client is served at most once, starting after the cursor, so that
  // a budget spent mid-cycle lets the next frame begin with the next client.
  for (int32_t served = 0; served < clients && m_iBudget > 0; ++served) {
    const int32_t g = nextPresent(m_iCursor);
    if (g == m_iCount) break;
    m_iCursor = g;
    CNetRemoteObject& to = m_aoEntries[g];
    if (!to.m_bRacing) continue;
    bool send[kMaxPlayers] = {};
    bool any = false;
    for (int32_t c = 0; c < m_iCount; ++c) {
      if (c == g || m_aafCountdown[g][c] > 0.0f || !m_aoEntries[c].IsSendable()) continue;
      if (c == m_iLocal) {
        if (m_bStopSending) continue;
      } else {
        const uint32_t held = m_auAck[m_iLocal][c];
        const uint32_t known = m_auAck[g][c];
        if (held == kNoFrame || !(known == kNoFrame || known < held)) continue;
      }
      if (m_pSimulated[c].m_aoRecords[slot].FrameNumber != f) continue;  // nothing simulated at this step
      send[c] = any = true;
    }
    if (!any) continue;
    NET::BitStream s;
    s.WriteUInt8(MSG_HOST_STATES);
    s.WriteIntBits(f, kFrameBits);
    s.WriteIntBits(m_auAck[m_iLocal][g] & 0xFFFFFu, kFrameBits);
    for (int32_t c = 0; c < m_iCount; ++c) s.WriteBit(send[c]);
    for (int32_t c = 0; c < m_iCount; ++c) {
      if (!send[c]) continue;
      m_aafCountdown[g][c] = SendInterval(DistanceClass(g, c));
      const SNetVehicleState& current = m_pSimulated[c].m_aoRecords[slot];
      if (!cached[c]) {
        WriteFullVehicleState(fullCache[c], current);
        cached[c] = true;
      }
      const uint32_t ref = m_auAck[g][c];
      const SNetVehicleState* reference =
          ref != kNoFrame && ((f - ref) & 0xFFFFFu) <= kMaxDeltaAge ? &m_pHistory[c].m_aoRecords[ref % kRing] : nullptr;
      if (reference && reference->FrameNumber == ref) {
        s.WriteBit(true);
        s.WriteIntBits(ref, kFrameBits);
        WriteDeltaVehicleState(s, current, *reference);
      } else {
        s.WriteBit(false);
        s.AppendBitStream(fullCache[c]);
      }
    }
    m_pSession->SendToPlayer(to.m_uPlayerId, s, INetRaceSession::kStateChannel);
    if (m_pObserver)
      for (int32_t c = 0; c < m_iCount; ++c)
        if (send[c]) m_pObserver->OnStateSent(to.m_uPlayerId, c, f);
    m_iBudget -= static_cast<int32_t>((s.GetBitSize() + 7) / 8) + kMessageOverhead;
  }
  if (m_iBudget > 0) m_iBudget = 0;  // a debt is paid from the next frames
  for (int32_t c = 0; c < m_iCount; ++c)
    if (cached[c]) m_pHistory[c].m_aoRecords[slot] = m_pSimulated[c].m_aoRecords[slot];
}

void CNetOnlineRaceMng::ReceiveClientState(NET::BitStream& s, uint64_t sender) {
  const int32_t p = FindEntryIndex(sender);
  CNetRemoteObject* me = GetEntry(m_iLocal);
  if (p < 0 || p == m_iLocal || !me || !me->m_bRacing) return;
  // The whole message is read before anything changes.
  uint32_t frames[kMaxPlayers];
  for (int32_t i = 0; i < m_iCount; ++i) frames[i] = s.ReadIntBits(kFrameBits);
  SNetVehicleState state;
  ReadFullVehicleState(s, state);
  auto verdict = [&](Verdict v) {
    if (m_pObserver) m_pObserver->OnStateReceived(p, frames[p], v);
  };
  if (m_aoEntries[p].m_uFlags & CNetRemoteObject::HIDDEN_IN_BOX) {
    NetRaceLog("-------->SKIP IN BOX");
    if (!s.HasReadError()) verdict(Verdict::IN_BOX);
    return;
  }
  if (s.HasReadError()) {
    NetRaceLog("client state of %d bytes is short: dropped", static_cast<int>(s.GetByteSize()));
    ++m_uDropped;
    return;
  }
  const uint32_t a = frames[p];
  const uint32_t hostStep = StepCount();
  if (a != kNoFrame && a > hostStep + kMaxClientLead) {
    // Accepted, it would block that client's states until the host's step
    // count passed it.
    NetRaceLog("-------> HOST: CLIENT PACKET FRAME COUNT >> THAN HOST : %u %u", a, hostStep);
    ++m_uDropped;
    verdict(Verdict::FAR_AHEAD);
    return;
  }
  if (a == kNoFrame) return;
  if (m_pSimulated[p].m_aoRecords[a % kRing].FrameNumber == kNoFrame && a < hostStep) {
    NetRaceLog("--------->Host: Skip message if current state is not a valid one");
    verdict(Verdict::NOT_SIMULATED);
    return;
  }
  const uint32_t held = m_auAck[m_iLocal][p];
  if (held != kNoFrame && held >= hostStep) {
    verdict(Verdict::BLOCKED);
    return;
  }
  if (held != kNoFrame && a <= held) {
    verdict(Verdict::NOT_NEWER);  // late or repeated
    return;
  }
  state.FrameNumber = a;
  const uint32_t previous = held;
  m_aoReceived[p] = state;
  for (int32_t i = 0; i < m_iCount; ++i)
    if (i != p) m_auAck[p][i] = frames[i];
  CheckRespawn(p, previous);
  m_auAck[m_iLocal][p] = a;
  m_auLastReceived[p] = a;
  m_abNewState[p] = true;
  verdict(Verdict::TAKEN);
}

void CNetOnlineRaceMng::ReceiveHostStates(NET::BitStream& s) {
  CNetRemoteObject* me = GetEntry(m_iLocal);
  if (!me || !me->m_bRacing) return;
  const uint32_t c = s.ReadIntBits(kFrameBits);
  s.ReadIntBits(kFrameBits);  // the host's acknowledgement of this client's bike
  bool present[kMaxPlayers] = {};
  for (int32_t b = 0; b < m_iCount; ++b) present[b] = s.ReadBit();
  // Decoded whole first: a short or broken message changes nothing.
  SNetVehicleState states[kMaxPlayers];
  bool unusable[kMaxPlayers] = {};
  for (int32_t b = 0; b < m_iCount; ++b) {
    if (!present[b]) continue;
    if (s.ReadBit()) {
      const uint32_t r = s.ReadIntBits(kFrameBits);
      ReadDeltaVehicleState(s, states[b], m_pHistory[b].m_aoRecords[r % kRing]);
      // Coded against a record this peer no longer holds.
      unusable[b] = m_pHistory[b].m_aoRecords[r % kRing].FrameNumber != r;
    } else {
      ReadFullVehicleState(s, states[b]);
    }
  }
  if (s.HasReadError() || c == kNoFrame) {
    ++m_uDropped;
    return;
  }
  const uint32_t f = StepCount();
  for (int32_t b = 0; b < m_iCount; ++b) {
    if (!present[b] || b == m_iLocal) continue;  // the own bike is this peer's to say
    auto verdict = [&](Verdict v) {
      if (m_pObserver) m_pObserver->OnStateReceived(b, c, v);
    };
    if (unusable[b]) {
      verdict(Verdict::NO_REFERENCE);
      continue;
    }
    if (m_aoEntries[b].m_uFlags & CNetRemoteObject::HIDDEN_IN_BOX) {
      NetRaceLog("CLIENT: Skipping inbox vehicle msg %d", b);
      verdict(Verdict::IN_BOX);
      continue;
    }
    if (m_pSimulated[b].m_aoRecords[c % kRing].FrameNumber == kNoFrame && c < f) {
      NetRaceLog("--------->Client: Skip message if current state is not a valid one");
      verdict(Verdict::NOT_SIMULATED);
      continue;
    }
    const uint32_t last = m_auLastReceived[b];
    if (m_abNewState[b]) {
      verdict(Verdict::PENDING);
      continue;
    }
    if (!(last == kNoFrame || last < c)) {
      verdict(Verdict::NOT_NEWER);
      continue;
    }
    const uint32_t previous = last;
    m_aoReceived[b] = states[b];
    CheckRespawn(b, previous);
    m_aoReceived[b].FrameNumber = c;
    m_pHistory[b].m_aoRecords[c % kRing] = m_aoReceived[b];
    m_auLastReceived[b] = c;
    m_abNewState[b] = true;
    verdict(Verdict::TAKEN);
  }
}
