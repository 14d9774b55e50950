// NET::CNetVoiceBase / NET::COLS_NetVoice: voice in an online session. The
// local player's captured voice goes to the other machines on the voice
// channel of this machine's voice index (a client sends it to the host,
// which relays it to everybody else within a per-frame byte budget);
// received voice is handed to the voice manager for playback. It keeps
// every player's talking, voice-presence and mute state, exchanges the
// voice-info and mute messages, and tells the online layer when those
// change. Runs on the game thread in the lobby and race states.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "gamelib/QrbExport.h"
#include "gamelib/net/matchmaking/COLS_NetClient.h"
#include "gamelib/net/matchmaking/INetVoiceDevice.h"
#include "gamelib/net/transport/BitStream.h"

namespace NET {

class NetMatchMakerBase;

class QRB_API CNetVoiceBase {
 public:
  static constexpr uint32_t CAPTURE_BYTES = 512;
  static constexpr uint32_t PENDING_BYTES = 1024;
  static constexpr uint32_t SEND_AT_ONCE_BYTES = 358;
  static constexpr uint32_t SEND_AFTER_MS = 200;
  static constexpr float TALKING_WINDOW_SEC = 0.4f;
  enum EDeviceState : uint32_t { DEVICE_NONE = 0, DEVICE_PRESENT = 1, DEVICE_GONE = 2, DEVICE_APPEARED = 3 };

  CNetVoiceBase() = default;
  virtual ~CNetVoiceBase() = default;
  CNetVoiceBase(const CNetVoiceBase&) = delete;
  CNetVoiceBase& operator=(const CNetVoiceBase&) = delete;

  // ---- the voice manager (the service voice implements these)
  virtual bool IsRemoteTalking(uint64_t profileId) const;
  virtual bool IsLocalTalking(int controller);
  virtual bool Init() = 0;
  virtual void Uninit() = 0;
  virtual void ResetQueues() = 0;
  virtual bool HasOutgoing() = 0;
  virtual bool HasCaptureDevice() = 0;
  virtual int ReadOutgoing(uint8_t* buffer, int size) = 0;
  virtual int AddIncoming(const uint8_t* data, int length, const COLS_NetPlayer& player) = 0;
  virtual void SetLocalEcho(bool on) = 0;
  virtual void Enable() = 0;
  virtual bool HasPlaybackDevice() = 0;
  void Stop();

  // ---- driven by the matchmaker
  void Bind(NetMatchMakerBase* mm) { m_mm = mm; }
  void SetLocalVoicePrivileges(bool on);
  void SetEnabled(bool on);
  void SetDisabled(bool on) { m_disabled = on; }
  // The module-wide local-echo option.
  static void SetLocalEchoOption(bool on);
  void Step(float dt);
  void OnLocalClientAdded(COLS_NetClient& local);
  void OnRemoteClientAdded(COLS_NetClient& client);
  void OnClientDropped(const COLS_NetClient& client);
  // Voice data on channel (the voice index of the machine that spoke),
  // received from machine from.
  void OnVoiceData(uint64_t from, uint32_t channel, const uint8_t* data, uint32_t length);
  void OnVoiceInfo(COLS_NetClient& sender, const uint8_t* data, uint32_t length);
  void OnMute(COLS_NetClient& sender, const uint8_t* data, uint32_t length);
  void MuteRemotePlayer(bool mute, uint64_t profileId);
  uint32_t GetSentThisFrame() const { return m_sentThisFrame; }
  uint32_t GetFrameBudget() const { return m_frameBudget; }
  uint32_t GetLocalDeviceState() const { return m_local.deviceState; }

  // A packet stored at lastSec seconds is "talking" at nowSec.
  static bool IsRecent(float lastSec, float nowSec);

 private:
  struct LocalEntry {
    uint8_t buffer[CAPTURE_BYTES] = {};
    uint32_t length = 0;
    bool active = false;
    uint32_t deviceState = DEVICE_NONE;
    bool ready = false;
    uint32_t lastSendMs = 0;
    bool localEcho = false;
    COLS_NetPlayer* player = nullptr;
  };
  struct RemotePlayer {
    COLS_NetPlayer* player = nullptr;
    bool hasMutedLocal = false;
    bool mutedByLocal = false;
    bool answered = false;
    float lastReceiveSec = 0;
    std::vector<uint8_t> pending;
  };
  struct RemoteEntry {
    COLS_NetClient* client = nullptr;
    RemotePlayer player;
  };

  static uint32_t NowMs();
  static float NowSec();
  RemoteEntry* FindEntry(const COLS_NetClient* client);
  RemoteEntry* FindEntryByUid(uint64_t uid);
  void SendMute(RemoteEntry& entry, bool answered);
  void Relay(uint32_t channel, const uint8_t* data, uint32_t length, const COLS_NetClient* except);
  void DeviceAndTalkingStates();
  void PlayPending();
  void Play(RemotePlayer& rp, const uint8_t* data, uint32_t length);

  NetMatchMakerBase* m_mm = nullptr;
  std::vector<RemoteEntry> m_remote;
  LocalEntry m_local;
  COLS_NetClient* m_localClient = nullptr;
  bool m_privileges = false;
  bool m_enabled = false;
  bool m_disabled = false;
  uint32_t m_sentThisFrame = 0;
  uint32_t m_frameBudget = 0;
};

class QRB_API COLS_NetVoice : public CNetVoiceBase {
 public:
  explicit COLS_NetVoice(INetVoiceDevice* device) : m_device(device) {}

  bool Init() override { return !m_device || m_device->Init(); }
  void Uninit() override {
    if (m_device) m_device->Uninit();
  }
  void ResetQueues() override {
    if (m_device) m_device->ResetQueues();
  }
  bool HasOutgoing() override { return m_device && m_device->HasOutgoing(); }
  bool HasCaptureDevice() override { return m_device && m_device->HasCaptureDevice(); }
  int ReadOutgoing(uint8_t* buffer, int size) override { return m_device ? m_device->ReadOutgoing(buffer, size) : 0; }
  int AddIncoming(const uint8_t* data, int length, const COLS_NetPlayer& player) override {
    return m_device && m_device->HasPlaybackDevice() ? m_device->AddIncoming(data, length, player.GetUID()) : 0;
  }
  void SetLocalEcho(bool on) override {
    if (m_device) m_device->SetLocalEcho(on);
  }
  void Enable() override {
    if (m_device) m_device->Enable();
  }
  bool HasPlaybackDevice() override { return m_device && m_device->HasPlaybackDevice(); }

 private:
  INetVoiceDevice* m_device;
};

}  // namespace NET
