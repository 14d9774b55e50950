// StreamCommand: one request in a sound stream's fixed command queue. The
// tag says which member of the parameter is meant: a value (gain, cursor,
// frequency), a file-name slot (attach) or an engine wave (attach wave).
#pragma once

#include <cstdint>

namespace ORV {
class CXWave;
}

enum EKD_StreamTag : int32_t {
  KD_STREAM_FREE = 0,
  KD_STREAM_NOP = 1,
  KD_STREAM_PLAY = 2,
  KD_STREAM_STOP = 3,
  KD_STREAM_PAUSE = 4,
  KD_STREAM_SETGAIN = 5,
  KD_STREAM_SETCURSORPOS = 6,
  KD_STREAM_SETLOOPING = 7,
  KD_STREAM_SETFREQ = 8,
  KD_STREAM_ATTACH = 9,
  KD_STREAM_ATTACHWAVE = 10,
};

struct StreamCommand {
  int32_t m_iTag = KD_STREAM_FREE;
  StreamCommand* m_poPrev = nullptr;
  StreamCommand* m_poNext = nullptr;
  union {
    float m_fValue;
    int32_t m_iSlot;
    const ORV::CXWave* m_poWave;
  } m_uParam{};
  bool m_bFlag = false;
};
