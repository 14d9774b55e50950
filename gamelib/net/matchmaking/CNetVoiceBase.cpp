/*
 * Carries voice between the members of a session, with the host as the hub. Step gathers captured
 * sound into one local buffer and sends it to the host, or to the members if this machine is the
 * host; OnVoiceData plays what arrives, and on the host also passes it on. Each remote member has
 * an entry with its unplayed sound, mute flags and time of last reception, from which the talking
 * state is derived. Entries hold plain pointers to clients, so OnClientDropped or Stop must run
 * before a client goes away.
 */
#include "gamelib/net/matchmaking/CNetVoiceBase.h"

#include <algorithm>
#include <cstring>

#include "gamelib/net/matchmaking/NetMatchMakerBase.h"
#include "gamelib/net/transport/NetTimer.h"
#include "gamelib/net/transport/NetTrace.h"

namespace NET {

namespace {

// Shared by every instance and read only when a local client is added, so a later change waits for
// the next add.
bool g_localEchoOption = false;
// Both messages have this size: voice info is 1 + 7 + 8 + 4 + 4 bytes, mute is 1 + 7 + 8 + 1 + 1 +
// 6.
constexpr uint32_t kVoiceMessageBytes = 24;

void PutZeros(BitStream& s, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) s.WriteUInt8(0);
}

}  // namespace

void CNetVoiceBase::SetLocalEchoOption(bool on) { g_localEchoOption = on; }

// The value is cut to 32 bits and can wrap. Step compares unsigned differences, which survive
// that: 5 - 0xFFFFFFFB gives 10.
uint32_t CNetVoiceBase::NowMs() { return static_cast<uint32_t>(NetClockMicros() / 1000u); }
float CNetVoiceBase::NowSec() { return static_cast<float>(double(NetClockMicros()) / 1e6); }

// A stamp within a millisecond of zero stands for no reception yet; without that test, everyone
// would seem to talk just after the clock starts.
bool CNetVoiceBase::IsRecent(float lastSec, float nowSec) {
  if (lastSec > -0.001f && lastSec < 0.001f) return false;  // never received
  return nowSec - lastSec < TALKING_WINDOW_SEC;
}

bool CNetVoiceBase::IsRemoteTalking(uint64_t profileId) const {
  for (const RemoteEntry& e : m_remote) {
    if (e.player.player && e.player.player->GetUID() == profileId) return IsRecent(e.player.lastReceiveSec, NowSec());
  }
  return false;
}

// Sound still waiting in the local buffer counts as talking, even when the capture side has
// nothing more to give.
bool CNetVoiceBase::IsLocalTalking(int) { return HasOutgoing() || m_local.length > 0; }

// Capture follows the flag from the next Step, but the echo and the starting device state are
// chosen only in OnLocalClientAdded.
void CNetVoiceBase::SetLocalVoicePrivileges(bool on) {
  NetTrace("CNetVoiceBase::SetLocalVoicePrivileges %d\n", on ? 1 : 0);
  m_privileges = on;
}

// Switching off only clears the flag; the next Step with privileges throws away the buffered
// sound.
void CNetVoiceBase::SetEnabled(bool on) {
  m_enabled = on;
  if (on) Enable();
}

void CNetVoiceBase::Stop() {
  m_remote.clear();
  m_local = LocalEntry();
  m_localClient = nullptr;
  m_sentThisFrame = 0;
}

// The result points into m_remote, so it must not be kept across an add or a drop.
CNetVoiceBase::RemoteEntry* CNetVoiceBase::FindEntry(const COLS_NetClient* client) {
  for (RemoteEntry& e : m_remote) {
    if (e.client == client) return &e;
  }
  return nullptr;
}

CNetVoiceBase::RemoteEntry* CNetVoiceBase::FindEntryByUid(uint64_t uid) {
  for (RemoteEntry& e : m_remote) {
    if (e.player.player && e.player.player->GetUID() == uid) return &e;
  }
  return nullptr;
}

// ---------------------------------------------------------------- members

void CNetVoiceBase::OnLocalClientAdded(COLS_NetClient& local) {
  m_local = LocalEntry();
  m_localClient = &local;
  m_local.player = local.GetSessionOwner();
  m_local.active = true;
  m_local.lastSendMs = NowMs();
  if (m_privileges) {
    ResetQueues();
    // From this state or DEVICE_NONE, the first check that finds a device moves to DEVICE_APPEARED
    // and announces it; without a device it settles on DEVICE_NONE silently.
    m_local.deviceState = DEVICE_GONE;
    if (g_localEchoOption) {
      SetLocalEcho(true);
      m_local.localEcho = true;
    }
  } else {
    m_local.deviceState = DEVICE_NONE;
  }
}

void CNetVoiceBase::OnRemoteClientAdded(COLS_NetClient& client) {
  if (FindEntry(&client)) return;
  RemoteEntry e;
  e.client = &client;
  e.player.player = client.GetSessionOwner();
  // Stored before the mute message, which is sent from the entry. The message is marked as
  // unanswered, so the member replies with its own mute state.
  m_remote.push_back(e);
  // The new member learns whether we muted it.
  if (m_localClient) SendMute(m_remote.back(), false);
}

void CNetVoiceBase::OnClientDropped(const COLS_NetClient& client) {
  m_remote.erase(std::remove_if(m_remote.begin(), m_remote.end(),
                                [&](const RemoteEntry& e) { return e.client == &client; }),
                 m_remote.end());
}

// ---------------------------------------------------------------- the step

void CNetVoiceBase::Step(float dt) {
  if (!m_mm) return;
  AbstractNetworkManager& t = m_mm->GetTransport();
  m_frameBudget = m_mm->GetState() == MM_STATE_INGAME ? t.GetMaxFrameVoiceBandwidth(dt) : t.GetMaxFrameBandwidth(dt);
  // Bytes beyond one frame's budget are carried over as debt. With a budget of 1000 and 2500 sent,
  // the next steps leave 1500, 500 and 0. This comes before the local client check, so the debt
  // shrinks without one too.
  m_sentThisFrame = m_sentThisFrame > m_frameBudget ? m_sentThisFrame - m_frameBudget : 0;
  if (!m_localClient) return;

  const uint32_t now = NowMs();
  // Without voice privileges nothing is captured.
  if (m_local.active && m_privileges && HasOutgoing() && m_local.length < CAPTURE_BYTES) {
    // Appends behind what is already waiting; a result of zero or less adds nothing.
    const int n = ReadOutgoing(m_local.buffer + m_local.length, static_cast<int>(CAPTURE_BYTES - m_local.length));
    if (n > 0) m_local.length += std::min<uint32_t>(static_cast<uint32_t>(n), CAPTURE_BYTES - m_local.length);
  }
  if (m_privileges) {
    // While voice is off, captured sound is discarded and the timer restarted, so old sound is not
    // sent when voice comes back.
    if (!m_enabled || m_disabled) {
      m_local.length = 0;
      m_local.ready = false;
      m_local.lastSendMs = now;
    }
    if (m_local.length > SEND_AT_ONCE_BYTES) m_local.ready = true;
    // Small amounts wait until enough time has passed since the last send. After a longer silence
    // that time is already over, so the first sound goes out at once.
    if (m_local.length > 0 && now - m_local.lastSendMs > SEND_AFTER_MS) m_local.ready = true;
  }

  if (m_enabled && !m_disabled && m_local.active && m_local.length > 0 && m_local.ready && m_local.player &&
      m_local.player->IsActive()) {
    const uint32_t channel = m_localClient->GetVoiceIndex();
    if (m_mm->IsHost()) {
      Relay(channel, m_local.buffer, m_local.length, nullptr);
    } else if (COLS_NetClient* host = m_mm->m_hostClient; host && channel < MM_CHANNEL_VOICE_COUNT) {
      BitStream s(m_local.buffer, m_local.length);
      m_mm->GetTransport().MessageSend(host->GetMachineId(), s, channel, PRIORITY_CHANNEL_DEFAULT,
                                       SEND_FLAGS_CHANNEL_DEFAULT);
    }
    // Emptied even if nothing could be sent, for lack of a host or budget: late voice is dropped,
    // not repeated.
    m_local.length = 0;
    m_local.ready = false;
    m_local.lastSendMs = now;
  }

  if (m_enabled && !m_disabled) {
    DeviceAndTalkingStates();
    PlayPending();
  }
}

void CNetVoiceBase::Relay(uint32_t channel, const uint8_t* data, uint32_t length, const COLS_NetClient* except) {
  if (channel >= MM_CHANNEL_VOICE_COUNT) return;
  // Tested before the length is added, so one message may overshoot. With a budget of 1000 and 990
  // sent, 300 more bytes still go out; at 1290 the next message is dropped, and 290 carry into the
  // next step.
  if (m_sentThisFrame > m_frameBudget) return;  // over budget: dropped, never queued
  const ESendFlags flags = m_mm->GetState() == MM_STATE_INGAME ? SEND_FLAGS_NONE : SEND_FLAGS_IMMEDIATE;
  BitStream s(data, length);
  for (COLS_NetClient* c : m_mm->Members()) {
    // Skips the speaker, this machine and members whose join is not complete.
    if (c == except || c->IsLocal() || !c->IsAdded()) continue;
    m_mm->GetTransport().MessageSend(c->GetMachineId(), s, channel, PRIORITY_CHANNEL_DEFAULT, flags);
  }
  // Counted once per message, however many members received it.
  m_sentThisFrame += length;
}

void CNetVoiceBase::DeviceAndTalkingStates() {
  if (m_local.active && m_local.player) {
    const bool present = HasCaptureDevice();
    uint32_t& st = m_local.deviceState;
    const uint32_t before = st;
    if (present) {
      // DEVICE_APPEARED and DEVICE_GONE last for one check and trigger the message below. Plugging
      // in goes from none to appeared to present, unplugging from present to gone to none.
      st = (st == DEVICE_NONE || st == DEVICE_GONE) ? DEVICE_APPEARED : DEVICE_PRESENT;
    } else {
      st = (st == DEVICE_PRESENT || st == DEVICE_APPEARED) ? DEVICE_GONE : DEVICE_NONE;
    }
    (void)before;
    m_local.player->SetVoice(present);
    if (st == DEVICE_APPEARED || st == DEVICE_GONE) {
      BitStream s;
      s.WriteUInt8(MM_MSG_VOICE_INFO);
      // The padding puts the player id at offset 8, where OnVoiceInfo reads it.
      PutZeros(s, 7);
      s.WriteUInt64(m_local.player->GetUID());
      s.WriteUInt32(st);
      PutZeros(s, 4);
      m_mm->BroadcastMessage(s, MM_CHANNEL_SESSION, PRIORITY_CHANNEL_DEFAULT, SEND_FLAGS_CHANNEL_DEFAULT);
      if (m_mm->m_callback) m_mm->m_callback->OnPlayerVoiceChanged(m_local.player);
    }
    const bool was = m_local.player->IsTalking();
    m_local.player->SetTalking(IsLocalTalking(0));
    if (was != m_local.player->IsTalking() && m_mm->m_callback) m_mm->m_callback->OnPlayerTalkingChanged(m_local.player);
  }
  const float now = NowSec();
  for (RemoteEntry& e : m_remote) {
    COLS_NetPlayer* p = e.player.player;
    if (!p) continue;
    const bool was = p->IsTalking();
    // No message marks the end of speech; the state falls back once nothing has arrived for the
    // talking window.
    p->SetTalking(IsRecent(e.player.lastReceiveSec, now));
    if (was != p->IsTalking() && e.client->IsAdded() && m_mm->m_callback) m_mm->m_callback->OnPlayerTalkingChanged(p);
  }
}

// ---------------------------------------------------------------- receiving

void CNetVoiceBase::Play(RemotePlayer& rp, const uint8_t* data, uint32_t length) {
  if (length > PENDING_BYTES) {
    rp.pending.clear();  // too much at once: dropped
    return;
  }
  // With nothing waiting, sound goes straight to playback and only the rest is kept: if 200 of 300
  // bytes are taken, 100 wait.
  if (rp.pending.empty()) {
    const int taken = AddIncoming(data, static_cast<int>(length), *rp.player);
    const uint32_t used = taken > 0 ? std::min<uint32_t>(static_cast<uint32_t>(taken), length) : 0;
    rp.pending.assign(data + used, data + length);
    return;
  }
  // New sound queues behind the old to keep its order. If both do not fit, the old sound is
  // dropped, so the queue stays within PENDING_BYTES.
  if (rp.pending.size() + length > PENDING_BYTES) rp.pending.clear();
  rp.pending.insert(rp.pending.end(), data, data + length);
}

void CNetVoiceBase::PlayPending() {
  for (RemoteEntry& e : m_remote) {
    RemotePlayer& rp = e.player;
    if (rp.pending.empty() || !rp.player) continue;
    const int taken = AddIncoming(rp.pending.data(), static_cast<int>(rp.pending.size()), *rp.player);
    // Only what playback accepted is removed; the rest is offered again on the next Step.
    if (taken > 0) rp.pending.erase(rp.pending.begin(), rp.pending.begin() + std::min<size_t>(taken, rp.pending.size()));
  }
}

void CNetVoiceBase::OnVoiceData(uint64_t from, uint32_t channel, const uint8_t* data, uint32_t length) {
  if (!m_mm || !m_enabled || m_disabled || !m_localClient || length == 0) return;
  // The channel names the machine that spoke. A client hears voice only
  // through its host; the host only from the machine of that channel.
  RemoteEntry* speaker = nullptr;
  for (RemoteEntry& e : m_remote) {
    if (e.client->GetVoiceIndex() == channel) speaker = &e;
  }
  if (!speaker || !speaker->client->IsAdded()) return;
  if (m_mm->IsHost()) {
    if (speaker->client->GetMachineId() != from) return;
  } else if (!m_mm->m_hostClient || m_mm->m_hostClient->GetMachineId() != from) {
    return;
  }
  RemotePlayer& rp = speaker->player;
  // The time is stamped only for sound that may be played, so a muted speaker does not show as
  // talking here.
  if (HasPlaybackDevice() && m_privileges && !rp.mutedByLocal && !rp.hasMutedLocal) {
    rp.lastReceiveSec = NowSec();
    Play(rp, data, length);
  }
  // Passed on even if the host itself has muted the speaker or cannot play, since mutes are a
  // matter between two players.
  if (m_mm->IsHost()) Relay(channel, data, length, speaker->client);
}

void CNetVoiceBase::OnVoiceInfo(COLS_NetClient& sender, const uint8_t* data, uint32_t length) {
  if (length != kVoiceMessageBytes) {
    NetTrace("Wrong MsgVoiceInfo Size %u\n", length);
    return;
  }
  BitStream s(data, length);
  s.SetBytePosition(8);
  const uint64_t uid = s.ReadUInt64();
  const uint32_t state = s.ReadUInt32();
  RemoteEntry* e = FindEntry(&sender);
  // Only about the sender's own player.
  if (!e || !e->player.player || e->player.player->GetUID() != uid || s.HasReadError()) return;
  const bool voice = state == DEVICE_PRESENT || state == DEVICE_APPEARED;
  if (voice != e->player.player->HasVoice()) {
    e->player.player->SetVoice(voice);
    if (m_mm && m_mm->m_callback) m_mm->m_callback->OnPlayerVoiceChanged(e->player.player);
  }
}

void CNetVoiceBase::SendMute(RemoteEntry& entry, bool answered) {
  if (!m_mm || !entry.player.player) return;
  BitStream s;
  s.WriteUInt8(MM_MSG_MUTE);
  PutZeros(s, 7);
  // Names the player being addressed, not the sender; OnMute ignores the message unless this is
  // its own local player.
  s.WriteUInt64(entry.player.player->GetUID());
  s.WriteUInt8(entry.player.mutedByLocal ? 1 : 0);
  s.WriteUInt8(answered ? 1 : 0);
  PutZeros(s, 6);
  m_mm->SendMessage(entry.client->GetMachineId(), s, MM_CHANNEL_SESSION, PRIORITY_CHANNEL_DEFAULT,
                    SEND_FLAGS_CHANNEL_DEFAULT);
}

void CNetVoiceBase::OnMute(COLS_NetClient& sender, const uint8_t* data, uint32_t length) {
  if (length != kVoiceMessageBytes) {
    NetTrace("Wrong MsgMute Size %u\n", length);
    return;
  }
  BitStream s(data, length);
  s.SetBytePosition(8);
  const uint64_t addressed = s.ReadUInt64();
  const bool muted = s.ReadUInt8() != 0;
  const bool answered = s.ReadUInt8() != 0;
  if (s.HasReadError() || !m_local.player || m_local.player->GetUID() != addressed) return;
  RemoteEntry* e = FindEntry(&sender);
  if (!e || !e->player.player) return;
  COLS_NetPlayer* p = e->player.player;
  e->player.hasMutedLocal = muted;
  p->SetHasMutedLocalPlayer(muted);
  p->SetTalking(IsRecent(e->player.lastReceiveSec, NowSec()));
  if (sender.IsAdded() && p->IsActive() && m_mm && m_mm->m_callback) m_mm->m_callback->OnPlayerVoiceChanged(p);
  e->player.answered = true;
  // Replies once with our own mute state. The reply is marked as answered, so the other side
  // stores it and stops; without the mark the two would answer each other forever.
  if (!answered) SendMute(*e, true);
}

void CNetVoiceBase::MuteRemotePlayer(bool mute, uint64_t profileId) {
  RemoteEntry* e = FindEntryByUid(profileId);
  if (!e) {
    NetTrace("COLS_NetVoice::MuteRemotePlayer %llu muted: %d NOT FOUND\n", static_cast<unsigned long long>(profileId),
             mute ? 1 : 0);
    return;
  }
  e->player.mutedByLocal = mute;
  // FindEntryByUid matches only entries that have a player, so the pointer is not null here.
  e->player.player->SetMutedByLocalPlayer(mute);
  SendMute(*e, false);
}

}  // namespace NET
