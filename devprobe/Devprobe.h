// CDevprobe: what the machine offers the game, read once before the
// settings dialog opens: the graphics adapters with their modes, and the
// sound outputs. It shows nothing itself; the dialog turns Init's answer
// into its messages.
#pragma once

#include <cstdint>

#include "devprobe/AudioInfo.h"
#include "devprobe/DevprobeBackend.h"
#include "devprobe/DevprobeExport.h"
#include "devprobe/VideoInfo.h"

enum : int32_t { DEVPROBE_OK = 0, DEVPROBE_VIDEO_FAILED = -1, DEVPROBE_AUDIO_FAILED = -2 };

class DPB_API CDevprobe {
 public:
  // backend null: the real machine.
  explicit CDevprobe(IDevprobeBackend* backend = nullptr);
  ~CDevprobe();
  // Two owners of the same lists would destroy them twice.
  CDevprobe(const CDevprobe&) = delete;
  CDevprobe& operator=(const CDevprobe&) = delete;

  // 0 both read; -1 video failed (sound is then not tried); -2 sound failed.
  // The lists stay in place after a failure, for the caller to look at.
  int32_t Init();
  bool Uninit() { return true; }

  CKD_VideoInfo* GetVideoInfo() const { return m_pVideoInfo; }
  CKD_AudioInfo* GetAudioInfo() const { return m_pAudioInfo; }

 private:
  IDevprobeBackend* m_Backend;
  CKD_VideoInfo* m_pVideoInfo = nullptr;
  CKD_AudioInfo* m_pAudioInfo = nullptr;
};
