// AlbumSong: one song of an album: its file (and alternate version), the
// texts shown for it, its length, gain, entry and loop points, and the
// waves of the album's wave bank it plays from when the bank has them.
#pragma once

#include <cstdint>

namespace ORV {
class CXWave;
}

struct AlbumSong {
  static constexpr unsigned kField = 128;

  char m_szFile[kField] = "INVALID";
  char m_szFileAlt[kField] = "INVALID";
  char m_szTitle[kField] = "INVALID";
  char m_szAuthor[kField] = {};
  float m_fLength = 0.0f;
  bool m_bPlayed = false;
  float m_fGain = 1.0f;
  float m_afEntryPoints[5] = {};
  float m_fLoopStart = 0.0f;
  float m_fLoopEnd = 1000.0f;
  int32_t m_iLoops = 1;
  int32_t m_iLoopsDone = 0;
  const ORV::CXWave* m_poWave = nullptr;
  const ORV::CXWave* m_poWaveAlt = nullptr;
};
