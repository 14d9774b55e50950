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
// Wave names are at most 63 characters.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "libs/sound/SoundDataWriter.h"
#include "pl/audio/bank.h"

namespace {

bool SoundPackWrite(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

bool SoundPackWriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

struct Output {
  enum Kind { NONE, PACK, ALBUM, JUKEBOX } kind = NONE;
  std::string stem;
  float gain = 1.0f;
  std::vector<pl::audio::BankWave> waves;
  std::vector<SoundLib::WavePackEntry> packWaves;
  std::vector<SoundLib::AlbumEntry> songs;
  std::vector<SoundLib::JukeBoxEntry> presets;

  bool Write(const std::string& dir) const {
    const std::string base = dir + "/" + stem;
    switch (kind) {
      case NONE:
        return true;
      case JUKEBOX:
        return SoundPackWrite(base + ".xml", SoundLib::WriteJukeBoxXml(presets));
      case PACK:
        return SoundPackWrite(base + ".xml", SoundLib::WriteWavePackXml(packWaves)) && WriteBanks(base, false);
      case ALBUM:
        return SoundPackWrite(base + ".alb", SoundLib::WriteAlbumText(gain, songs)) && WriteBanks(base, true) &&
               WriteSongFiles(dir);
    }
    return false;
  }
  // An album whose bank cannot open plays its songs from these files.
  bool WriteSongFiles(const std::string& dir) const {
    for (const pl::audio::BankWave& wave : waves)
      if (!SoundPackWriteBytes(dir + "/" + wave.name + ".wav", pl::audio::BuildWav(wave))) return false;
    return true;
  }
  bool WriteBanks(const std::string& base, bool streaming) const {
    return SoundPackWriteBytes(base + ".xwb", pl::audio::BuildWaveBank(stem, waves, streaming)) &&
           SoundPackWriteBytes(base + ".xsb", pl::audio::BuildSoundBank(stem, stem, waves));
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: soundpack <source.txt> <output folder>\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "soundpack: cannot read " << argv[1] << "\n";
    return 1;
  }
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
      if (!current.Write(dir)) return fail("cannot write " + current.stem);
      current = Output();
      current.kind = verb == "pack" ? Output::PACK : verb == "album" ? Output::ALBUM : Output::JUKEBOX;
      if (!(words >> current.stem) || current.stem.size() > 63) return fail(verb + " needs a name of at most 63 characters");
      if (verb == "album" && !(words >> current.gain)) return fail("album <stem> <gain>");
    } else if (verb == "wave" || verb == "song") {
      if (current.kind != (verb == "wave" ? Output::PACK : Output::ALBUM)) return fail(verb + " outside its " + (verb == "wave" ? "pack" : "album"));
      pl::audio::BankWave wave;
      wave.sampleRate = 22050;
      double hz = 0, seconds = 0;
      if (!(words >> wave.name >> hz >> seconds) || wave.name.size() > 63 || hz <= 0 || seconds <= 0 || seconds > 30)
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
  if (!current.Write(dir)) return fail("cannot write " + current.stem);
  return 0;
}
