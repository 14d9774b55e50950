// soundpack: the sound library's data builder.
//   soundpack <source.txt> <output folder>
// The source is a list of lines (blank lines and '#' comments ignored):
//   pack <stem>                        a sound library: <stem>.xml and its
//                                      in-memory bank pair <stem>.xwb/.xsb
//   wave <name> <hz> <seconds> <category> <attenuator> <2d|3d> [loop]
//                                      a generated tone of the pack
//   album <stem> <gain>                an album: <stem>.alb and its
//                                      streaming bank pair
//   song <name> <hz> <seconds> <length m.ss> <title...>
//                                      a generated song of the album: bank
//                                      wave <name> and, for players without
//                                      the bank, the file <name>.wav
//   jukebox <stem>                     the jukebox file <stem>.xml
//   preset <album path> <usage> <gain> <style> <true|false> <category>
// Wave names are at most 63 characters. The files of a run are written
// together at its end: a failed write leaves every file that was there
// before as it was.
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "libs/sound/SoundDataWriter.h"
#include "pl/audio/bank.h"
#include "tools/toolsupport/ToolIO.h"

namespace {

struct Output {
  enum Kind { NONE, PACK, ALBUM, JUKEBOX } kind = NONE;
  std::string stem;
  float gain = 1.0f;
  std::vector<pl::audio::BankWave> waves;
  std::vector<SoundLib::WavePackEntry> packWaves;
  std::vector<SoundLib::AlbumEntry> songs;
  std::vector<SoundLib::JukeBoxEntry> presets;

  void Write(const std::string& dir, toolio::COutputs* out) const {
    const std::string base = dir + "/" + stem;
    switch (kind) {
      case NONE:
        return;
      case JUKEBOX:
        out->Add(base + ".xml", SoundLib::WriteJukeBoxXml(presets));
        return;
      case PACK:
        out->Add(base + ".xml", SoundLib::WriteWavePackXml(packWaves));
        WriteBanks(base, false, out);
        return;
      case ALBUM:
        out->Add(base + ".alb", SoundLib::WriteAlbumText(gain, songs));
        WriteBanks(base, true, out);
        WriteSongFiles(dir, out);
        return;
    }
  }
  // An album whose bank cannot open plays its songs from these files.
  void WriteSongFiles(const std::string& dir, toolio::COutputs* out) const {
    for (const pl::audio::BankWave& wave : waves) out->Add(dir + "/" + wave.name + ".wav", pl::audio::BuildWav(wave));
  }
  void WriteBanks(const std::string& base, bool streaming, toolio::COutputs* out) const {
    out->Add(base + ".xwb", pl::audio::BuildWaveBank(stem, waves, streaming));
    out->Add(base + ".xsb", pl::audio::BuildSoundBank(stem, stem, waves));
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: soundpack <source.txt> <output folder>\n";
    return 2;
  }
  std::string source, error;
  if (!toolio::ReadSource(argv[1], &source, &error)) {
    std::cerr << "soundpack: " << error << "\n";
    return 1;
  }
  std::istringstream in(source);
  toolio::COutputs outputs;
  const std::string dir = argv[2];
  Output current;
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    std::cerr << argv[1] << ":" << number << ": " << why << "\n";
    return 1;
  };
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb) || verb[0] == '#') continue;
    if (verb == "pack" || verb == "album" || verb == "jukebox") {
      current.Write(dir, &outputs);
      current = Output();
      current.kind = verb == "pack" ? Output::PACK : verb == "album" ? Output::ALBUM : Output::JUKEBOX;
      if (!(words >> current.stem) || current.stem.size() > 63) return fail(verb + " needs a name of at most 63 characters");
      if (verb == "album" && (!(words >> current.gain) || !std::isfinite(current.gain)))
        return fail("album <stem> <gain>");
    } else if (verb == "wave" || verb == "song") {
      if (current.kind != (verb == "wave" ? Output::PACK : Output::ALBUM)) return fail(verb + " outside its " + (verb == "wave" ? "pack" : "album"));
      pl::audio::BankWave wave;
      wave.sampleRate = 22050;
      double hz = 0, seconds = 0;
      if (!(words >> wave.name >> hz >> seconds) || wave.name.size() > 63 || !(hz > 0 && hz <= 20000) ||
          !(seconds > 0 && seconds <= 30))
        return fail(verb + " <name> <hz> <seconds> ...");
      wave.samples = pl::audio::MakeTone(hz, wave.sampleRate, 1, seconds);
      if (verb == "wave") {
        SoundLib::WavePackEntry entry;
        std::string kind, loop;
        if (!(words >> entry.category >> entry.attenuator >> kind) || (kind != "2d" && kind != "3d"))
          return fail("wave <name> <hz> <seconds> <category> <attenuator> <2d|3d> [loop]");
        wave.loop = (words >> loop) && loop == "loop";
        entry.resource = wave.name;
        entry.file = wave.name + ".wav";
        entry.is3D = kind == "3d";
        current.packWaves.push_back(entry);
      } else {
        SoundLib::AlbumEntry song;
        if (!(words >> song.length)) return fail("song <name> <hz> <seconds> <length m.ss> <title...>");
        std::getline(words >> std::ws, song.title);
        song.author = "Project";
        song.file = wave.name + ".wav";
        current.songs.push_back(song);
      }
      current.waves.push_back(wave);
    } else if (verb == "preset") {
      if (current.kind != Output::JUKEBOX) return fail("preset outside a jukebox");
      SoundLib::JukeBoxEntry preset;
      std::string preload;
      if (!(words >> preset.album >> preset.usage >> preset.gain >> preset.playStyle >> preload >> preset.category) ||
          (preload != "true" && preload != "false"))
        return fail("preset <album> <usage> <gain> <style> <true|false> <category>");
      preset.preload = preload == "true";
      current.presets.push_back(preset);
    } else {
      return fail("unknown line: " + verb);
    }
  }
  current.Write(dir, &outputs);
  if (!outputs.Commit(&error)) {
    std::cerr << "soundpack: " << error << "\n";
    return 1;
  }
  return 0;
}
