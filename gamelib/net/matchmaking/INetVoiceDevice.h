// NET::INetVoiceDevice: the voice manager of the online-service client as
// the session voice uses it: its outgoing and incoming frame queues and its
// device checks. The online-service client sits above this layer and
// implements it with an adapter over its voice manager; tests use a fake.
#pragma once

#include <cstdint>

namespace NET {

class INetVoiceDevice {
 public:
  virtual ~INetVoiceDevice() = default;
  virtual bool Init() = 0;
  virtual void Uninit() = 0;
  virtual void ResetQueues() = 0;
  virtual bool HasOutgoing() = 0;
  virtual bool HasCaptureDevice() = 0;
  virtual bool HasPlaybackDevice() = 0;
  // Encoded bytes captured since the last call, at most size.
  virtual int ReadOutgoing(uint8_t* buffer, int size) = 0;
  // Bytes of a remote player's voice taken for playback (0 without a
  // playback device).
  virtual int AddIncoming(const uint8_t* data, int length, uint64_t source) = 0;
  virtual void SetLocalEcho(bool on) = 0;
  // Asks the voice manager to start capturing and playing.
  virtual void Enable() = 0;
};

}  // namespace NET
