// The writers of the sound library's own files, beside their readers: the
// wave-pack XML of a sound library, the album struct-script text and the
// jukebox XML. The sound tool (tools/soundpack) and the tests build their
// files with them; the wave banks beside them come from the platform's
// sound-bank writer.
#pragma once

#include <string>
#include <vector>

namespace SoundLib {

struct WavePackEntry {
  std::string resource;   // name in the wave bank
  std::string file;       // fallback file, relative to the pack's folder
  float attenuator = 1.0f;
  int category = 0;
  bool is3D = false;
  int channels = 0;       // 0: the element is left out (one channel)
};

struct AlbumEntry {
  std::string title, author;
  std::string file;       // relative to the album's folder; its stem names the bank wave
  std::string fileAlt;    // empty: none
  float length = 0.0f;    // minutes.seconds
  float gain = 1.0f;
  float loopStart = 0.0f, loopEnd = 1000.0f;
  int loops = 1;
};

struct JukeBoxEntry {
  std::string album;
  std::string usage;      // "Menu", "Game" ...
  float gain = 1.0f;
  int playStyle = 6;
  bool preload = false;
  int category = 0;
};

std::string WriteWavePackXml(const std::vector<WavePackEntry>& waves);
std::string WriteAlbumText(float gain, const std::vector<AlbumEntry>& songs);
std::string WriteJukeBoxXml(const std::vector<JukeBoxEntry>& presets);

}  // namespace SoundLib
