// CKD_SoundStream: one long piece of audio (a song) on an engine stream
// voice, from a file or from a wave of an engine wave bank. Every request
// goes into a fixed queue of 100 commands and is carried out, strictly in
// order, by the next Update. A request the voice cannot take yet stays at
// the head and is retried; after 12 failures in a row it is discarded. The
// stream voice cannot seek: the cursor position reads 0 while a voice is
// attached, whatever was requested.
#pragma once

#include <cstdint>

#include "libs/sound/CKD_ISoundObject.h"
#include "libs/sound/StreamCommand.h"

namespace ORV {
class ISound;
class CXWave;
}  // namespace ORV

class CKD_SoundStream : public CKD_ISoundObject {
 public:
  static constexpr int kCommands = 100;
  static constexpr int kFileSlots = 10;
  static constexpr unsigned kNameField = 128;
  static constexpr int kDiscardAfter = 12;
  static constexpr int kRetriesAtOnce = 3;

  CKD_SoundStream(const char* name, bool keep, bool clock);
  ~CKD_SoundStream() override;
  CKD_SoundStream(const CKD_SoundStream&) = delete;
  CKD_SoundStream& operator=(const CKD_SoundStream&) = delete;
  int32_t GetType() const override { return KD_SOUNDOBJ_STREAM; }

  void Play();
  void Stop();
  void Pause();
  void SetGain(float gain);
  void SetCursorPos(float seconds);
  void SetLooping(bool loop);
  void SetFreqQueued(float pitch);
  // Null detaches. The flag has no effect.
  void AttachStream(const char* fileName, bool flag = false);
  void AttachWave(const ORV::CXWave* wave, bool flag = false);
  // Immediate: pitch of the attached voice.
  void SetFreq(float pitch);

  int32_t GetCategory() const { return m_iCategory; }
  void SetCategory(int32_t category);
  // 0 without a voice, 1 paused, else the voice's status (2 playing, 0 or 4 not).
  int32_t GetState() const;
  bool IsPlaying() const;
  bool IsPaused() const;
  bool HasVoice() const { return m_poVoice != nullptr; }
  float GetVolume() const;
  float GetCursorPosition() const { return m_poVoice ? 0.0f : -1.0f; }
  float GetRequestedCursorPosition() const { return m_fCursor; }
  float GetGain() const { return m_fGain; }
  void SetSongGain(float gain) { m_fSongGain = gain; }
  const char* GetFileName() const { return m_szFileName; }
  ORV::ISound* GetVoice() const { return m_poVoice; }
  int GetQueuedCount() const;
  // Forgets every queued request (and the file names they hold): for an
  // owner that lets the stream go with requests it no longer cares about.
  void DropCommands();

  void Update(uint32_t elapsedMs);

 private:
  StreamCommand* Enqueue(int32_t tag);
  void EnqueuePlain(int32_t tag);
  void EnqueueValue(int32_t tag, float value);
  bool DeQueueCommands();
  void FreeHead();
  void FreeQueuedHead();
  void ApplyGain(float gain);
  void Detach();
  void AttachFile(const char* name);
  void AttachEngineWave(const ORV::CXWave* wave);
  float CategoryGain(bool respectEnabled) const;

  float m_fGain = 1.0f;
  int32_t m_iCategory = 0;
  ORV::ISound* m_poVoice = nullptr;
  char m_szFileName[kNameField] = {};
  float m_fCursor = 0.0f;
  float m_fSongGain = 1.0f;
  StreamCommand m_aCommands[kCommands];
  StreamCommand* m_poHead = nullptr;
  StreamCommand* m_poTail = nullptr;
  char m_aszFileSlots[kFileSlots][kNameField];
  int32_t m_iFailures = 0;
};
