// OnlineSvc::OLSVoiceManager: the voice chat's online-service task. It owns
// the voice devices: picks a microphone and a speaker (again every 2.5 s, so
// that a plugged-in headset is taken up), captures the local voice in
// frames, encodes them and queues them for the session's voice object,
// and plays what other players sent through the jitter buffer.
//
// The two queues of 32 frames each have their own lock and are used from
// the game's threads; the devices have a third lock. Everything else runs
// on the online-service worker thread in Update. Capture polls adapt their
// period between 5 and 100 ms: each packet found doubles it, each empty
// poll halves it.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "gamelib/onlineservices/IOLS_Task.h"
#include "gamelib/onlineservices/voice/VoiceCapture.h"
#include "gamelib/onlineservices/voice/VoiceCodec.h"
#include "gamelib/onlineservices/voice/VoiceFrame.h"
#include "gamelib/onlineservices/voice/VoicePlayback.h"

namespace OnlineSvc {

class OLSVoiceManager : public IOLS_Task {
 public:
  OLSVoiceManager();
  ~OLSVoiceManager() override;
  // The manager OLSVoiceManagerCreate made (null before).
  static OLSVoiceManager* GetInstance();

  int Update() override;
  void RequestStart() { m_startRequest = true; }
  void RequestStop() { m_stopRequest = true; }
  bool Active() const { return m_active; }
  void Shutdown();

  void ResetQueues();
  int ReadOutgoing(uint8_t* buffer, int size);
  int AddIncoming(const uint8_t* data, int length, uint64_t source);
  bool HasOutgoing();
  bool HasCaptureDevice();
  bool HasPlaybackDevice();
  void SetLocalEcho(bool on) { m_localEcho = on; }
  void SetPlaybackVolume(float volume);

  const std::string& CaptureDeviceName() const { return m_captureName; }
  const std::string& PlaybackDeviceName() const { return m_playbackName; }
  float CaptureMultiplier() const { return m_multiplier; }
  uint64_t CapturedFrames() const { return m_capturedFrames; }
  const OLSVoiceCodecInfo& Codec() const { return m_codec; }
  // The open devices (tests shape their fakes through them).
  OLSVoiceCapture* Capture() { return m_capture.get(); }
  OLSVoicePlayback* Playback() { return m_playback.get(); }

 private:
  void SelectDevices();
  void CaptureStep();
  void PlayIncoming();
  void PushOutgoing(const OLSVoiceFrame& f);

  bool m_active = false, m_startRequest = false, m_stopRequest = false, m_localEcho = false;
  uint32_t m_lastUpdate = 0, m_lastDeviceCheck = 0, m_lastCapture = 0;
  float m_multiplier = 1.0f;
  uint64_t m_capturedFrames = 0, m_capturedBytes = 0;
  float m_threshold = 0.1f;
  float m_volume = 1.0f;
  OLSVoiceCodecInfo m_codec;
  uint8_t m_captureId[16] = {}, m_playbackId[16] = {};
  std::string m_captureName = "none", m_playbackName = "none";

  std::mutex m_outLock;
  OLSVoiceFrame m_out[kVoiceRingFrames];
  int m_outHead = 0, m_outCount = 0;

  struct Incoming {
    uint64_t source = 0;
    OLSVoiceFrame frame;
  };
  std::mutex m_inLock;
  Incoming m_in[kVoiceRingFrames];
  int m_inHead = 0, m_inCount = 0;

  std::mutex m_deviceLock;
  std::unique_ptr<OLSVoiceCapture> m_capture;
  std::unique_ptr<OLSVoicePlayback> m_playback;
};

// The singleton's calls.
OLSVoiceManager* OLSVoiceManagerCreate();
void OLSVoiceManagerShutdown();
// Shuts down and frees the singleton (the owner's clean-up).
void OLSVoiceManagerDestroy();
void OLSVoiceManagerResetQueues();
int OLSVoiceManagerReadOutgoing(uint8_t* buffer, int size);
int OLSVoiceManagerAddIncoming(const uint8_t* data, int length, uint64_t source);
bool OLSVoiceManagerHasOutgoing();
bool OLSVoiceManagerHasCaptureDevice();
bool OLSVoiceManagerHasPlaybackDevice();
void OLSVoiceManagerSetLocalEcho(bool on);

}  // namespace OnlineSvc
