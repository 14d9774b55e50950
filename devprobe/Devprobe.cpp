/*
 * Runs the video reading, then the sound reading, and owns both result objects.
 */
#include "devprobe/Devprobe.h"

CDevprobe::CDevprobe(IDevprobeBackend* backend) : m_Backend(backend) {}

CDevprobe::~CDevprobe() {
  delete m_pVideoInfo;
  delete m_pAudioInfo;
}

int32_t CDevprobe::Init() {
  delete m_pVideoInfo;
  delete m_pAudioInfo;
  // A video failure returns early; a stale pointer here would be deleted again later.
  m_pAudioInfo = nullptr;
  m_pVideoInfo = new CKD_VideoInfo(m_Backend);
  if (!m_pVideoInfo->Init()) return DEVPROBE_VIDEO_FAILED;
  m_pAudioInfo = new CKD_AudioInfo(m_Backend);
  if (!m_pAudioInfo->Init()) return DEVPROBE_AUDIO_FAILED;
  return DEVPROBE_OK;
}
