// OnlineSvc::COLS_VoiceDevice: the session voice's device (NET::
// INetVoiceDevice) over the online service's voice manager, which runs as a
// task on the system's worker thread while voice is in use. The voice
// manager is the process's one (OLSVoiceManagerCreate); its owner frees it
// with OLSVoiceManagerDestroy after the system object is gone, since the
// worker may still step it until then.
#pragma once

#include "gamelib/net/matchmaking/INetVoiceDevice.h"

namespace OnlineSvc {

class COLS_System;
class OLSVoiceManager;

class COLS_VoiceDevice : public NET::INetVoiceDevice {
 public:
  explicit COLS_VoiceDevice(COLS_System* system) : m_system(system) {}
  ~COLS_VoiceDevice() override { Uninit(); }
  COLS_VoiceDevice(const COLS_VoiceDevice&) = delete;
  COLS_VoiceDevice& operator=(const COLS_VoiceDevice&) = delete;

  bool Init() override;
  void Uninit() override;
  void ResetQueues() override;
  bool HasOutgoing() override;
  bool HasCaptureDevice() override;
  bool HasPlaybackDevice() override;
  int ReadOutgoing(uint8_t* buffer, int size) override;
  int AddIncoming(const uint8_t* data, int length, uint64_t source) override;
  void SetLocalEcho(bool on) override;
  void Enable() override;

 private:
  COLS_System* m_system;
  OLSVoiceManager* m_voice = nullptr;
};

}  // namespace OnlineSvc
